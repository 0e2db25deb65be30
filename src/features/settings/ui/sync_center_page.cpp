/*
 * Shows whether the app is online, when it last synced, and the records held in the outbox, with a
 * button to sync at once. The constructor builds the fixed parts and then watches two sources: the
 * sync cubit drives the status card, and the page's own state object drives the rows. Status
 * changes update existing widgets in place, whereas a change of rows replaces the whole block, or
 * puts an empty-state picture there. Refused records carry a discard button, which asks for
 * confirmation before passing the record's key to the state object.
 */
#include "features/settings/ui/sync_center_page.h"

#include "core/errors/uncaught.h"
#include "core/l10n/bidi.h"
#include "core/sync/sync_cubit.h"
#include "core/sync/sync_service.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/script_name.h"
#include "core/widgets/spinner.h"
#include "core/widgets/surface_card.h"
#include "features/settings/data/sync_center_state.h"
#include "features/settings/texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kRowIconPx = 24;

// The label keeps its size in logical pixels, while the glyph is drawn for the parent's pixel
// ratio so it stays sharp on dense screens. Without a parent the ratio is taken as 1.
QLabel *glyphLabel(char16_t glyph, int px, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(px, px);
    label->setPixmap(AppIcons::pixmap(glyph, px, color, parent ? parent->devicePixelRatioF() : 1.0));
    return label;
}

} // namespace

SyncCenterPage::SyncCenterPage(SyncService &service, SyncCubit &sync, QWidget *parent)
    : QWidget(parent), m_sync(&sync)
{
    setObjectName(QStringLiteral("syncCenterPage"));
    // Owned by the page as its child, and created before the watch at the end of the constructor
    // that needs it.
    m_state = new SyncCenterPageState(service, sync, this);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    auto *card = new SurfaceCard(content);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(20, 16, 20, 16);
    cardRow->setSpacing(16);
    m_statusIcon = new QLabel(card);
    m_statusIcon->setFixedSize(kStatusIconPx, kStatusIconPx);
    cardRow->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_statusTitle = new QLabel(card);
    m_statusTitle->setFont(AppText::font(16, 700));
    texts->addWidget(m_statusTitle);
    m_statusSubtitle = new QLabel(card);
    m_statusSubtitle->setFont(AppText::font(13));
    m_statusSubtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    texts->addWidget(m_statusSubtitle);
    // The stretch gives the texts all spare width, which pushes the sync button to the far edge of
    // the card.
    cardRow->addLayout(texts, 1);
    m_syncButton = new QPushButton(card);
    ScriptName::set(m_syncButton, QStringLiteral("syncNow"));
    AppButtons::confirm(m_syncButton);
    // The spinner stands where the icon was while a sync runs.
    auto *spinnerRow = new QHBoxLayout(m_syncButton);
    spinnerRow->setContentsMargins(14, 0, 0, 0);
    m_syncSpinner = new Spinner(16, 2, AppColors::white, m_syncButton);
    // Hidden at first; `renderStatus` decides from then on when it shows. Its leading alignment
    // puts it on the right in a right-to-left layout.
    m_syncSpinner->hide();
    spinnerRow->addWidget(m_syncSpinner, 0, Qt::AlignLeading | Qt::AlignVCenter);
    spinnerRow->addStretch(1);
    // `syncNow` is a task nobody here waits for, so it is handed to `Uncaught`. The button's look
    // is not changed by the press itself but by the status that follows.
    connect(m_syncButton, &QPushButton::clicked, this, [this] {
        if (m_sync)
            Uncaught::detach(m_sync->syncNow());
    });
    cardRow->addWidget(m_syncButton, 0, Qt::AlignVCenter);
    column->addWidget(card);

    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsLayout);
    // Takes up the height left below the rows, so a short list stays at the top instead of
    // spreading out.
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    // Lets the content follow the viewport's width, so the cards widen and narrow with the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);

    PageScaffold::Params frame;
    frame.title = SettingsTexts(l10nOf(this)).sync();
    frame.body = scroll;
    frame.maxWidth = kMaxWidth;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new PageScaffold(std::move(frame), this);
    layout->addWidget(m_frame);

    // Both watches come last because their handlers write to the labels, the button and
    // `m_rowsLayout`, which must exist by then.
    watch(&sync, this, [this](const SyncStatus &status) { renderStatus(status); });
    watch(m_state, this, &SyncCenterPage::renderRows);
}

// Sets every changing part of the card from the given status alone, so it can run any number of
// times and in any order of states.
void SyncCenterPage::renderStatus(const SyncStatus &status)
{
    const SettingsTexts texts(l10nOf(this));
    m_statusGlyph = status.online ? AppIcons::cloudDone : AppIcons::cloudOff;
    const QColor tone = status.online ? AppColors::Tone::green : AppColors::Tone::amber;
    m_statusIcon->setPixmap(AppIcons::pixmap(m_statusGlyph, kStatusIconPx, tone, devicePixelRatioF()));
    m_statusTitle->setText(status.online ? texts.online() : texts.offline());
    m_statusSubtitle->setText(status.lastSync ? texts.lastSync(Fmt::dateTime(*status.lastSync)) : QString());
    // Before the first sync there is no time to show; hiding the label lets the title stand alone
    // instead of above a blank line.
    m_statusSubtitle->setVisible(status.lastSync.has_value());
    m_syncButton->setText(texts.syncNow());
    m_syncButton->setEnabled(!status.syncing);
    // Icon and spinner take turns in the same spot. While syncing, the button is disabled with an
    // empty icon and a visible spinner; afterwards the icon returns and the spinner hides.
    m_syncButton->setIcon(status.syncing ? QIcon() : AppIcons::icon(AppIcons::sync, AppColors::white));
    m_syncSpinner->setVisible(status.syncing);
}

