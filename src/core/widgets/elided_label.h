#pragma once

#include <QLabel>

#include <optional>

// A plain-text label that never grows past `maxLines`: the last line ends in an ellipsis
// when the text does not fit, and the whole text shows on hover (unless the label has a tooltip
// of its own). One line by default.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);
    // A multiple of the font's pixel size between baselines; 0 keeps the font's own spacing.
    void setLineHeight(qreal factor);
    void setTextColor(const QColor &color);
    // The direction the text runs in: the widget's by default; Qt::LayoutDirectionAuto takes it
    // from the text's first strong letter, for text that comes from outside (a server's message
    // in English inside an Arabic screen keeps its full stop at its own end). The alignment
    // stays the widget's either way.
    void setTextDirection(Qt::LayoutDirection direction);
    // The direction the text is laid out in now.
    Qt::LayoutDirection textDirection() const;

    // Whether the text as laid out at the current width was cut.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Laid
    {
        QStringList lines;
        bool elided = false;
    };
    Laid layoutText(int width) const;
    qreal lineSpacing() const;

    int m_maxLines = 1;
    qreal m_lineHeight = 0;
    std::optional<Qt::LayoutDirection> m_textDirection;
};
