/*
 * Shows one contact beside a list and turns its buttons into follow-up work. The constructor reads
 * the contact map into a balance header, a section of details and the buttons the user's rights
 * allow, then hands them to a DetailPanel. Collect, pay and edit start coroutines that open a
 * sheet and wait for it; when the sheet returns something saved, they call the change callback and
 * leave the contact held here as it was. The profile button pushes a route instead and reports
 * nothing.
 */
#include "features/contacts/ui/contact_panel.h"

#include "core/errors/uncaught.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/detail_panel.h"
#include "core/widgets/layers.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "features/contacts/data/contact_balance.h"
#include "features/contacts/data/contact_rules.h"
#include "features/contacts/texts.h"
#include "features/contacts/ui/contact_avatar.h"
#include "features/contacts/ui/contact_form.h"
#include "features/finance/ui/record_payment_sheet.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kContactPanelAvatarRadius = 30;

// Gives a 10% tint of a colour for a style sheet: pure red becomes "rgba(255, 0, 0, 0.1)". The
// colour's own alpha is ignored.
QString contactPanelCss(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(0.10);
}

QWidget *contactPanelHeader(const json::object &contact, const ContactBalance &balance, const ContactsTexts &texts)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("balanceBox"));
    // QLabel is a QFrame too, so the rule is tied to the object name set above. A bare QFrame
    // selector would also tint and round the labels inside, and a renamed box would lose its
    // background.
    box->setStyleSheet(QStringLiteral("QFrame#balanceBox { background: %1; border-radius: %2px; }")
                           .arg(contactPanelCss(balance.color))
                           .arg(Radii::cardR));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    column->addWidget(new ContactAvatar(contact, kContactPanelAvatarRadius), 0, Qt::AlignHCenter);
    const auto colored = [&balance](QLabel *label) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, balance.color);
        label->setPalette(palette);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    auto *caption = colored(new QLabel(texts.balance()));
    caption->setFont(AppText::font(13, 600));
    column->addWidget(caption);
    auto *figure = colored(new QLabel(balance.text));
    figure->setObjectName(QStringLiteral("balanceText"));
    figure->setFont(AppText::font(22, 700));
    column->addWidget(figure);
    return box;
}

} // namespace

