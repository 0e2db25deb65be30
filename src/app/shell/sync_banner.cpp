/*
 * Turns a sync status into a coloured strip with an icon, a text and an optional action, or hides
 * the strip. setStatus() stores the status and render() passes the look on to the labels. The look
 * itself is not stored: lookFor() works it out again for rendering, painting and clicks, so these
 * follow the same status and language. A click leads to the sync centre when the look allows it.
 */
#include "app/shell/sync_banner.h"

#include "app/shell/sync_dot.h"
#include "app/shell/texts.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/paths.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/navigation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kBannerIconPx = 18;

// Copies the label's own palette and replaces just the text colour, so its other roles stay as
// they were.
void paintLabel(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

SyncBannerLook SyncBanner::lookFor(const SyncStatus &status, const AppLocalizations &l10n)
{
    const ShellTexts texts(l10n);
    SyncBannerLook look;
    // Offline is tested first and outranks the rest. With 3 operations pending, the strip shows
    // the offline text, a bullet and the waiting text, and has no action to click.
    if (!status.online) {
        look.kind = SyncBannerLook::Kind::offline;
        look.background = AppColors::rgb(0xFFFBEB);
        look.foreground = AppColors::Tone::amber;
        look.icon = kCloudOff;
        look.text = texts.syncOfflineBanner();
        if (status.pending >= 1)
            look.text += QStringLiteral(" • ") + syncWaitingText(status.pending, l10n);
        return look;
    }
    // A running sync is not a reason to show the strip: with nothing pending or rejected, the look
    // keeps its default kind, none.
    if (status.pending < 1 && status.rejected < 1)
        return look;
    look.kind = SyncBannerLook::Kind::upload;
    look.background = AppColors::rgb(0xEFF6FF);
    look.foreground = AppColors::Tone::blue;
    look.icon = status.syncing ? kSyncIcon : kCloudUpload;
    look.text = status.syncing ? texts.syncSyncing() : syncWaitingText(status.pending, l10n);
    look.action = texts.syncAction();
    look.opensSyncCenter = true;
    return look;
}

SyncBanner::SyncBanner(SyncCubit *sync, QWidget *parent)
    : QWidget(parent), m_icon(new QLabel), m_text(new QLabel), m_action(new QLabel)
{
    setObjectName(QStringLiteral("syncBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(0);
    m_icon->setFixedSize(kBannerIconPx, kBannerIconPx);
    row->addWidget(m_icon);
    row->addSpacing(8);
    m_text->setFont(AppText::font(13, 600));
    m_text->setObjectName(QStringLiteral("syncBannerText"));
    row->addWidget(m_text, 1);
    m_action->setFont(AppText::font(13, 700));
    m_action->setObjectName(QStringLiteral("syncBannerAction"));
    row->addWidget(m_action);
    // If watch() reports that it follows nothing, a default status is applied, so that render()
    // still runs once and settles the strip's visibility.
    if (!watch(sync, this, [this](const SyncStatus &status) { setStatus(status); }))
        setStatus({});
}

void SyncBanner::setStatus(const SyncStatus &status)
{
    m_status = status;
    render();
}

SyncBannerLook SyncBanner::look() const
{
    return lookFor(m_status, l10nOf(this));
}

void SyncBanner::render()
{
    const SyncBannerLook current = look();
    setVisible(current.kind != SyncBannerLook::Kind::none);
    // The labels keep their old content while the strip is hidden; the next look with something to
    // say overwrites it.
    if (current.kind == SyncBannerLook::Kind::none)
        return;
    m_icon->setPixmap(AppIcons::pixmap(current.icon, kBannerIconPx, current.foreground, devicePixelRatioF()));
    m_text->setText(current.text);
    paintLabel(m_text, current.foreground);
    m_action->setVisible(current.action.has_value());
    m_action->setText(current.action.value_or(QString()));
    paintLabel(m_action, current.foreground);
    setCursor(current.opensSyncCenter ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The background belongs to paintEvent(), not to a label, so a change of colour needs its own
    // repaint.
    update();
}

void SyncBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), look().background);
}

void SyncBanner::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must fall inside the strip, so dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && look().opensSyncCenter && rect().contains(event->position().toPoint()))
        Nav::go(this, Paths::of(Paths::kSyncCenter));
}

void SyncBanner::changeEvent(QEvent *event)
{
    // The texts were resolved when last rendered, so a new language means deriving them again from
    // the stored status.
    if (event->type() == QEvent::LocaleChange)
        render();
    QWidget::changeEvent(event);
}
