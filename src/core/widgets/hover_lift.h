#pragma once

#include <QWidget>

class Tween;

// The white card that tiles and stat cards sit on. With `lift`, the card rises 1 px and takes
// the raised shadow while the pointer is over it (120 ms each way); without, it never changes
// on hover. Put the content in with a layout as usual.
class HoverLift : public QWidget
{
    Q_OBJECT
public:
    static constexpr int durationMs = 120;
    static constexpr qreal liftPx = 1;

    explicit HoverLift(bool lift = false, QWidget *parent = nullptr);

    bool lifts() const { return m_lift; }
    bool isHovered() const { return m_hovered; }
    // 0 at rest, 1 fully risen (after the curve).
    qreal rise() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    class Effect;

    bool m_lift;
    bool m_hovered = false;
    Tween *m_rise;
    Effect *m_effect;
};