// Drops whatever was shown and builds anew from the current state. Afterwards exactly one of
// `m_rows` and `m_empty` is set.
void SyncCenterPage::renderRows()
{
    // Rows go from the event loop: a row's own button may be what led here.
    if (m_rows) {
        m_rows->hide();
        m_rows->deleteLater();
        // Cleared at once although the widget itself lives until the event loop deletes it.
        // Otherwise `rowCards` would still report the outgoing cards, and the next render would
        // handle a dead pointer.
        m_rows = nullptr;
    }
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    const auto &rows = m_state->state().rows;
    if (rows.empty()) {
        EmptyState::Params empty;
        empty.icon = AppIcons::done;
        m_empty = new EmptyState(empty);
        m_empty->setFixedHeight(kEmptyHeight);
        m_rowsLayout->addWidget(m_empty);
        return;
    }
    m_rows = new QWidget;
    auto *list = new QVBoxLayout(m_rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    for (const StoredRecord<QString> &row : rows)
        list->addWidget(rowCard(row.key, row.value));
    m_rowsLayout->addWidget(m_rows);
}

// One flag, `refused`, picks between two forms: a red error icon with the refusal text and a
// discard button, or a blue clock icon with the title alone.
QWidget *SyncCenterPage::rowCard(const QString &uuid, const json::object &record)
{
    const bool refused = SyncCenterPageState::isRefused(record);
    auto *card = new SurfaceCard;
    card->setObjectName(QStringLiteral("outboxRow"));
    card->setProperty("refused", refused);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(glyphLabel(refused ? AppIcons::error : AppIcons::schedule, kRowIconPx,
                              refused ? AppColors::Tone::red : AppColors::Tone::blue, card),
                   0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The kind is shown as stored, in English; closed with the row's direction mark, so that in
    // an Arabic row the date after it keeps its side and its order instead of joining the word.
    QString heading = SyncCenterPageState::title(record);
    const QString kind = Json::text(record, SyncService::kEntityKey);
    // Only the leading kind is wrapped. With the kind "sale", the first 4 characters are replaced
    // and a later "sale" in the heading stays as it is; a heading that starts otherwise is left
    // whole.
    if (heading.startsWith(kind))
        heading.replace(0, kind.size(), Bidi::closed(kind, layoutDirection()));
    auto *title = new ElidedLabel(heading, card);
    title->setObjectName(QStringLiteral("outboxTitle"));
    title->setFont(AppText::font(14, 600));
    texts->addWidget(title);
    if (refused) {
        auto *message = new ElidedLabel(SyncCenterPageState::refusal(record), card);
        message->setObjectName(QStringLiteral("outboxError"));
        message->setFont(AppText::font(13));
        message->setMaxLines(3);
        message->setTextColor(AppColors::Tone::red);
        // The service's own words keep their own direction.
        message->setTextDirection(Qt::LayoutDirectionAuto);
        texts->addWidget(message);
    }
    row->addLayout(texts, 1);
    if (refused) {
        auto *discard = new QPushButton(SettingsTexts(l10nOf(this)).discard(), card);
        discard->setObjectName(QStringLiteral("discard"));
        AppButtons::ghost(discard);
        discard->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::red)));
        // The key is captured by value because the button outlives this call and the `uuid`
        // reference.
        connect(discard, &QPushButton::clicked, this, [this, uuid] { Uncaught::detach(this->discard(uuid)); });
        row->addWidget(discard, 0, Qt::AlignVCenter);
    }
    return card;
}

// Cards become direct children of `m_rows` when its layout takes them, so the search need not go
// deeper. With the empty state showing, `m_rows` is null and the list is empty.
QList<QWidget *> SyncCenterPage::rowCards() const
{
    QList<QWidget *> cards;
    if (m_rows) {
        for (QWidget *child : m_rows->findChildren<QWidget *>(QStringLiteral("outboxRow"), Qt::FindDirectChildrenOnly))
            cards << child;
    }
    return cards;
}

// Takes the key by value so the coroutine has its own copy: the rows may be rebuilt while the
// dialog is open, which destroys the button and the handler holding the original.
QCoro::Task<> SyncCenterPage::discard(QString uuid)
{
    QPointer<SyncCenterPage> self(this);
    const SettingsTexts texts(l10nOf(this));
    ConfirmOptions options;
    options.danger = true;
    const bool confirmed = co_await confirmDialog(this, texts.discard(), options);
    if (!confirmed || !self)
        co_return;
    // Reached only on a confirmed choice with the page still alive. No widget is removed here; the
    // rows are redrawn when the state reports its change to the watch.
    self->m_state->discard(uuid);
}

