#pragma once

#include <QWidget>

#include <optional>

class Motion;

// The window controls: close, maximise or restore, and minimise, as three coloured dots. While
// the pointer is over the row every dot shows its glyph, so the user sees all three choices at
// once.
class WindowDots final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDot = 13;
    static constexpr int kGap = 8;
    static constexpr int kGlyphPx = 9;
    static constexpr int kFadeMs = 120;

    enum class Control { close, maximize, minimize };

    explicit WindowDots(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where a control's dot sits, in this widget's coordinates (mirrored right to left).
    QRect dotRect(Control control) const;
    bool hovered() const { return m_hover; }
    // The glyphs' opacity, 0 to 1, as the fade stands.
    qreal glyphOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::optional<Control> controlAt(const QPoint &pos) const;
    void setHover(bool hover);

    bool m_hover = false;
    std::optional<Control> m_pressed;
    Motion *m_fade;
};
