/*
 * Runs a reset in two steps behind one button, with m_codeSent as the only record of the step.
 * submit() validates the fields in use, awaits the server, and on success either moves to the
 * second step or emits loginRequested. showStep() and retranslate() both read the flag, so they
 * have to be called after it changes. A failed request throws out of submit() before the flag or
 * the signal is touched, which leaves the step and the typed text as they were.
 */
#include "features/auth/ui/forgot_password_page.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_icons.h"
#include "core/utils/validators.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "features/auth/ui/auth_links.h"
#include "features/auth/ui/auth_scaffold.h"
#include "features/auth/ui/texts.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ForgotPasswordPage::ForgotPasswordPage(AuthRepository repository, QWidget *parent)
    : QWidget(parent), Retranslatable(this), m_repository(std::move(repository))
{
    setObjectName(QStringLiteral("forgotPasswordPage"));
    const AuthTexts texts(l10nOf(this));
    AppField::Params email;
    email.label = texts.authEmail();
    // The localizations are looked up on every validation, so an error appears in the language of
    // that moment, not the one the page was built in.
    email.validator = [this](const QString &t) { return Validators(l10nOf(this)).email(t); };
    email.icon = AppIcons::alternateEmail;
    email.keyboardType = AppField::KeyboardType::email;
    m_email = new AppField(std::move(email));
    m_email->setObjectName(QStringLiteral("resetEmail"));
    AppField::Params code;
    code.label = texts.resetCode();
    code.validator = [this](const QString &t) { return Validators(l10nOf(this)).required(t); };
    code.number = true;
    code.decimal = false;
    code.icon = AppIcons::pin;
    code.keyboardType = AppField::KeyboardType::number;
    m_code = new AppField(std::move(code));
    m_code->setObjectName(QStringLiteral("resetCode"));
    AppField::Params password;
    password.label = texts.resetNewPassword();
    password.validator = [this](const QString &t) { return Validators(l10nOf(this)).password(t); };
    password.obscure = true;
    password.icon = AppIcons::lockReset;
    m_password = new AppField(std::move(password));
    m_password->setObjectName(QStringLiteral("resetNewPassword"));
    AsyncButton::Params action;
    action.label = texts.resetSendCode();
    // The button receives the task itself, so an exception from submit() travels to it with the
    // task.
    action.onPressed = [this] { return submit(); };
    m_action = new AsyncButton(std::move(action));
    m_action->setObjectName(QStringLiteral("resetSubmit"));
    m_back = AuthLinks::link();
    m_back->setObjectName(QStringLiteral("resetBack"));
    connect(m_back, &QPushButton::clicked, this, &ForgotPasswordPage::loginRequested);

    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_email);
    layout->addWidget(m_code);
    layout->addWidget(m_password);
    layout->addSpacing(4);
    layout->addWidget(m_action);
    layout->addWidget(m_back, 0, Qt::AlignHCenter);

    // The title and subtitle start empty; the retranslate() at the end of the constructor supplies
    // them.
    m_scaffold = new AuthScaffold({}, {}, form);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
    showStep();
    retranslate();
}

QCoro::Task<> ForgotPasswordPage::submit()
{
    bool valid = m_email->validate();
    if (m_codeSent) {
        // validate() stands on the left so that it runs even when `valid` is already false. With a
        // bad address and an empty code both fields show their errors; the other way round, &&
        // would skip the code field.
        valid = m_code->validate() && valid;
        valid = m_password->validate() && valid;
    }
    if (!valid)
        co_return;
    // The page may go while a request runs; the call keeps its own client.
    std::optional<AuthRepository> repository(m_repository);

    // Guards against the page being deleted during an await. After each co_await the code goes
    // through `self`, since `this` may no longer exist.
    QPointer<ForgotPasswordPage> self(this);
    // Read before the first await, so the request uses the address as it stood at the press,
    // without outer blanks.
    const QString email = m_email->text().trimmed();
    if (!m_codeSent) {
        const std::optional<QString> message = co_await repository->forgotPassword(email);
        // An answer for a screen the user already left changes nothing.
        if (!self || !self->isVisible())
            co_return;
        toast(self, message.value_or(QString()));
        // Set before the two calls below because both read it: showStep() reveals the code and
        // password fields, retranslate() changes the button's label.
        self->m_codeSent = true;
        self->showStep();
        self->retranslate();
        co_return;
    }
    // The new password goes exactly as typed, as sign-in will send it.
    const std::optional<QString> message =
        co_await repository->resetPassword(email, m_code->text().trimmed(), m_password->text());
    if (!self || !self->isVisible())
        co_return;
    toast(self, message.value_or(QString()));
    // Reached only when resetPassword() returned without throwing; a refused code therefore leaves
    // the user on the second step, free to correct it.
    Q_EMIT self->loginRequested();
}

void ForgotPasswordPage::showStep()
{
    // Locked in the second step, so the reset is sent for the same address the code was requested
    // for.
    m_email->setEnabled(!m_codeSent);
    m_code->setVisible(m_codeSent);
    m_password->setVisible(m_codeSent);
}


void ForgotPasswordPage::retranslate()
{
    const AuthTexts texts(l10nOf(this));
    m_scaffold->setTitle(texts.resetTitle());
    m_scaffold->setSubtitle(texts.resetSubtitle());
    m_email->setLabel(texts.authEmail());
    m_code->setLabel(texts.resetCode());
    m_password->setLabel(texts.resetNewPassword());
    // The button names the current step's action: sending the code first, the reset itself
    // afterwards.
    m_action->setLabel(m_codeSent ? texts.resetTitle() : texts.resetSendCode());
    m_back->setText(texts.resetBack());
}
