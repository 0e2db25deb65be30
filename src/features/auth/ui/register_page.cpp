/*
 * Builds the form for opening a store and turns what is typed into the registration request. The
 * constructor makes the input fields through one local helper, which also records them with their
 * request keys in m_fields. That list is the shared state: submit() validates over it, body()
 * reads it, field() searches it and retranslate() relabels it by position. Pressing the button
 * runs submit(), which hands the body to the session only when no field fails its rule.
 */
#include "features/auth/ui/register_page.h"

#include "core/auth/auth_repository.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/app_localizations.h"
#include "core/store/store_profile.h"
#include "core/theme/app_icons.h"
#include "core/utils/validators.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/field_row.h"
#include "core/widgets/script_name.h"
#include "features/auth/ui/auth_links.h"
#include "features/auth/ui/auth_scaffold.h"
#include "features/auth/ui/texts.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RegisterPage::RegisterPage(SessionCubit &session, QWidget *parent) : QWidget(parent), Retranslatable(this), m_session(session)
{
    setObjectName(QStringLiteral("registerPage"));
    const AuthTexts texts(l10nOf(this));
    // Wraps a rule so that Validators is built anew at each validation. Its messages thus come in
    // the language shown at that moment, not the one in force when the page was made.
    const auto check = [this](auto rule) {
        return [this, rule](const QString &text) { return rule(Validators(l10nOf(this)), text); };
    };
    // The order of the calls to make is the order of m_fields, and retranslate() relies on it to
    // match labels to fields.
    const auto make = [this](const char *key, const QString &label, AppField::Validator validator, char16_t icon,
                             std::optional<AppField::KeyboardType> keyboard = std::nullopt, bool obscure = false) {
        AppField::Params params;
        params.label = label;
        params.validator = std::move(validator);
        params.icon = icon;
        params.keyboardType = keyboard;
        params.obscure = obscure;
        auto *field = new AppField(std::move(params));
        ScriptName::set(field, QStringLiteral("register_%1").arg(QString::fromLatin1(key)));
        m_fields.append({QString::fromLatin1(key), field});
        return field;
    };

    AppField *store = make(kStoreNameKey, texts.registerStoreName(),
                           check([](const Validators &v, const QString &t) { return v.required(t); }), AppIcons::storefront);
    AppField *name = make(kNameKey, texts.registerOwnerName(),
                          check([](const Validators &v, const QString &t) { return v.required(t); }), AppIcons::person);
    AppField *phone = make(kPhoneKey, texts.registerMobile(),
                           check([](const Validators &v, const QString &t) { return v.phone(t); }), AppIcons::phone,
                           AppField::KeyboardType::phone);
    AppField *email = make(AuthRepository::kEmailKey, texts.authEmail(),
                           check([](const Validators &v, const QString &t) { return v.email(t); }), AppIcons::alternateEmail,
                           AppField::KeyboardType::email);
    AppField *password = make(AuthRepository::kPasswordKey, texts.authPassword(),
                              check([](const Validators &v, const QString &t) { return v.password(t); }), AppIcons::lock,
                              std::nullopt, true);

    AsyncButton::Params create;
    create.label = texts.registerButton();
    create.onPressed = [this] { return submit(); };
    create.icon = AppIcons::rocketLaunch;
    m_create = new AsyncButton(std::move(create));
    ScriptName::set(m_create, QStringLiteral("registerSubmit"));
    m_haveAccount = AuthLinks::line();
    m_signIn = AuthLinks::link();
    m_signIn->setObjectName(QStringLiteral("registerSignIn"));
    connect(m_signIn, &QPushButton::clicked, this, &RegisterPage::signInRequested);

    // The form and the widgets in it are made without a parent; adding them to layouts hands them
    // to the widget tree, which then deletes them.
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(store);
    layout->addWidget(new FieldRow({name, phone}));
    layout->addWidget(email);
    layout->addWidget(password);
    layout->addSpacing(4);
    layout->addWidget(m_create);
    layout->addWidget(AuthLinks::centredRow(m_haveAccount, m_signIn));

    // Title and subtitle start empty because retranslate() fills them in below.
    m_scaffold = new AuthScaffold({}, {}, form);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
    // Must stay last: it dereferences the scaffold, the button and both link widgets, so all of
    // them have to exist by now.
    retranslate();
}

// A linear search by request key; an unknown key gives nullptr, so callers have to check.
AppField *RegisterPage::field(const QString &key) const
{
    for (const auto &[name, field] : m_fields)
        if (name == key)
            return field;
    return nullptr;
}

json::object RegisterPage::body() const
{
    json::object body;
    for (const auto &[key, field] : m_fields) {
        // A password is kept exactly as typed, as sign-in and reset send it: trimming it here
        // would register a password its owner can never type again.
        const QString value = key == QString::fromLatin1(AuthRepository::kPasswordKey) ? field->text() : field->text().trimmed();
        body[Json::jstr(key)] = Json::jstr(value);
    }
    // The form has no input for the business type, so the key that StoreProfile gives for no
    // stored value is sent.
    body[StoreProfile::kBusinessType] = Json::jstr(StoreProfile::of(std::optional<QString>()).key);
    return body;
}

QCoro::Task<> RegisterPage::submit()
{
    bool valid = true;
    // validate() stands on the left of && so that it runs for each field even after one has
    // failed. With the operands swapped, the first failure would hide the errors of the fields
    // below it.
    for (const auto &entry : m_fields)
        valid = entry.second->validate() && valid;
    if (!valid)
        co_return;
    // Nothing is caught here, so an exception from the session passes to whoever awaits this task,
    // which for a press is the button.
    co_await m_session.register_(body());
}


void RegisterPage::retranslate()
{
    const AuthTexts texts(l10nOf(this));
    m_scaffold->setTitle(texts.registerTitle());
    m_scaffold->setSubtitle(texts.registerSubtitle());
    // One label per field, in the order the constructor made them. A field added there needs its
    // label at the same position here, or at(i) runs past the end of the list.
    const QStringList labels{texts.registerStoreName(), texts.registerOwnerName(), texts.registerMobile(), texts.authEmail(),
                             texts.authPassword()};
    for (int i = 0; i < m_fields.size(); ++i)
        m_fields[i].second->setLabel(labels.at(i));
    m_create->setLabel(texts.registerButton());
    m_haveAccount->setText(texts.registerHaveAccount());
    m_signIn->setText(texts.registerSignInLink());
}
