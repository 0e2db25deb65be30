#pragma once

#include <QWidget>

class WindowDots;
class WindowDragBar;

// The frame of the screens outside the shell (splash, language, sign-in, onboarding import):
// the window has no system title bar, so this strip on top lets the user move, maximise,
// minimise and close it. The child fills the rest.
class WindowFrame final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStripHeight = 40;
    static constexpr int kStripPadding = 14;

    // Takes `child` over.
    explicit WindowFrame(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    WindowDragBar *strip() const { return m_strip; }
    WindowDots *dots() const { return m_dots; }

private:
    QWidget *m_child;
    WindowDragBar *m_strip;
    WindowDots *m_dots;
};
