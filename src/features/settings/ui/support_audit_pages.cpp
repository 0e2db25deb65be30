/*
 * Builds two settings screens, support tickets and the audit log, each a titled scaffold around a
 * paged list fed from one API path. The constructors make just the frame and an empty holder; the
 * first show event builds the list and puts it into that holder, and later shows keep it. On the
 * support page the list's header carries a button that runs two prompts, posts the ticket and
 * refreshes the list. What was typed lives in the page's draft between attempts, and is cleared
 * once the post has succeeded.
 */
#include "features/settings/ui/support_audit_pages.h"

#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/expandable_tile.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/script_name.h"
#include "core/widgets/status_chip.h"
#include "features/settings/texts.h"
#include "features/settings/ui/audit_tile.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by the filter chip and the status colour, so the rows the chip asks for are the ones
// drawn amber.
constexpr const char *kOpenStatus = "open";

QLabel *bodyText(const QString &text, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setFont(AppText::font(13));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(color)));
    return label;
}

// Makes `page` the scaffold's parent and lets it fill the page edge to edge. An empty `maxWidth`
// passes no width limit on, as the audit log does.
PageScaffold *frameOf(QWidget *page, const QString &title, QWidget *body, std::optional<int> maxWidth)
{
    PageScaffold::Params frame;
    frame.title = title;
    frame.icon = AppIcons::article;
    frame.body = body;
    frame.maxWidth = maxWidth;
    auto *scaffold = new PageScaffold(std::move(frame), page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    return scaffold;
}

// The lower margin is zero, so a long list runs down to the page's edge instead of stopping short
// of it.
QWidget *bodyHolder()
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(16, 12, 16, 0);
    return holder;
}

// Puts `fresh` where `old` was; the old list leaves from the event loop, with its holder and
// any reply still on its way.
ApiPagedList *replaceList(QWidget *holder, ApiPagedList *old, ApiPagedList *fresh)
{
    // On the first build there is no old list. Later the old one is hidden before the new one is
    // added, because a hidden widget takes no room in the layout and the two would otherwise share
    // the space until the deletion runs.
    if (old) {
        old->hide();
        old->deleteLater();
    }
    holder->layout()->addWidget(fresh);
    return fresh;
}

} // namespace

SupportPage::SupportPage(ApiClient &client, Clock *clock, QWidget *parent)
    : QWidget(parent), m_client(client), m_clock(clock), m_body(bodyHolder())
{
    setObjectName(QStringLiteral("supportPage"));
    m_frame = frameOf(this, SettingsTexts(l10nOf(this)).support(), m_body, kMaxWidth);
}

void SupportPage::buildList()
{
    const SettingsTexts texts(l10nOf(this));
    ApiPagedList::Params params;
    params.path = QString::fromLatin1(kPath);
    params.itemBuilder = [](QWidget *, const json::object &ticket) { return ticketRow(ticket); };
    // The list calls this to make its header. Language comes from the `context` it is given, while
    // the press is tied to the page, so the connection ends when the page is destroyed.
    params.header = [this](QWidget *context, const PagedState<json::object> &) -> QWidget * {
        auto *strip = new QWidget;
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 4, 0, 8);
        auto *button = new QPushButton(AppIcons::icon(AppIcons::edit, AppColors::white),
                                       SettingsTexts(l10nOf(context)).newMessage());
        ScriptName::set(button, QStringLiteral("newMessage"));
        AppButtons::confirm(button);
        QObject::connect(button, &QPushButton::clicked, this, [this] { Uncaught::detach(newMessage()); });
        row->addWidget(button);
        row->addStretch(1);
        return strip;
    };
    params.toolbar.search = true;
    params.toolbar.searchHint = texts.ticketSearch();
    params.toolbar.sorts = {{QStringLiteral("created_at"), texts.date(), false},
                            {QStringLiteral("status"), texts.status(), true}};
    // The null value goes with the "all" chip, and the other chip filters on the same status text
    // that `statusTone` compares.
    params.toolbar.chips = ChipFilter{QStringLiteral("status"),
                                      {{json::value(nullptr), texts.all()}, {json::value(kOpenStatus), texts.open()}}};
    params.clock = m_clock;
    m_list = replaceList(m_body, m_list, new ApiPagedList(m_client, std::move(params)));
}

void SupportPage::showEvent(QShowEvent *event)
{
    // Built once the page stands in its window: the toolbar's texts are then in its language.
    if (!m_list)
        buildList();
    QWidget::showEvent(event);
}

