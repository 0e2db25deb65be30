/*
 * Breaks plain text into a limited number of lines, cuts the last one with an ellipsis and paints
 * the lines itself instead of leaving it to QLabel. layoutText is the single source for painting,
 * for the height at a given width and for the test whether text was cut, so these agree for the
 * same inner width. Nothing is cached: each call lays the text out again from the current text,
 * font and direction. The setters therefore only store a value and ask for new geometry or a
 * repaint.
 */
#include "core/widgets/elided_label.h"

#include <QFontInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setMaxLines(int lines)
{
    // Zero and negative counts become one line. Word wrap in the base class is kept in step with
    // hasHeightForWidth().
    m_maxLines = std::max(1, lines);
    setWordWrap(m_maxLines > 1);
    updateGeometry();
    update();
}

void ElidedLabel::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    updateGeometry();
    update();
}

void ElidedLabel::setTextColor(const QColor &color)
{
    // paintEvent takes its colour by foregroundRole(), so both text roles are set.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void ElidedLabel::setTextDirection(Qt::LayoutDirection direction)
{
    m_textDirection = direction;
    updateGeometry();
    update();
}

Qt::LayoutDirection ElidedLabel::textDirection() const
{
    // An unset direction is not the same as Auto: unset passes this test and falls back to the
    // widget's direction, while Auto goes on to scan the text.
    if (m_textDirection != Qt::LayoutDirectionAuto)
        return m_textDirection.value_or(layoutDirection());
    // In "12 kg" the digits and the space are not strong, so the k decides for left to right.
    for (const QChar c : text()) {
        switch (c.direction()) {
        case QChar::DirL: return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL: return Qt::RightToLeft;
        default: break;
        }
    }
    // Digits and signs alone follow the widget.
    return layoutDirection();
}

qreal ElidedLabel::lineSpacing() const
{
    const QFontMetricsF fm(font());
    // With a factor of 1.5 and a 14 px font the spacing is 21. A factor of 1 would give 14, and if
    // the font is 17 high, 17 is used so that lines do not overlap. QFontInfo gives pixels even
    // for a font set in points.
    if (m_lineHeight > 0)
        return std::max(fm.height(), m_lineHeight * QFontInfo(font()).pixelSize());
    return fm.lineSpacing();
}

ElidedLabel::Laid ElidedLabel::layoutText(int width) const
{
    Laid out;
    const QString source = text();
    // No lines come back for empty text or no room; heightForWidth still counts one.
    if (source.isEmpty() || width <= 0)
        return out;
    const QFontMetricsF fm(font());
    QTextOption option;
    option.setTextDirection(textDirection());
    // A word longer than the line is broken inside rather than running past the edge.
    option.setWrapMode(m_maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    QTextLayout layout(source, font());
    layout.setTextOption(option);
    layout.beginLayout();
    while (out.lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = out.lines.size() == m_maxLines - 1;
        const QString piece = source.mid(line.textStart(), line.textLength());
        const bool more = line.textStart() + line.textLength() < source.size();
        // Unwrapped text lands whole on one line, so nothing is left over and only its measured
        // width shows the overflow. Wrapped text shows it by the characters remaining.
        if (last && (more || fm.horizontalAdvance(piece) > width)) {
            // The last line is cut from all the remaining text, not just its own piece. With two
            // lines allowed and text for three, the second is made from the second and third
            // together, so the ellipsis falls at the edge.
            const QString rest = source.mid(line.textStart()).simplified();
            out.lines << fm.elidedText(rest, Qt::ElideRight, width);
            out.elided = true;
            break;
        }
        // Wrapping leaves the space at the break on the line, which would push centred or
        // right-aligned text off its place.
        out.lines << piece.trimmed();
    }
    layout.endLayout();
    return out;
}

bool ElidedLabel::isElided() const
{
    return layoutText(contentsRect().width()).elided;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QMargins m = contentsMargins();
    const int width = int(std::ceil(fm.horizontalAdvance(text()))) + m.left() + m.right();
    const int oneLine = int(std::ceil(lineSpacing())) + m.top() + m.bottom();
    // The hint is one line high; further lines are asked for through heightForWidth. A 900 px text
    // asks for 900 on one line but 480 when it may wrap.
    return {std::min(width, m_maxLines > 1 ? 480 : width), oneLine};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetricsF fm(font());
    const QMargins m = contentsMargins();
    // A layout may squeeze the label until only the ellipsis fits.
    return {int(std::ceil(fm.horizontalAdvance(QStringLiteral("…")))) + m.left() + m.right(),
            int(std::ceil(lineSpacing())) + m.top() + m.bottom()};
}

bool ElidedLabel::hasHeightForWidth() const
{
    return m_maxLines > 1;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int lines = std::max<qsizetype>(1, layoutText(width - m.left() - m.right()).lines.size());
    // Rounded once for the whole block: two lines of 16.5 need 33, not 34.
    return int(std::ceil(lines * lineSpacing())) + m.top() + m.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const Laid laid = layoutText(area.width());
    if (laid.lines.isEmpty())
        return;
    const QFontMetricsF fm(font());
    const qreal spacing = lineSpacing();
    const qreal block = laid.lines.size() * spacing;
    // The alignment is mirrored by the widget's direction, not the text's.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal y = area.top();
    // A block of 32 in an area of 40 starts 4 px down.
    if (align & Qt::AlignVCenter)
        y += (area.height() - block) / 2;
    else if (align & Qt::AlignBottom)
        y += area.height() - block;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setFont(font());
    for (const QString &line : laid.lines) {
        const QRectF lineRect(area.left(), y, area.width(), spacing);
        QTextOption option(align & Qt::AlignHorizontal_Mask);
        option.setTextDirection(textDirection());
        option.setWrapMode(QTextOption::NoWrap);
        // Centres the glyphs in a taller line: a spacing of 21 and a font height of 17 move the
        // text down by 2.
        painter.drawText(lineRect.adjusted(0, (spacing - fm.height()) / 2, 0, 0), line, option);
        y += spacing;
    }
}

bool ElidedLabel::event(QEvent *event)
{
    // A cut text would otherwise be lost to the reader.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // A text that fits shows no tip and hides one still on screen. Either way the event counts
        // as handled.
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
