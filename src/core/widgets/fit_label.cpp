/*
 * Draws one line of text, shrunk by a painter scale instead of a smaller font when the widget is
 * too narrow. The size hint, scale() and painting share the width cached in m_natural, where a
 * negative value means not measured. Whatever changes the text or the font must therefore reset
 * it.
 */
#include "core/widgets/fit_label.h"

#include "core/theme/app_colors.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

FitLabel::FitLabel(QString text, QWidget *parent) : QWidget(parent), m_text(std::move(text)), m_color(AppColors::text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FitLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_natural = -1;
    updateGeometry();
    update();
}

void FitLabel::setTextColor(const QColor &color)
{
    m_color = color;
    update();
}

qreal FitLabel::naturalWidth() const
{
    if (m_natural < 0)
        m_natural = QFontMetricsF(font()).horizontalAdvance(m_text);
    return m_natural;
}

qreal FitLabel::scale() const
{
    const qreal natural = naturalWidth();
    // Empty text has no width and must not reach the division. Text 200 wide in a widget of 150
    // gives 150 / 200 = 0.75.
    if (natural <= 0 || natural <= width())
        return 1;
    return width() / natural;
}

QSize FitLabel::sizeHint() const
{
    // Rounded up: a text of 100.3 asks for 101, as 100 would already shrink it.
    return {int(std::ceil(naturalWidth())), int(std::ceil(QFontMetricsF(font()).height()))};
}

QSize FitLabel::minimumSizeHint() const
{
    // No least width, so a layout may squeeze the label and the text shrinks instead.
    return {0, sizeHint().height()};
}

void FitLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color);
    const qreal s = scale();
    const QFontMetricsF fm(font());
    const qreal natural = naturalWidth();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Scale about the start edge and the vertical middle, so a shrunk figure stays in line.
    const QPointF anchor(rtl ? width() : 0, height() / 2.0);
    p.translate(anchor);
    p.scale(s, s);
    // The box is in unscaled units from the anchor: right to left, a text of 200 spans -200 to 0,
    // which at 0.75 covers the 150 left of the right edge. AlignAbsolute keeps Qt from mirroring
    // the alignment again.
    const QRectF box(rtl ? -natural : 0, -fm.height() / 2, natural, fm.height());
    p.drawText(box, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), m_text);
}

void FitLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_natural = -1;
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}
