#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class SessionCubit;

// Shows its child only to a signed-in user holding any of `permissions`, and follows the
// session as it changes (sign-out, cashier switch). In every other case it takes no room at
// all; an empty list never shows the child, whoever is signed in.
class Can final : public QWidget
{
    Q_OBJECT
public:
    Can(QStringList permissions, QWidget *child, QWidget *parent = nullptr);

    const QStringList &permissions() const { return m_permissions; }
    QWidget *child() const { return m_child; }
    // Whether the present session may see the child.
    bool allows() const { return m_allowed; }

private:
    void refresh();

    QStringList m_permissions;
    QWidget *m_child;
    QPointer<SessionCubit> m_session;
    bool m_allowed = false;
    bool m_shown = false;
};