// The match is exact and case-sensitive: "open" gives amber, while "Open", "closed" or an empty
// status gives green.
QColor SupportPage::statusTone(const QString &status)
{
    return status == QLatin1String(kOpenStatus) ? AppColors::Tone::amber : AppColors::Tone::green;
}

// Widgets are created without a parent here; adding them to the column hands them to `body`, which
// goes to the tile through its params.
QWidget *SupportPage::ticketRow(const json::object &ticket)
{
    const QString status = Json::text(ticket, "status");
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 14);
    column->setSpacing(8);
    column->addWidget(bodyText(Json::text(ticket, "body"), AppColors::text));
    // The divider is made together with the answer, so an unanswered ticket shows its message with
    // no line under it.
    if (const std::optional<QString> reply = Json::textOpt(ticket, "reply")) {
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::css(AppColors::border)));
        divider->setObjectName(QStringLiteral("replyDivider"));
        column->addWidget(divider);
        QLabel *answer = bodyText(*reply, AppColors::brand);
        answer->setObjectName(QStringLiteral("reply"));
        column->addWidget(answer);
    }
    ExpandableTile::Params params;
    params.title = Json::text(ticket, "subject");
    params.boldTitle = true;
    params.subtitle = Fmt::dateTime(Json::textOpt(ticket, "created_at"));
    params.trailing = new StatusChip(status, statusTone(status));
    params.body = body;
    auto *tile = new ExpandableTile(std::move(params));
    // Named by id so a driving script can tell the rows apart.
    ScriptName::set(tile, QStringLiteral("ticket:") + Json::text(ticket, "id"));
    return tile;
}

// The page can be destroyed during any of the waits, so `self` is checked after each one before a
// member is touched again. Cancelling either prompt ends the call without sending.
QCoro::Task<> SupportPage::newMessage()
{
    QPointer<SupportPage> self(this);
    const SettingsTexts texts(l10nOf(this));
    PromptOptions subjectOptions;
    subjectOptions.initial = m_draft.subject;
    const std::optional<QString> subject = co_await promptDialog(this, texts.subject(), subjectOptions);
    if (!self || !subject)
        co_return;
    // Stored before the second prompt opens. If the user enters "Printer" and then cancels the
    // message, the next call offers "Printer" again as the subject.
    self->m_draft.subject = *subject;
    PromptOptions bodyOptions;
    bodyOptions.initial = self->m_draft.body;
    const std::optional<QString> body = co_await promptDialog(self, texts.message(), bodyOptions);
    if (!self || !body)
        co_return;
    self->m_draft.body = *body;
    json::object ticket;
    ticket["subject"] = Json::jstr(*subject);
    ticket["body"] = Json::jstr(*body);
    try {
        // Taken before the wait, while the page is known to exist; the reply is then handled only
        // if `self` is still set.
        ApiClient &client = self->m_client;
        const json::object reply = co_await client.post(QString::fromLatin1(kPath), json::value(std::move(ticket)));
        if (!self)
            co_return;
        // Reached only when the post did not throw. A failed send jumps to the handler with both
        // draft fields intact.
        self->m_draft = {};
        if (const std::optional<QString> message = Json::textOpt(reply, "message"))
            toast(self, *message);
        // Fetches the list again so the new ticket can appear. A throw from here is also shown as
        // an error, but the draft is already empty by then, so the accepted message is not offered
        // for a second sending.
        co_await self->m_list->cubit()->refresh();
    } catch (...) {
        // With the page gone there is nowhere to show the error, so it ends here.
        if (self)
            showError(self, std::current_exception());
    }
}

AuditPage::AuditPage(ApiClient &client, Clock *clock, QWidget *parent)
    : QWidget(parent), m_client(client), m_clock(clock), m_body(bodyHolder())
{
    setObjectName(QStringLiteral("auditPage"));
    m_frame = frameOf(this, SettingsTexts(l10nOf(this)).auditLog(), m_body, std::nullopt);
}

// Unlike the support list, this one has no header or chips, since entries are only read; the
// toolbar offers search and a date filter.
void AuditPage::buildList()
{
    ApiPagedList::Params params;
    params.path = QString::fromLatin1(kPath);
    params.itemBuilder = [](QWidget *, const json::object &entry) -> QWidget * { return new AuditTile(entry); };
    params.toolbar.search = true;
    params.toolbar.dates = true;
    params.clock = m_clock;
    m_list = replaceList(m_body, m_list, new ApiPagedList(m_client, std::move(params)));
}

void AuditPage::showEvent(QShowEvent *event)
{
    // Show events come again each time the page returns to view. Building only while `m_list` is
    // null keeps the existing list and what it has loaded.
    if (!m_list)
        buildList();
    QWidget::showEvent(event);
}

