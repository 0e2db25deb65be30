/*
 * Turns the payment-method entries in a session's store settings into rules, and checks or makes
 * keys for the methods a store adds. ruleFor does the reading and falls back to defaults for what
 * is missing, so a store that has saved nothing still gets usable rules. allMethods joins the
 * built-in keys with the stored ones, and enabledMethods filters that list through ruleFor. No
 * rule is cached, so each call reflects the session it is given.
 */
#include "core/auth/payment_rules.h"

#include "core/auth/session.h"
#include "core/utils/clock.h"
#include "core/utils/take_if_given.h"

#include <QDateTime>

#include <array>

namespace {

// allMethods returns the keys in this order, and a key listed here needs no name in
// paymentMethodsComplete.
constexpr std::array<std::string_view, 5> kBuiltins = {
    PaymentMethod::kCash, PaymentMethod::kCard, PaymentMethod::kBank,
    PaymentMethod::kInstapay, PaymentMethod::kWallet,
};

QString qs(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The stored switch: true, 1, "1", "true" are on; false, 0, "0", "false" are off; anything
// else was never really set, so the method's default applies.
std::optional<bool> storedSwitch(const json::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_bool())
        return value->get_bool();
    if (value->is_number()) {
        // Comparing as double treats 1 and 1.0 alike; a number such as 2 is neither on nor off and
        // leaves the choice to the default.
        const double d = Json::num(*value);
        if (d == 1)
            return true;
        if (d == 0)
            return false;
        return std::nullopt;
    }
    if (value->is_string()) {
        const json::string &s = value->get_string();
        if (s == "1" || s == "true")
            return true;
        if (s == "0" || s == "false")
            return false;
    }
    return std::nullopt;
}

bool defaultEnabled(const QString &method)
{
    // Bank is the one built-in that starts off; a store's own method also stays off until its
    // stored switch says on.
    if (method == qs(PaymentMethod::kBank))
        return false;
    return isBuiltinMethod(method);
}

// An account id is whatever reads as a whole number in its text form ("12" and 12 alike).
std::optional<qint64> storedAccountId(const json::value *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    bool ok = false;
    const qint64 id = Json::text(*value).trimmed().toLongLong(&ok, 10);
    // ok is false unless the whole text is a base-10 number within 64 bits, so "12a" or an empty
    // text gives no account rather than account 0.
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

bool MethodRule::asksReference() const
{
    // Any text but "none" counts as asking, so an unknown stored value asks without requiring; a
    // disabled method never asks.
    return enabled && reference != qs(kReferenceNone);
}

bool MethodRule::requiresReference() const
{
    return enabled && reference == qs(kReferenceRequired);
}

json::object MethodRule::toJson(bool custom) const
{
    json::object out;
    out[kEnabled] = enabled;
    out[kReference] = Json::jval(reference);
    out[kLabel] = Json::jval(label);
    out[kAccountId] = accountId ? json::value(*accountId) : json::value(nullptr);
    if (custom)
        out[kName] = Json::jval(name.trimmed());
    out[kIcon] = icon ? Json::jval(*icon) : json::value(nullptr);
    return out;
}

MethodRule MethodRule::copyWith(const Changes &changes) const
{
    MethodRule next = *this;
    takeIfGiven(next.enabled, changes.enabled);
    takeIfGiven(next.reference, changes.reference);
    takeIfGiven(next.label, changes.label);
    takeIfGiven(next.accountId, changes.accountId);
    takeIfGiven(next.name, changes.name);
    takeIfGiven(next.icon, changes.icon);
    return next;
}

namespace PaymentRules {

MethodRule ruleFor(const Session &session, const QString &method)
{
    // Read in place: the till asks for every method's rule on each scan.
    static const json::object none;
    const json::object *all = Json::objectAt(session.settingsMap(), kPaymentMethods);
    const json::object *stored = all ? Json::objectAt(*all, Json::jstr(method)) : nullptr;
    // entry refers to the session's own map or to the static empty one, so nothing is copied and
    // the lookups below also work for a method that was never stored.
    const json::object &entry = stored ? *stored : none;

    MethodRule rule;
    if (method == qs(PaymentMethod::kCash))
        rule.enabled = true; // a till must always be able to take cash
    else
        rule.enabled = storedSwitch(Json::find(entry, MethodRule::kEnabled)).value_or(defaultEnabled(method));
    rule.reference = Json::textOpt(entry, MethodRule::kReference).value_or(qs(MethodRule::kReferenceNone));
    rule.label = Json::textOpt(entry, MethodRule::kLabel).value_or(QString());
    rule.accountId = storedAccountId(Json::find(entry, MethodRule::kAccountId));
    rule.name = Json::textOpt(entry, MethodRule::kName).value_or(QString());
    rule.icon = Json::textOpt(entry, MethodRule::kIcon);
    return rule;
}

QStringList allMethods(const Session &session)
{
    QStringList out;
    for (std::string_view key : kBuiltins)
        out.append(qs(key));
    if (const json::object *stored = Json::objectAt(session.settingsMap(), kPaymentMethods))
        for (const auto &entry : *stored) {
            const QString key = Json::qstr(entry.key());
            // Built-ins that also have a stored entry were added above; without this test a
            // configured "cash" would be listed twice.
            if (!isBuiltinMethod(key))
                out.append(key);
        }
    return out;
}

QStringList enabledMethods(const Session &session)
{
    QStringList out;
    for (const QString &key : allMethods(session))
        if (ruleFor(session, key).enabled)
            out.append(key);
    return out;
}

} // namespace PaymentRules

bool isBuiltinMethod(const QString &method)
{
    for (std::string_view key : kBuiltins)
        if (method == qs(key))
            return true;
    return false;
}

QString newMethodKey(const QStringList &existing, const Clock &clock)
{
    qint64 stamp = clock.now().toMSecsSinceEpoch();
    auto keyOf = [](qint64 n) { return QStringLiteral("m_") + QString::number(n, 36); };
    QString key = keyOf(stamp);
    // Two methods made in the same millisecond start from the same candidate, so existing must
    // also hold keys that are not saved yet.
    while (existing.contains(key))
        key = keyOf(++stamp);
    return key;
}

bool paymentMethodsComplete(const json::object &methods)
{
    for (const auto &entry : methods) {
        if (isBuiltinMethod(Json::qstr(entry.key())))
            continue;
        // Trimming makes a name of only spaces count as missing. An empty set passes, as the loop
        // never runs.
        if (Json::text(asMap(entry.value()), MethodRule::kName).trimmed().isEmpty())
            return false;
    }
    return true;
}
