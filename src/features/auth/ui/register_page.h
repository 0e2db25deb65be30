#pragma once

#include "core/widgets/retranslatable.h"
#include "core/utils/json.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <QCoroTask>

class AppField;
class AsyncButton;
class AuthScaffold;
class QLabel;
class QPushButton;
class SessionCubit;

// Opens a new store and signs its owner in. Like the sign-in screen it never navigates after
// success: the new session needs onboarding, and the redirect takes the owner there.
class RegisterPage final : public QWidget, public Retranslatable
{
    Q_OBJECT
public:
    static constexpr const char *kStoreNameKey = "store_name";
    static constexpr const char *kNameKey = "name";
    static constexpr const char *kPhoneKey = "phone";

    explicit RegisterPage(SessionCubit &session, QWidget *parent = nullptr);

    // Keeps what was typed across a language switch.
    void retranslate() override;

    AuthScaffold *scaffold() const { return m_scaffold; }
    // The fields under their request keys, in the order the body lists them.
    const QList<QPair<QString, AppField *>> &fields() const { return m_fields; }
    AppField *field(const QString &key) const;
    AsyncButton *createButton() const { return m_create; }
    QPushButton *signInLink() const { return m_signIn; }

    // The registration body of what is typed now.
    json::object body() const;
    // Validates the form and, when it is valid, registers; failures reach the caller.
    QCoro::Task<> submit();

Q_SIGNALS:
    void signInRequested();

private:
    SessionCubit &m_session;
    AuthScaffold *m_scaffold = nullptr;
    QList<QPair<QString, AppField *>> m_fields;
    AsyncButton *m_create = nullptr;
    QLabel *m_haveAccount = nullptr;
    QPushButton *m_signIn = nullptr;
};
