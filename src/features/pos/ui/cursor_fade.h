#pragma once

#include <QObject>

#include <functional>

class Motion;

// The cursor highlight's change from one tile or row to the next, over 200 ms: the old one fades
// out as the new one fades in.
class CursorFade final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMs = 200;

    CursorFade(std::function<void()> repaint, QObject *parent);

    // The highlighted place now; -1 for none (the field lost the focus). Repaints, and says so,
    // only when the place changed.
    bool moveTo(int index);
    // How much of the highlight `index` shows, 0..1.
    qreal shown(int index) const;

private:
    std::function<void()> m_repaint;
    Motion *m_motion = nullptr;
    int m_from = -1;
    int m_to = -1;
};
