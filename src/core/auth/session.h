#pragma once

#include "core/utils/json.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

// A map member as a string-keyed map; anything else (missing, list, text) is an empty map.
json::object asMap(const json::value *value);
json::object asMap(const json::value &value);

// The signed-in session exactly as the server describes it. The map is kept whole (it is
// stored unchanged) and read through getters that default every missing member.
//
// The map never changes once made (a change is a new session, see `merge`), so copies share
// it: screens that read the session on every scan copy a pointer, not the whole store.
class Session
{
public:
    // Thrown by the two getters that have no sensible default (`token`, `tenantId`).
    class MissingMember : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    Session() = default;
    explicit Session(json::object data) : m_data(std::make_shared<const json::object>(std::move(data))) {}

    const json::object &data() const;

    QString token() const;
    json::object user() const;
    json::object tenant() const;
    qint64 tenantId() const;
    json::object settings() const;
    // The same settings read in place, for a reader on a hot path: an empty map when the store
    // has none. It lives as long as this session or a copy of it.
    const json::object &settingsMap() const;
    QString storeName() const;
    QString userName() const;
    bool isOwner() const;
    QSet<QString> permissions() const;

    std::optional<qint64> branchId() const;
    QList<json::object> branches() const;
    std::optional<json::object> branch() const;
    QList<json::object> warehouses() const;
    QList<json::object> branchWarehouses() const;
    QList<qint64> branchWarehouseIds() const;
    std::optional<qint64> defaultWarehouseId() const;
    QList<json::object> cashAccounts() const;
    QList<json::object> branchCashAccounts() const;
    std::optional<qint64> defaultCashAccountId() const;
    QList<json::object> expenseAccounts() const;

    bool can(const QString &key) const;
    bool canAny(const QStringList &keys) const;
    // A store setting as an on/off switch: only false, 0, "0" and "false" switch it off; a
    // missing setting is on.
    bool flag(std::string_view key) const;
    // A new session with every top-level member of `map` written over this one's.
    Session merge(const json::object &map) const;

    bool operator==(const Session &other) const;

    // Ids and branch numbers are JSON numbers read as integers, fractions truncated; none for
    // a number beyond the 64-bit range.
    static std::optional<qint64> idOf(const json::value *value);

    // The JSON keys of the session map.
    static constexpr std::string_view kToken = "token";
    static constexpr std::string_view kUser = "user";
    static constexpr std::string_view kTenant = "tenant";
    static constexpr std::string_view kSettings = "settings";
    static constexpr std::string_view kPermissions = "permissions";
    static constexpr std::string_view kBranches = "branches";
    static constexpr std::string_view kWarehouses = "warehouses";
    static constexpr std::string_view kCashAccounts = "cash_accounts";
    static constexpr std::string_view kExpenseAccounts = "expense_accounts";
    static constexpr std::string_view kCurrentBranchId = "current_branch_id";
    static constexpr std::string_view kNeedsOnboarding = "needs_onboarding";
    static constexpr std::string_view kId = "id";
    static constexpr std::string_view kName = "name";
    static constexpr std::string_view kBranchId = "branch_id";
    static constexpr std::string_view kDefaultBranchId = "default_branch_id";
    static constexpr std::string_view kIsOwner = "is_owner";
    static constexpr std::string_view kIsDefault = "is_default";

private:
    QList<json::object> listAt(std::string_view key) const;

    std::shared_ptr<const json::object> m_data;
};
