#pragma once

#include "core/widgets/retranslatable.h"
#include "core/auth/auth_repository.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppField;
class AsyncButton;
class AuthScaffold;
class QPushButton;

// The two-step password reset: ask for a code for an address, then set a new password with
// it. The second step is reached only once the server accepted the code request, and is
// never left backwards: "Back" leaves the screen, and the next visit starts afresh.
class ForgotPasswordPage final : public QWidget, public Retranslatable
{
    Q_OBJECT
public:
    explicit ForgotPasswordPage(AuthRepository repository, QWidget *parent = nullptr);

    // Keeps what was typed across a language switch.
    void retranslate() override;

    AuthScaffold *scaffold() const { return m_scaffold; }
    AppField *emailField() const { return m_email; }
    AppField *codeField() const { return m_code; }
    AppField *newPasswordField() const { return m_password; }
    AsyncButton *actionButton() const { return m_action; }
    QPushButton *backLink() const { return m_back; }
    bool codeSent() const { return m_codeSent; }

    // Validates the fields of the current step and runs it; failures reach the caller.
    QCoro::Task<> submit();

Q_SIGNALS:
    // "Back", and a finished reset: both return to the sign-in screen.
    void loginRequested();

private:
    void showStep();

    AuthRepository m_repository;
    AuthScaffold *m_scaffold = nullptr;
    AppField *m_email = nullptr;
    AppField *m_code = nullptr;
    AppField *m_password = nullptr;
    AsyncButton *m_action = nullptr;
    QPushButton *m_back = nullptr;
    bool m_codeSent = false;
};
