/*
 * Draws the three dots and turns clicks on them into AppWindow calls. Painting and hit testing
 * both take their geometry from dotRect, so what is drawn is what can be clicked. Entering or
 * leaving the row runs one shared fade, whose value sets the opacity of the glyphs. A click is
 * remembered at the press and acted on at the release.
 */
#include "core/window/window_dots.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/motion.h"
#include "core/window/app_window.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr QColor kCloseColor = AppColors::rgb(0xFF5F57);
constexpr QColor kMaximizeColor = AppColors::rgb(0x28C840);
constexpr QColor kMinimizeColor = AppColors::rgb(0xFFBD2E);
constexpr char16_t kFullscreenGlyph = 0xE5D0;
constexpr char16_t kMinusGlyph = 0xE15B;

struct Dot
{
    WindowDots::Control control;
    QColor color;
    char16_t glyph;
};

// The order here does not place the dots: dotRect goes by the enum's value.
constexpr Dot kDots[] = {
    {WindowDots::Control::close, kCloseColor, AppIcons::close},
    {WindowDots::Control::maximize, kMaximizeColor, kFullscreenGlyph},
    {WindowDots::Control::minimize, kMinimizeColor, kMinusGlyph},
};

} // namespace

WindowDots::WindowDots(QWidget *parent) : QWidget(parent), m_fade(new Motion(kFadeMs, this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_fade, &Motion::changed, this, qOverload<>(&QWidget::update));
}

QSize WindowDots::sizeHint() const
{
    // Each dot brings its own gap, the last one too: 3 * (13 + 8) = 63 wide, 13 high.
    return {3 * (kDot + kGap), kDot};
}

QRect WindowDots::dotRect(Control control) const
{
    // The enum's values serve as positions, so reordering Control moves the dots. At a width of 63
    // they start at x = 0, 21 and 42 left to right, and at 42, 21 and 0 right to left.
    const int index = int(control);
    const int step = kDot + kGap;
    // Each dot keeps its space on the physical right; the row itself starts on the side
    // where lines start.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - step * (index + 1) : step * index;
    return {x, (height() - kDot) / 2, kDot, kDot};
}

qreal WindowDots::glyphOpacity() const
{
    return m_fade->value();
}

void WindowDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal glyphs = m_fade->value();
    for (const Dot &dot : kDots) {
        const QRect rect = dotRect(dot.control);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot.color);
        painter.drawEllipse(rect);
        if (glyphs > 0) {
            painter.setFont(AppIcons::font(kGlyphPx));
            // Black at half strength at most: a finished fade gives an alpha of 127, a fade at 0.5
            // gives 63.
            painter.setPen(QColor(0, 0, 0, int(0.5 * 255 * glyphs)));
            painter.drawText(rect, Qt::AlignCenter, QString(QChar(dot.glyph)));
        }
    }
}

void WindowDots::enterEvent(QEnterEvent *)
{
    setHover(true);
}

void WindowDots::leaveEvent(QEvent *)
{
    setHover(false);
}

void WindowDots::setHover(bool hover)
{
    // A repeated enter or leave must not start the fade again.
    if (m_hover == hover)
        return;
    m_hover = hover;
    if (hover)
        m_fade->forward();
    else
        m_fade->reverse();
}

std::optional<WindowDots::Control> WindowDots::controlAt(const QPoint &pos) const
{
    // The whole square around a dot counts as a hit, its corners included; the gaps belong to no
    // control.
    for (const Dot &dot : kDots)
        if (dotRect(dot.control).contains(pos))
            return dot.control;
    return std::nullopt;
}

void WindowDots::mousePressEvent(QMouseEvent *event)
{
    // The row takes its own presses, so a press between the dots does not start a window drag.
    event->accept();
    // A press of another button, or one in a gap, also forgets an earlier press.
    m_pressed = event->button() == Qt::LeftButton ? controlAt(event->position().toPoint()) : std::nullopt;
}

void WindowDots::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Not a double click on the bar behind: two quick taps on a dot are two taps.
    mousePressEvent(event);
}

void WindowDots::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Emptied before anything else, so one press serves one release at most, whatever the action
    // below sets off.
    const std::optional<Control> pressed = std::exchange(m_pressed, std::nullopt);
    // Sliding off the dot before letting go cancels the click; coming back to the same dot keeps
    // it.
    if (!pressed || event->button() != Qt::LeftButton || controlAt(event->position().toPoint()) != pressed)
        return;
    switch (*pressed) {
    case Control::close: AppWindow::close(); break;
    case Control::maximize: AppWindow::toggleMaximize(); break;
    case Control::minimize: AppWindow::minimize(); break;
    }
}
