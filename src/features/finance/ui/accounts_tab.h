#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <exception>
#include <optional>

class ApiClient;
class OnShown;
class QVBoxLayout;

// The cash boxes with their balances, or the whole chart of accounts with its types and one
// level of indentation. It loads when made, when it comes back into sight and after any write
// to the server, or when pulled down past its top; a reload keeps the old rows on screen until
// the answer arrives.
class AccountsTab final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kChildIndent = 36;
    static constexpr int kRowIndent = 16;

    AccountsTab(ApiClient &client, bool cashOnly, QWidget *parent = nullptr);

    QCoro::Task<> load();

    bool cashOnly() const { return m_cashOnly; }
    const std::optional<QList<json::object>> &accounts() const { return m_accounts; }
    bool failed() const { return bool(m_failure); }
    OnShown *onShown() const { return m_onShown; }
    // The indentation of one account's row.
    int indentOf(const json::object &account) const;

private:
    void render();
    QCoro::Task<> addAccount();

    ApiClient &m_client;
    bool m_cashOnly;
    std::optional<QList<json::object>> m_accounts;
    std::exception_ptr m_failure;
    QWidget *m_holder;
    QVBoxLayout *m_holderLayout;
    QWidget *m_content = nullptr;
    OnShown *m_onShown;
};
