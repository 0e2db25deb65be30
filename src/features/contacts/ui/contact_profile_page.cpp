/*
 * Loads one contact with its figures and shows them as a page of tabs. The constructor draws a
 * placeholder and starts load(), which stores the reply in m_contact and m_stats and calls
 * render(). render() throws the old view away and builds a new one from those two fields:
 * placeholder, error or tabs, with buildOverview() making the first tab. A saved payment, a saved
 * edit or an uploaded photo goes back through load(), so the view is refreshed from the server's
 * reply and not patched in place.
 */
#include "features/contacts/ui/contact_profile_page.h"

#include "core/errors/uncaught.h"
#include "core/l10n/bidi.h"
#include "core/network/api_client.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/error_state.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layers.h"
#include "core/widgets/script_name.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/stat_card.h"
#include "features/contacts/data/contact_balance.h"
#include "features/contacts/data/contact_rules.h"
#include "features/contacts/texts.h"
#include "features/contacts/ui/contact_avatar.h"
#include "features/contacts/ui/contact_form.h"
#include "features/contacts/ui/statement_view.h"
#include "core/widgets/finance_card.h"
#include "features/finance/ui/record_payment_sheet.h"
#include "features/staff/ui/person_log.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr int kProfileAvatarRadius = 38;
// A fixed width keeps the balance box from growing with its text; a long figure wraps instead.
constexpr int kProfileBalanceWidth = 230;
constexpr char16_t kProfileDocumentIcon = 0xE873; // description
constexpr char16_t kProfilePlaceIcon = 0xE55F;    // place

