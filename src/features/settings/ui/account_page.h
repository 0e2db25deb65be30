/*
 * Declares a page that holds plain pointers to its widgets, which Qt's parent chain deletes, and
 * keeps its actions private, to be started by its own buttons.
 */
#pragma once

#include "core/widgets/retranslatable.h"
#include <QCoroTask>
#include <QWidget>

class AppField;
class AsyncButton;
class AuthRepository;
class QLabel;
class QPushButton;
class SessionCubit;

// The signed-in user's own page: the interface language, a new password, the quick-switch
// PIN and signing out.
class AccountPage final : public QWidget, public Retranslatable
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    AccountPage(AuthRepository repository, SessionCubit &session, QWidget *parent = nullptr);

    // Keeps what was typed across a language switch.
    void retranslate() override;
    ~AccountPage() override;

    // The accessors hand out widgets the page still owns; they are valid only as long as the page
    // is.
    AppField *currentPasswordField() const { return m_current; }
    AppField *newPasswordField() const { return m_new; }
    AppField *pinField() const { return m_pin; }
    AsyncButton *passwordButton() const { return m_savePassword; }
    AsyncButton *pinButton() const { return m_savePin; }
    QPushButton *signOutButton() const { return m_signOut; }

private:
    QCoro::Task<> savePassword();
    QCoro::Task<> savePin();
    void signOut();

    // Held by pointer so that the forward declaration above is enough for this header.
    std::unique_ptr<AuthRepository> m_repository;
    // Not owned; signOut() uses it at any time in the page's life.
    SessionCubit &m_session;
    QLabel *m_languageTitle;
    QLabel *m_passwordTitle;
    QLabel *m_pinTitle;
    AppField *m_current;
    AppField *m_new;
    AppField *m_pin;
    AsyncButton *m_savePassword;
    AsyncButton *m_savePin;
    QPushButton *m_signOut;
};
