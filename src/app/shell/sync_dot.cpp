/*
 * Paints the sync status as a small pill: a dot or a turning arc, then a short text. setStatus()
 * stores the status, starts or stops the timer that turns the arc, and asks for a new layout and a
 * repaint. sizeHint() and paintEvent() both derive the look from the stored status through
 * lookFor(), and share the constants below, so the measured width matches what is drawn.
 */
#include "app/shell/sync_dot.h"

#include "app/shell/texts.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/paths.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/navigation.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 5;
constexpr int kMark = 10;
constexpr int kDot = 9;
constexpr int kGap = 6;
constexpr qreal kRadius = 20;
constexpr int kSpinStepMs = 16;

// Shared by measuring and painting; a different font in one of them would cut the text or leave a
// gap.
QFont dotFont()
{
    return AppText::font(12, 700);
}

} // namespace

QString syncWaitingText(qint64 pending, const AppLocalizations &l10n)
{
    return ShellTexts(l10n).syncWaiting(pending);
}

SyncDotLook SyncDot::lookFor(const SyncStatus &status, const AppLocalizations &l10n)
{
    const ShellTexts texts(l10n);
    SyncDotLook look;
    // Independent of the branches below: the spinner shows with any colour and text while a sync
    // runs.
    look.spinner = status.syncing;
    // Offline comes first, so 5 waiting operations still give the amber offline text without a
    // count.
    if (!status.online) {
        look.color = AppColors::Tone::amber;
        look.text = texts.syncOffline();
    } else if (status.pending < 1) {
        look.color = AppColors::Tone::green;
        look.text = texts.syncOnline();
    } else {
        look.color = AppColors::Tone::blue;
        look.text = syncWaitingText(status.pending, l10n);
    }
    return look;
}

SyncDot::SyncDot(SyncCubit *sync, QWidget *parent) : QWidget(parent), m_spin(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("syncDot"));
    m_spin->setInterval(kSpinStepMs);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // At 12 degrees every 16 ms, a full turn takes 30 steps, about half a second. The modulo
        // keeps the angle below 360.
        m_angle = (m_angle + 12) % 360;
        update();
    });
    if (!watch(sync, this, [this](const SyncStatus &status) { setStatus(status); }))
        setStatus({});
}

void SyncDot::setStatus(const SyncStatus &status)
{
    m_status = status;
    // The angle is not reset on stopping, so the next sync turns on from where the last one ended.
    if (status.syncing)
        m_spin->start();
    else
        m_spin->stop();
    setToolTip({});
    // The new text may be wider or narrower, and the layout learns of it only through this call.
    updateGeometry();
    update();
}

SyncDotLook SyncDot::look() const
{
    return lookFor(m_status, l10nOf(this));
}

QSize SyncDot::sizeHint() const
{
    const QFontMetrics metrics(dotFont());
    const int text = metrics.horizontalAdvance(look().text);
    // The fixed parts add up to 10 + 10 + 6 + 10 = 36, so a text of 50 px gives a width of 86.
    return {kPadX + kMark + kGap + text + kPadX, std::max(metrics.height(), kMark) + 2 * kPadY};
}

void SyncDot::paintEvent(QPaintEvent *)
{
    const SyncDotLook current = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(current.color, 0.10));
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right to left, the mark moves to the other end: in a width of 86 it starts at 86 - 10 - 10 =
    // 66, and the text keeps its 50 px from 10 on.
    const int markX = rtl ? width() - kPadX - kMark : kPadX;
    const QRectF mark(markX, (height() - kMark) / 2.0, kMark, kMark);
    if (current.spinner) {
        QPen pen(current.color, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise when positive; the
        // minus makes the arc turn clockwise. It spans three quarters of the circle, inset by half
        // the pen width to stay within the mark.
        painter.drawArc(mark.adjusted(1, 1, -1, -1), -m_angle * 16, 270 * 16);
    } else {
        painter.setBrush(current.color);
        painter.drawEllipse(QRectF(mark.center().x() - kDot / 2.0, mark.center().y() - kDot / 2.0, kDot, kDot));
    }
    painter.setPen(current.color);
    painter.setFont(dotFont());
    const int textStart = kPadX + kMark + kGap;
    const QRect textRect = rtl ? QRect(kPadX, 0, width() - textStart - kPadX, height())
                               : QRect(textStart, 0, width() - textStart - kPadX, height());
    // The rectangle is placed for the direction already; the painter must not mirror it again.
    painter.drawText(textRect, Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), current.text);
}

void SyncDot::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void SyncDot::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void SyncDot::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the pill cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Nav::go(this, Paths::of(Paths::kSyncCenter));
}

void SyncDot::changeEvent(QEvent *event)
{
    // A new language changes the text's width, and a new direction swaps the sides of mark and
    // text.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}
