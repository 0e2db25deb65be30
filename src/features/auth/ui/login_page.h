#pragma once

#include "core/widgets/retranslatable.h"

#include <QWidget>

#include <QCoroTask>

class AppField;
class AsyncButton;
class AuthScaffold;
class QPushButton;
class SessionCubit;

// The sign-in screen. It never navigates after a successful sign-in: the session changes
// and the router's redirect moves the user on.
class LoginPage final : public QWidget, public Retranslatable
{
    Q_OBJECT
public:
    explicit LoginPage(SessionCubit &session, QWidget *parent = nullptr);

    // Keeps what was typed across a language switch.
    void retranslate() override;

    AuthScaffold *scaffold() const { return m_scaffold; }
    AppField *emailField() const { return m_email; }
    AppField *passwordField() const { return m_password; }
    AsyncButton *signInButton() const { return m_signIn; }
    QPushButton *forgotLink() const { return m_forgot; }
    QPushButton *registerLink() const { return m_register; }
    bool passwordHidden() const { return m_passwordHidden; }

    // Validates the form and, when it is valid, signs in; failures reach the caller.
    QCoro::Task<> submit();

Q_SIGNALS:
    void forgotRequested();
    void registerRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void togglePassword();
    void showExpiryOnce();

    SessionCubit &m_session;
    AuthScaffold *m_scaffold = nullptr;
    AppField *m_email = nullptr;
    AppField *m_password = nullptr;
    AsyncButton *m_signIn = nullptr;
    QPushButton *m_forgot = nullptr;
    QPushButton *m_register = nullptr;
    class QLabel *m_noAccount = nullptr;
    bool m_passwordHidden = true;
    bool m_expiryChecked = false;
};