// The avatar that changes the photo when clicked.
class ProfileAvatarButton final : public QWidget
{
public:
    // An empty callback makes the avatar passive: it keeps the normal cursor and a click does
    // nothing.
    ProfileAvatarButton(ContactAvatar *avatar, std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("profileAvatar"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(avatar);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The event is still used after the callback returns, so the callback must not delete this
        // widget directly. render() keeps to that by using deleteLater().
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// Like a 10% wash of the colour: 0, 128, 0 becomes "rgba(0, 128, 0, 0.10)". The colour's own alpha
// is dropped.
QString profileTint(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, 0.10)").arg(color.red()).arg(color.green()).arg(color.blue());
}

} // namespace

ContactProfilePage::ContactProfilePage(ApiClient &client, qint64 id, Clock *clock, QWidget *parent)
    : QWidget(parent), m_client(client), m_id(id), m_clock(clock)
{
    setObjectName(QStringLiteral("contactProfilePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout must exist before this call, because render() adds its view to layout(). With
    // neither contact nor error yet, it draws the loading rows.
    render();
    Uncaught::detach(load());
}

// Empty until a contact has been loaded, so callers have to allow for a type that is neither
// customer nor supplier.
QString ContactProfilePage::type() const
{
    return m_contact ? ContactRules::fieldText(*m_contact, "type") : QString();
}

// Fetches the profile and redraws. The fields are replaced after the reply has arrived, so a
// failed request leaves the earlier contact and figures in place.
QCoro::Task<> ContactProfilePage::load()
{
    QPointer<ContactProfilePage> self(this);
    try {
        QCoro::Task<json::object> asking = m_client.get(ContactPaths::profile(m_id));
        const json::object reply = co_await std::move(asking);
        // The page may have been destroyed during the request; from here on members are touched,
        // so this test has to come first. The catch branch needs its own test for the same reason.
        if (!self)
            co_return;
        const json::object data = Json::find(reply, "data") && Json::find(reply, "data")->is_object()
                                      ? Json::find(reply, "data")->get_object()
                                      : json::object();
        const json::value *contact = Json::find(data, "contact");
        const json::value *stats = Json::find(data, "stats");
        // A reply without a contact object still sets m_contact, to an empty map. render() tests
        // whether a value is set, not whether it has content, so such a reply gives the tabs with
        // blank facts and not the error view.
        m_contact = contact && contact->is_object() ? contact->get_object() : json::object();
        m_stats = stats && stats->is_object() ? stats->get_object() : json::object();
        m_error = nullptr;
        // Goes into the names of the logs and the statement built by render(), so each successful
        // load gives them new ones: "inv1" after the first, "inv2" after the second.
        ++m_revision;
    } catch (...) {
        if (!self)
            co_return;
        m_error = std::current_exception();
        // With a contact on screen a failed reload changes nothing.
        if (m_contact)
            co_return;
    }
    render();
}

// Read from the live tab bar, so the list is empty while the placeholder or the error is shown.
QStringList ContactProfilePage::tabLabels() const
{
    QStringList out;
    if (m_tabs)
        for (int i = 0; i < m_tabs->tabBar()->count(); ++i)
            out << m_tabs->tabBar()->tabText(i);
    return out;
}

// Returns the object names given in buildOverview(), such as "sales", in the order of the cards.
// They do not change with the language as the visible labels do.
QStringList ContactProfilePage::cardLabels() const
{
    QStringList out;
    for (QWidget *card : m_cards)
        out << card->objectName();
    return out;
}

// Rebuilds the whole view from the current fields. Pointers handed out by the accessors before a
// call refer to the old view and must not be kept across it.
void ContactProfilePage::render()
{
    const AppLocalizations &l10n = l10nOf(this);
    const ContactsTexts texts(l10n);
    if (m_shown) {
        m_shown->hide();
        // The old view may hold the widget whose event led here, so it is deleted later, and
        // hidden now so that two views never show together.
        m_shown->deleteLater();
    }
    // These point into the view that is about to be deleted. Clearing them first also covers the
    // branches below that do not set them, such as a tab the user has no right to. m_cards must be
    // empty before buildOverview() appends to it.
    m_tabs = nullptr;
    m_invoices = nullptr;
    m_payments = nullptr;
    m_statement = nullptr;
    m_cards.clear();
    m_statementTab = -1;

    if (!m_contact) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new DeskTopBar({.icon = AppIcons::article, .title = texts.contact(), .back = true}));
        // The error shows just while there is no contact to show, and its action runs load()
        // again. Until a first reply or error arrives, the loading rows stand in.
        if (m_error) {
            column->addWidget(new ErrorState(m_error, [this] { Uncaught::detach(load()); }), 1);
        } else {
            auto *loading = new SkeletonRows(6);
            loading->setObjectName(QStringLiteral("profileLoading"));
            column->addWidget(loading, 1);
        }
        m_shown = page;
        layout()->addWidget(page);
        return;
    }

    const json::object &contact = *m_contact;
    QList<QWidget *> actions;
    if (can(this, QStringLiteral("contacts.update"))) {
        auto *edit = new QPushButton(AppIcons::icon(AppIcons::edit, AppColors::text), texts.edit());
        edit->setObjectName(QStringLiteral("profileEdit"));
        AppButtons::secondary(edit);
        edit->setCursor(Qt::PointingHandCursor);
        connect(edit, &QPushButton::clicked, this, [this] { Uncaught::detach(this->edit()); });
        actions.append(edit);
    }

    QList<DeskTabsPage::Tab> tabs;
    // Builds the overview before the statement tab exists. That works because its statement button
    // looks up the tab when clicked, not now.
    tabs.append({texts.overview(), AppIcons::dashboard, buildOverview()});
    QList<LogVariant> invoiceVariants;
    // The variants depend on the contact's type and on the rights to see sales and purchases. When
    // none come back, the invoices tab is left out altogether.
    for (const ContactRules::HistoryVariant &variant :
         ContactRules::invoiceVariants(l10n, m_id, type(), can(this, QStringLiteral("sales.view")),
                                       can(this, QStringLiteral("purchases.view"))))
        invoiceVariants.append({.label = variant.label,
                                .path = QStringLiteral("/invoices"),
                                .query = variant.query,
                                .row = PersonLogRows::invoiceRow,
                                .dated = true,
                                .searchHint = texts.invoiceNo(),
                                .sorts = {{QStringLiteral("issued_at"), texts.date(), false},
                                          {QStringLiteral("total"), texts.total(), false},
                                          {QStringLiteral("number"), texts.invoiceNo(), false}}});
    const QString revision = QString::number(m_revision);
    if (!invoiceVariants.isEmpty()) {
        m_invoices = new PersonLog(m_client, invoiceVariants, QStringLiteral("inv") + revision, nullptr, m_clock);
        tabs.append({texts.invoices(), AppIcons::receipt, m_invoices});
    }
    if (can(this, QStringLiteral("payments.view"))) {
        QList<LogVariant> paymentVariants;
        for (const ContactRules::HistoryVariant &variant : ContactRules::paymentVariants(l10n, m_id))
            paymentVariants.append({.label = variant.label,
                                    .path = QStringLiteral("/payments"),
                                    .query = variant.query,
                                    .row = PersonLogRows::paymentRow,
                                    .dated = true,
                                    .searchHint = texts.searchPayments(),
                                    .sorts = {{QStringLiteral("paid_at"), texts.date(), false},
                                              {QStringLiteral("amount"), texts.amount(), false}}});
        m_payments = new PersonLog(m_client, paymentVariants, QStringLiteral("pay") + revision, nullptr, m_clock);
        tabs.append({texts.payments(), AppIcons::payments, m_payments});
    }
    if (can(this, QStringLiteral("contacts.statement"))) {
        m_statement = new StatementView(m_client, m_id, Json::text(contact, "name"), m_clock);
        m_statement->setObjectName(QStringLiteral("st") + revision);
        // Counted among the tabs shown: tabs a user may not see take no place before it.
        m_statementTab = int(tabs.size());
        tabs.append({texts.accountStatement(), kProfileDocumentIcon, m_statement});
    }
    m_tabs = new DeskTabsPage({.icon = AppIcons::people,
                               .title = Json::text(contact, "name"),
                               .subtitle = ContactRules::typeLabel(l10n, type()),
                               .actions = actions,
                               .back = true,
                               .tabs = tabs});
    m_shown = m_tabs;
    layout()->addWidget(m_tabs);
}

// Needs a loaded contact: it dereferences m_contact without a test, and render() returns earlier
// when there is none. It also fills m_cards as a side effect. The returned scroll area has no
// parent yet.
QWidget *ContactProfilePage::buildOverview()
{
    const AppLocalizations &l10n = l10nOf(this);
    const ContactsTexts texts(l10n);
    const json::object &contact = *m_contact;
    const ContactBalance balance = ContactBalance::of(l10n, contact);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("overview"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    scroll->setWidget(body);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("profileCard"));
    // The selector names the object so that the border stays on the card. QLabel derives from
    // QFrame, and a plain QFrame rule would frame the labels inside as well.
    card->setStyleSheet(QStringLiteral("QFrame#profileCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::border))
                            .arg(Radii::cardR));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    const bool mayUpdate = can(this, QStringLiteral("contacts.update"));
    // Without the right to update, the button gets an empty callback, which leaves the avatar as a
    // picture with no tooltip.
    auto *avatar = new ProfileAvatarButton(new ContactAvatar(contact, kProfileAvatarRadius),
                                           mayUpdate ? std::function<void()>([this] { Uncaught::detach(changePhoto()); })
                                                     : std::function<void()>());
    if (mayUpdate)
        avatar->setToolTip(texts.changePhoto());
    top->addWidget(avatar, 0, Qt::AlignTop);

    auto *who = new QVBoxLayout;
    who->setSpacing(6);
    auto *name = new QLabel(FinanceCard::atStartEdge(Json::text(contact, "name")));
    name->setObjectName(QStringLiteral("profileName"));
    name->setFont(AppText::font(20, 700));
    name->setWordWrap(true);
    who->addWidget(name);
    auto *facts = new QWidget;
    facts->setObjectName(QStringLiteral("profileFacts"));
    auto *flow = new FlowLayout(facts, 14, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    // Adds one small icon and text to the wrapping line, unless the key is missing or null. The
    // text is built by the caller before this test, so the formatting helpers are called for
    // absent values too and their result is then dropped.
    const auto fact = [&](std::string_view key, char16_t glyph, const QString &text) {
        const json::value *value = Json::find(contact, key);
        if (!value || value->is_null())
            return;
        auto *item = new QWidget;
        auto *line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto *icon = new QLabel;
        icon->setPixmap(AppIcons::icon(glyph, AppColors::muted).pixmap(14, 14));
        line->addWidget(icon);
        auto *label = new QLabel(text);
        label->setFont(AppText::font(13));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, AppColors::muted);
        label->setPalette(palette);
        line->addWidget(label);
        flow->addWidget(item);
    };
    fact("phone", AppIcons::phone, ContactRules::fieldText(contact, "phone"));
    fact("email", AppIcons::alternateEmail, ContactRules::fieldText(contact, "email"));
    fact("address", kProfilePlaceIcon, ContactRules::fieldText(contact, "address"));
    // Isolating the number keeps its characters in order beside a label that may run right to
    // left.
    fact("tax_number", AppIcons::receipt,
         texts.taxNumber() + QStringLiteral(": ") + Bidi::isolated(ContactRules::fieldText(contact, "tax_number")));
    fact("credit_limit", AppIcons::wallet,
         texts.creditLimit() + QStringLiteral(": ") + Fmt::money(Fmt::toDouble(Json::find(contact, "credit_limit"))));
    fact("notes", AppIcons::notes, ContactRules::fieldText(contact, "notes"));
    who->addWidget(facts);
    who->addStretch(1);
    top->addLayout(who, 1);

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("profileBalance"));
    box->setFixedWidth(kProfileBalanceWidth);
    box->setStyleSheet(QStringLiteral("QFrame#profileBalance { background: %1; border-radius: %2px; }")
                           .arg(profileTint(balance.color))
                           .arg(Radii::cardR));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 14, 12, 14);
    const auto colored = [&balance](QLabel *label) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, balance.color);
        label->setPalette(palette);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    auto *caption = colored(new QLabel(texts.balance()));
    caption->setFont(AppText::font(13, 600));
    boxColumn->addWidget(caption);
    auto *figure = colored(new QLabel(balance.text));
    figure->setObjectName(QStringLiteral("profileBalanceText"));
    figure->setFont(AppText::font(20, 700));
    figure->setWordWrap(true);
    boxColumn->addWidget(figure);
    top->addWidget(box, 0, Qt::AlignTop);
    cardColumn->addLayout(top);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const bool collects = can(this, QStringLiteral("payments.collect"));
    if (collects) {
        auto *collect = new QPushButton(AppIcons::icon(AppIcons::callReceived, Qt::white), texts.collect());
        collect->setObjectName(QStringLiteral("profileCollect"));
        AppButtons::confirm(collect);
        connect(collect, &QPushButton::clicked, this, [this] { Uncaught::detach(record(true)); });
        buttons->addWidget(collect);
    }
    // As paying out also requires the right to collect, payments.pay_out alone shows no button.
    if (collects && can(this, QStringLiteral("payments.pay_out"))) {
        auto *pay = new QPushButton(AppIcons::icon(AppIcons::callMade, AppColors::text), texts.pay());
        pay->setObjectName(QStringLiteral("profilePay"));
        AppButtons::secondary(pay);
        connect(pay, &QPushButton::clicked, this, [this] { Uncaught::detach(record(false)); });
        buttons->addWidget(pay);
    }
    // The same right adds the statement tab in render(), so the button and the tab it leads to
    // appear together.
    if (can(this, QStringLiteral("contacts.statement"))) {
        auto *statement = new QPushButton(AppIcons::icon(kProfileDocumentIcon, AppColors::text), texts.accountStatement());
        ScriptName::set(statement, QStringLiteral("profileStatement"));
        AppButtons::secondary(statement);
        connect(statement, &QPushButton::clicked, this, [this] { showStatement(); });
        buttons->addWidget(statement);
    }
    buttons->addStretch(1);
    cardColumn->addLayout(buttons);
    column->addWidget(card);

    // A group that is missing or not an object becomes an empty map, so a card can be filled
    // without further tests.
    const auto sub = [this](std::string_view key) {
        const json::value *value = Json::find(m_stats, key);
        return value && value->is_object() ? value->get_object() : json::object();
    };
    const auto money = [](const json::object &map, std::string_view key) {
        return Fmt::money(Fmt::toDouble(Json::find(map, key)));
    };
    // No space is put between number and word, so the translated text has to bring its own.
    const auto count = [&texts](const json::object &map) {
        return QString::number(Fmt::toInt(Json::find(map, "count"))) + texts.invoicesCount();
    };
    // The cards below are filled by position, so the order of these fields matters. The name
    // becomes the object name that cardLabels() returns; a card without a note passes nullopt.
    struct Card
    {
        const char *name;
        QString label;
        QString value;
        std::optional<QString> note;
        QColor color;
        char16_t icon;
    };
    QList<Card> cards;
    // Each test excludes the opposite type instead of asking for its own. A customer gets sales
    // and a supplier purchases, while "both", or a type left empty, gets the two cards. That makes
    // six cards for a customer and seven for "both".
    if (type() != QLatin1String("supplier"))
        cards.append({"sales", texts.sales(), money(sub("sales"), "total"), count(sub("sales")), AppColors::brand,
                      AppIcons::pointOfSale});
    if (type() != QLatin1String("customer"))
        cards.append({"purchases", texts.purchases(), money(sub("purchases"), "total"), count(sub("purchases")),
                      AppColors::brand, AppIcons::localShipping});
    cards.append({"returns", texts.returns(), money(sub("returns"), "total"), count(sub("returns")),
                  AppColors::Tone::amber, AppIcons::undo});
    cards.append({"received", texts.received(), money(m_stats, "received"), std::nullopt, AppColors::Tone::green,
                  AppIcons::callReceived});
    cards.append({"paid_out", texts.paidOut(), money(m_stats, "paid_out"), std::nullopt, AppColors::Tone::red,
                  AppIcons::callMade});
    // The number chooses the colour and the stored value gives the text: 3 shows as "3" in amber,
    // 0 as "0" in green. A missing or null value is written as "0" so the card is not blank.
    const qint64 owing = Fmt::toInt(Json::find(m_stats, "unpaid_invoices"));
    const json::value *owingValue = Json::find(m_stats, "unpaid_invoices");
    cards.append({"unpaid_invoices", texts.stillOwing(),
                  owingValue && !owingValue->is_null() ? Json::text(*owingValue) : QStringLiteral("0"), std::nullopt,
                  owing < 1 ? AppColors::Tone::green : AppColors::Tone::amber, AppIcons::receiptLong});
    cards.append({"last_invoice_at", texts.lastInvoice(), Fmt::date(Json::textOpt(m_stats, "last_invoice_at")),
                  std::nullopt, AppColors::brand, AppIcons::history});

    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    // Chosen when the view is built; resizing the window keeps the columns until the next
    // render().
    const int perRow = isPhone(this) ? 2 : 4;
    for (int i = 0; i < cards.size(); ++i) {
        const Card &c = cards.at(i);
        auto *stat = new StatCard({.label = c.label, .value = c.value, .icon = c.icon, .color = c.color, .note = c.note});
        stat->setObjectName(QString::fromLatin1(c.name));
        // Fills row by row: with two columns the card at index 5 goes to row 5 / 2 = 2, column 5 %
        // 2 = 1; with four columns it goes to row 1, column 1.
        grid->addWidget(stat, i / perRow, i % perRow);
        m_cards.append(stat);
    }
    // Equal stretch shares the spare width evenly between the columns, whatever the cards hold.
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    column->addStretch(1);
    return scroll;
}

