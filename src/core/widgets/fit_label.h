#pragma once

#include <QColor>
#include <QWidget>

// One line of text that never wraps and is never cut: when it is wider than its room it is
// drawn smaller until it fits, anchored at the start edge. Figures on stat tiles.
class FitLabel final : public QWidget
{
    Q_OBJECT
public:
    explicit FitLabel(QString text = {}, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    void setTextColor(const QColor &color);

    // The factor the text is drawn at in the present width (1 when it fits).
    qreal scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qreal naturalWidth() const;

    QString m_text;
    QColor m_color;
    // The text's width at the font, measured once for each text: the size, the scale and the
    // painting all ask for it, and the till's bill changes its figure with every scan.
    mutable qreal m_natural = -1;
};
