#include "features/auth/ui/login_page.h"

#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/validators.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/script_name.h"
#include "features/auth/ui/auth_links.h"
#include "features/auth/ui/auth_scaffold.h"
#include "features/auth/ui/texts.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A refused sign-in (a wrong password, an unknown address) is this screen's own failure: told
// as the sign-in button tells it, with the failure's line and its toast, not logged as one
// that nothing caught.
QCoro::Task<> submitFromKeyboard(QPointer<LoginPage> page)
{
    std::exception_ptr failure;
    try {
        co_await page->submit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && page)
        showError(page, failure);
}

} // namespace

LoginPage::LoginPage(SessionCubit &session, QWidget *parent) : QWidget(parent), Retranslatable(this), m_session(session)
{
    setObjectName(QStringLiteral("loginPage"));
    const auto validators = [this] { return Validators(l10nOf(this)); };

    const AuthTexts texts(l10nOf(this));
    AppField::Params email;
    email.label = texts.authEmail();
    email.validator = [validators](const QString &text) { return validators().email(text); };
    email.icon = AppIcons::alternateEmail;
    email.keyboardType = AppField::KeyboardType::email;
    m_email = new AppField(std::move(email));
    ScriptName::set(m_email, QStringLiteral("loginEmail"));
    AppField::Params password;
    password.label = texts.authPassword();
    password.validator = [validators](const QString &text) { return validators().required(text); };
    password.obscure = true;
    password.icon = AppIcons::lock;
    password.suffix = AppField::Suffix{AppIcons::visibility, [this] { togglePassword(); }, {}};
    // Enter signs in without the button's spinner.
    password.onSubmitted = [this](const QString &) { Uncaught::detach(submitFromKeyboard(this)); };
    m_password = new AppField(std::move(password));
    ScriptName::set(m_password, QStringLiteral("loginPassword"));
    // One autofill group: the platform's password managers see a sign-in pair.
    m_email->lineEdit()->setInputMethodHints(m_email->lineEdit()->inputMethodHints() | Qt::ImhEmailCharactersOnly);
    m_password->lineEdit()->setInputMethodHints(m_password->lineEdit()->inputMethodHints() | Qt::ImhSensitiveData |
                                                Qt::ImhNoPredictiveText);

    m_forgot = AuthLinks::link();
    m_forgot->setObjectName(QStringLiteral("loginForgot"));
    connect(m_forgot, &QPushButton::clicked, this, &LoginPage::forgotRequested);
    AsyncButton::Params signIn;
    signIn.onPressed = [this] { return submit(); };
    signIn.icon = AppIcons::login;
    m_signIn = new AsyncButton(std::move(signIn));
    ScriptName::set(m_signIn, QStringLiteral("loginSubmit"));
    m_noAccount = AuthLinks::line();
    m_register = AuthLinks::link();
    ScriptName::set(m_register, QStringLiteral("loginRegister"));
    connect(m_register, &QPushButton::clicked, this, &LoginPage::registerRequested);

    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_email);
    layout->addWidget(m_password);
    layout->addWidget(m_forgot, 0, Qt::AlignTrailing);
    layout->addWidget(m_signIn);
    layout->addWidget(AuthLinks::centredRow(m_noAccount, m_register));

    m_scaffold = new AuthScaffold({}, {}, form);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
    retranslate();
}

QCoro::Task<> LoginPage::submit()
{
    // Every field shows its error at once, not only the first invalid one.
    const bool emailValid = m_email->validate();
    const bool passwordValid = m_password->validate();
    if (!emailValid || !passwordValid)
        co_return;
    // A password is a secret as typed: a blank at either end belongs to it.
    co_await m_session.login(m_email->text().trimmed(), m_password->text());
}


void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_expiryChecked) {
        m_expiryChecked = true;
        // After the first frame, so that the toast lands on a window that shows the screen.
        QTimer::singleShot(0, this, &LoginPage::showExpiryOnce);
    }
}

void LoginPage::showExpiryOnce()
{
    const auto *guest = std::get_if<SessionGuest>(&m_session.state());
    if (guest && guest->reason == QString::fromLatin1(SessionCubit::kExpiredReason))
        toast(this, AuthTexts(l10nOf(this)).loginSessionExpired(), {}, true);
}

void LoginPage::togglePassword()
{
    m_passwordHidden = !m_passwordHidden;
    m_password->lineEdit()->setEchoMode(m_passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
    retranslate();
}

void LoginPage::retranslate()
{
    const AuthTexts texts(l10nOf(this));
    m_scaffold->setTitle(texts.loginTitle());
    m_scaffold->setSubtitle(texts.loginSubtitle());
    m_email->setLabel(texts.authEmail());
    m_password->setLabel(texts.authPassword());
    m_forgot->setText(texts.loginForgot());
    m_signIn->setLabel(texts.loginButton());
    m_noAccount->setText(texts.loginNoAccount());
    m_register->setText(texts.loginRegisterLink());
    const QList<QAction *> actions = m_password->lineEdit()->actions();
    if (!actions.isEmpty()) {
        // An open eye while the text is hidden (press to show), crossed out while shown.
        QAction *eye = actions.last();
        eye->setIcon(AppIcons::icon(m_passwordHidden ? AppIcons::visibility : AppIcons::visibilityOff, AppColors::slate));
        eye->setToolTip(m_passwordHidden ? texts.authShowPassword() : texts.authHidePassword());
    }
}