// Does nothing while no tabs are shown or the statement tab is absent, which m_statementTab marks
// with -1.
void ContactProfilePage::showStatement()
{
    if (m_tabs && m_statementTab >= 0)
        m_tabs->tabBar()->setCurrentIndex(m_statementTab);
}

// Opens the payment sheet for money in or out, with an amount suggested from the loaded balance.
// After a save the page is loaded again, because the balance, the figures and the logs can all
// have changed; a dismissed sheet leaves the page alone.
QCoro::Task<> ContactProfilePage::record(bool in)
{
    if (!m_contact)
        co_return;
    // The page can go away while the sheet is open, so after the wait it is reached through self
    // and not through this.
    QPointer<ContactProfilePage> self(this);
    const std::optional<double> suggested = ContactRules::suggestedAmount(ContactRules::balanceOf(*m_contact), in);
    QCoro::Task<std::optional<json::object>> sheet =
        showRecordPayment(this, suggested, m_id, in ? QStringLiteral("in") : QStringLiteral("out"));
    const std::optional<json::object> saved = co_await std::move(sheet);
    if (saved && !Layers::isClosed(self))
        co_await self->load();
}

QCoro::Task<> ContactProfilePage::edit()
{
    if (!m_contact)
        co_return;
    QPointer<ContactProfilePage> self(this);
    // The form takes the contact by value, so a reload that replaces m_contact meanwhile does not
    // alter what is being edited.
    QCoro::Task<std::optional<json::object>> sheet = showContactForm(this, *m_contact);
    const std::optional<json::object> saved = co_await std::move(sheet);
    if (saved && !Layers::isClosed(self))
        co_await self->load();
}

// Picks a picture, uploads it and reloads. It is started from the avatar, which exists only once a
// contact is shown, so there is no test of m_contact here.
QCoro::Task<> ContactProfilePage::changePhoto()
{
    QPointer<ContactProfilePage> self(this);
    QCoro::Task<std::optional<PickedPhoto>> picking = pickPhoto(this);
    std::optional<PickedPhoto> photo = co_await std::move(picking);
    // Stops before the upload when nothing was picked or the page was closed meanwhile; in both
    // cases nothing is sent.
    if (!photo || Layers::isClosed(self))
        co_return;
    try {
        QCoro::Task<json::object> uploading = uploadContactPhoto(m_client, m_id, std::move(*photo));
        co_await std::move(uploading);
    } catch (...) {
        // A failed upload is reported on the page and ends here without a reload, so the old photo
        // stays. If the page has been closed, the error is dropped because there is nowhere to
        // show it.
        if (!Layers::isClosed(self))
            showError(self, std::current_exception());
        co_return;
    }
    // Tested again because the upload was a second wait in which the page could have closed.
    if (!Layers::isClosed(self))
        co_await self->load();
}
