#pragma once

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Clock;
class Session;

// The method keys the system knows by itself, in their display order. Stores add their own
// methods under keys made by `newMethodKey`.
namespace PaymentMethod {
inline constexpr std::string_view kCash = "cash";
inline constexpr std::string_view kCard = "card";
inline constexpr std::string_view kBank = "bank";
inline constexpr std::string_view kInstapay = "instapay";
inline constexpr std::string_view kWallet = "wallet";
} // namespace PaymentMethod

// How a store wants one payment method handled at the till.
struct MethodRule
{
    bool enabled = false;
    // "none", "optional" or "required"; kept as stored so an editor can write it back unchanged.
    QString reference = QStringLiteral("none");
    // The reference field's label; empty means the method's default label.
    QString label{};
    // The cash account that receives the money; none lets the till choose.
    std::optional<qint64> accountId{};
    QString name{};
    std::optional<QString> icon{};

    bool asksReference() const;
    bool requiresReference() const;

    // The stored form; "name" is written (trimmed) only for a store's own methods.
    json::object toJson(bool custom = false) const;

    // Members to replace in `copyWith`; an empty member keeps the current value. The account is
    // doubly optional so that it can be cleared: `.accountId = MethodRule::noAccount()`.
    struct Changes
    {
        std::optional<bool> enabled{};
        std::optional<QString> reference{};
        std::optional<QString> label{};
        std::optional<std::optional<qint64>> accountId{};
        std::optional<QString> name{};
        std::optional<QString> icon{};
    };
    MethodRule copyWith(const Changes &changes) const;
    static std::optional<std::optional<qint64>> noAccount() { return std::optional<qint64>(); }

    bool operator==(const MethodRule &) const = default;

    static constexpr std::string_view kEnabled = "enabled";
    static constexpr std::string_view kReference = "reference";
    static constexpr std::string_view kLabel = "label";
    static constexpr std::string_view kAccountId = "account_id";
    static constexpr std::string_view kName = "name";
    static constexpr std::string_view kIcon = "icon";

    static constexpr std::string_view kReferenceNone = "none";
    static constexpr std::string_view kReferenceOptional = "optional";
    static constexpr std::string_view kReferenceRequired = "required";
};

// The store's payment-method rules as the session's store settings hold them.
namespace PaymentRules {

inline constexpr std::string_view kPaymentMethods = "payment_methods";

MethodRule ruleFor(const Session &session, const QString &method);
// The built-in methods in their order, then the store's own in the order they were stored.
QStringList allMethods(const Session &session);
QStringList enabledMethods(const Session &session);

} // namespace PaymentRules

bool isBuiltinMethod(const QString &method);

// A key for a new store-defined method: "m_" and the clock's wall time in milliseconds since
// the epoch, base 36, moved on by one millisecond at a time until it is not among the
// existing keys.
QString newMethodKey(const QStringList &existing, const Clock &clock);

// True when every store-defined method in the edited set has a name; the built-in methods are
// named by the system.
bool paymentMethodsComplete(const json::object &methods);