ContactPanel::ContactPanel(json::object contact, std::function<void()> onClose, std::function<void()> onChanged,
                           const QWidget *context, QWidget *parent)
    : QWidget(parent), m_contact(std::move(contact)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("contactPanel"));
    const AppLocalizations &l10n = l10nOf(context);
    const ContactsTexts texts(l10n);
    const ContactBalance balance = ContactBalance::of(l10n, m_contact);

    DetailSection details(texts.details());
    details.add(texts.type(), ContactRules::typeLabel(l10n, ContactRules::fieldText(m_contact, "type")));
    // A missing key and an explicit null both leave the row out. An empty string or a credit limit
    // of 0 is not null, so it still gets its row.
    const auto present = [this](std::string_view key) {
        const json::value *value = Json::find(m_contact, key);
        return value && !value->is_null();
    };
    if (present("phone"))
        details.add(texts.mobile(), ContactRules::fieldText(m_contact, "phone"));
    if (present("email"))
        details.add(texts.email(), ContactRules::fieldText(m_contact, "email"));
    if (present("address"))
        details.add(texts.address(), ContactRules::fieldText(m_contact, "address"));
    if (present("credit_limit"))
        details.add(texts.creditLimit(), Fmt::money(Fmt::toDouble(Json::find(m_contact, "credit_limit"))));
    if (present("notes"))
        details.add(texts.notes(), ContactRules::fieldText(m_contact, "notes"));

    QList<QWidget *> actions;
    // Keeps the button list and m_actions in step, so actions() names the buttons in the order
    // they are handed to the DetailPanel. The connection uses the panel as its receiver and ends
    // when the panel is destroyed.
    const auto addAction = [&](const QString &name, QPushButton *button, std::function<void()> run) {
        ScriptName::set(button, name);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, std::move(run));
        actions.append(button);
        m_actions << name;
    };
    const bool collects = can(context, QStringLiteral("payments.collect"));
    if (collects) {
        auto *button = new QPushButton(AppIcons::icon(AppIcons::callReceived, Qt::white), texts.collect());
        AppButtons::confirm(button);
        addAction(QStringLiteral("collect"), button, [this] { Uncaught::detach(record(true)); });
    }
    // Paying out needs both rights: a user with payments.pay_out but not payments.collect sees
    // neither payment button.
    if (collects && can(context, QStringLiteral("payments.pay_out"))) {
        auto *button = new QPushButton(AppIcons::icon(AppIcons::callMade, AppColors::text), texts.pay());
        AppButtons::secondary(button);
        addAction(QStringLiteral("pay"), button, [this] { Uncaught::detach(record(false)); });
    }
    if (can(context, QStringLiteral("contacts.statement"))) {
        // Qt takes a single "&" in a button's text as the mark of a shortcut key and hides it, so
        // "A & B" is passed as "A && B" to show as written.
        auto *button = new QPushButton(AppIcons::icon(AppIcons::receiptLong, AppColors::text),
                                       QString(texts.openProfile()).replace(QLatin1Char('&'), QStringLiteral("&&")));
        AppButtons::secondary(button);
        const qint64 id = Json::intOpt(m_contact, "id").value_or(0);
        addAction(QStringLiteral("profile"), button, [this, id] {
            Nav::push(this, Paths::fill(Paths::kContact, {{QStringLiteral("id"), QString::number(id)}}));
        });
    }
    if (can(context, QStringLiteral("contacts.update"))) {
        auto *button = new QPushButton(AppIcons::icon(AppIcons::edit, AppColors::text), texts.edit());
        AppButtons::secondary(button);
        addAction(QStringLiteral("edit"), button, [this] { Uncaught::detach(edit()); });
    }

    // The details and actions must be complete by this point, because they are handed over in this
    // one call.
    m_detail = new DetailPanel({.title = Json::text(m_contact, "name"),
                                .onClose = std::move(onClose),
                                .header = contactPanelHeader(m_contact, balance, texts),
                                .sections = {details},
                                .actions = actions});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_detail);
}

QPushButton *ContactPanel::action(const QString &name) const
{
    // Searches nested children too, as the buttons sit inside the DetailPanel. The result is null
    // when no button has the name, for example when the user lacks the right for it.
    return findChild<QPushButton *>(name);
}

// Opens the payment sheet with an amount suggested from the balance and the direction: true
// records money coming in, false money going out. A dismissed sheet reports no change.
QCoro::Task<> ContactPanel::record(bool in)
{
    // The panel can be destroyed while the sheet is up. After the wait, self has to be tested
    // before m_onChanged, since reading a member of a destroyed panel is undefined behaviour.
    QPointer<ContactPanel> self(this);
    const std::optional<double> suggested = ContactRules::suggestedAmount(ContactRules::balanceOf(m_contact), in);
    QCoro::Task<std::optional<json::object>> sheet =
        showRecordPayment(this, suggested, Json::intOpt(m_contact, "id"), in ? QStringLiteral("in") : QStringLiteral("out"));
    const std::optional<json::object> saved = co_await std::move(sheet);
    // A copy: the list answers by closing this panel, which takes the callback with it.
    if (saved && self && m_onChanged) {
        const std::function<void()> changed = m_onChanged;
        changed();
    }
}

// Follows the same path as record(), with the contact form as the sheet. The saved map is used
// just as a sign of success; the owner of the callback has to bring in the new data.
QCoro::Task<> ContactPanel::edit()
{
    QPointer<ContactPanel> self(this);
    QCoro::Task<std::optional<json::object>> sheet = showContactForm(this, m_contact);
    const std::optional<json::object> saved = co_await std::move(sheet);
    // A copy: the list answers by closing this panel, which takes the callback with it.
    if (saved && self && m_onChanged) {
        const std::function<void()> changed = m_onChanged;
        changed();
    }
}
