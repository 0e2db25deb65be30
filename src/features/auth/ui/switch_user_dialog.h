#pragma once

#include "core/utils/json.h"
#include "core/widgets/async_button.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class OverlayRoute;
class QAbstractButton;
class QLineEdit;
class QPushButton;
class SessionCubit;

// The one way to hand the till to another cashier: loads who may take over on this device,
// lets them pick their name and type their PIN, and switches the session. Completes when the
// dialog has closed, or at once when the list could not be loaded (an error toast then tells
// why). The redirect and the shell follow the new session by themselves.
QCoro::Task<void> showSwitchUserDialog(QWidget *context);

// The dialog's content. The choice and the PIN live only while it is open.
class SwitchDialog final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kPinLength = 6;
    static constexpr int kPinTextPx = 24;
    static constexpr int kPinFieldHeight = 52;
    static constexpr const char *kIdKey = "id";
    static constexpr const char *kNameKey = "name";

    // `route` is the dialog it sits in, closed after a successful switch.
    SwitchDialog(QList<json::object> users, SessionCubit &session, OverlayRoute *route, QWidget *parent = nullptr);

    std::optional<qint64> chosenUserId() const { return m_chosen; }
    QLineEdit *pinField() const { return m_pin; }
    AsyncButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    QList<QAbstractButton *> chips() const { return m_chips; }
    bool busy() const;

    // A user's chip label: the "name" as text, whatever its JSON type.
    static QString nameOf(const json::object &user);

private:
    void choose(qint64 id);
    void updateConfirm();
    QCoro::Task<> confirm();

    QList<json::object> m_users;
    SessionCubit &m_session;
    OverlayRoute *m_route;
    std::optional<qint64> m_chosen;
    QList<QAbstractButton *> m_chips;
    QLineEdit *m_pin;
    QPushButton *m_cancel;
    AsyncButton *m_confirm;
};
