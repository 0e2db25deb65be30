#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>

class DetailPanel;
class QPushButton;

// The side panel of the contacts list for the chosen contact: where the account stands, the
// details, and what the user may do with it. Changes (an edit, a payment) are reported.
class ContactPanel final : public QWidget
{
    Q_OBJECT
public:
    // `context` gives the language and the rights while the panel is not yet in the tree.
    ContactPanel(json::object contact, std::function<void()> onClose, std::function<void()> onChanged,
                 const QWidget *context, QWidget *parent = nullptr);

    const json::object &contact() const { return m_contact; }
    DetailPanel *detail() const { return m_detail; }
    // Object names of the actions shown, in order ("collect", "pay", "profile", "edit").
    QStringList actions() const { return m_actions; }
    QPushButton *action(const QString &name) const;

    QCoro::Task<> record(bool in);
    QCoro::Task<> edit();

private:
    json::object m_contact;
    std::function<void()> m_onChanged;
    DetailPanel *m_detail = nullptr;
    QStringList m_actions;
};
