/*
 * Reads the signed-in session's JSON map through getters that mostly tolerate missing or mistyped
 * members, and builds changed sessions by copying that map. mapAt and listAt do much of the
 * lookup, and idOf is the single reading of ids, so they compare the same way throughout. branchId
 * drives the branch-specific getters: the current branch, its warehouses, its cash accounts and
 * their defaults. The shared map is not written after construction, which is what lets settingsMap
 * return a reference into it.
 */
#include "core/auth/session.h"

#include <cmath>
#include <cstdint>
#include <limits>

json::object asMap(const json::value *value)
{
    if (value && value->is_object())
        return value->get_object();
    return {};
}

json::object asMap(const json::value &value)
{
    return asMap(&value);
}

std::optional<qint64> Session::idOf(const json::value *value)
{
    if (!value)
        return std::nullopt;
    // Whole numbers are taken as sent: through a double the large ones would come back rounded.
    if (value->is_int64())
        return value->get_int64();
    if (value->is_uint64()) {
        // A value above 2^63 - 1 has no equal in qint64, and the cast would turn it into a
        // different, negative id.
        if (value->get_uint64() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(value->get_uint64());
    }
    const std::optional<double> number = Json::numOpt(value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // An id beyond the 64-bit range names nothing this device can hold: unreadable, not
    // squeezed into some other id.
    constexpr double kBeyond = 9223372036854775808.0; // 2^63
    const double whole = std::trunc(*number);
    // The upper test is >= because 2^63 itself does not fit, while -2^63 does; casting a double
    // outside the range is undefined behaviour. Within it, 12.9 gives 12.
    if (whole < -kBeyond || whole >= kBeyond)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

namespace {

bool isExactlyTrue(const json::object &object, std::string_view key)
{
    const json::value *value = Json::find(object, key);
    return value && value->is_bool() && value->get_bool();
}

bool idEquals(const json::object &object, std::string_view key, std::optional<qint64> id)
{
    const auto own = Session::idOf(Json::find(object, key));
    // Two unreadable ids are not equal: without the first two tests, an entry lacking an id could
    // match a session that has no branch.
    return own && id && *own == *id;
}

// The member map without copying it; null when the member is missing or not a map.
const json::object *mapAt(const json::object &object, std::string_view key)
{
    const json::value *value = Json::find(object, key);
    return value && value->is_object() ? &value->get_object() : nullptr;
}

} // namespace

const json::object &Session::data() const
{
    static const json::object empty;
    return m_data ? *m_data : empty;
}

bool Session::operator==(const Session &other) const
{
    // Copies share one pointer, so the deep comparison runs only for maps made separately. Going
    // through data() makes a default-constructed session equal to one built from an empty map.
    return m_data == other.m_data || data() == other.data();
}

QList<json::object> Session::listAt(std::string_view key) const
{
    QList<json::object> out;
    if (const json::array *list = Json::arrayAt(data(), key)) {
        out.reserve(static_cast<qsizetype>(list->size()));
        // An item that isn't a map becomes an empty map, not a gap, so the result is as long as
        // the stored list.
        for (const json::value &item : *list)
            out.append(asMap(item));
    }
    return out;
}

QString Session::token() const
{
    const json::value *value = Json::find(data(), kToken);
    // SessionCubit::activate calls this before writing to the store, so the throw keeps a session
    // without a token from being saved.
    if (!value || value->is_null())
        throw MissingMember("The session has no token");
    return Json::text(*value);
}

json::object Session::user() const { return asMap(Json::find(data(), kUser)); }
json::object Session::tenant() const { return asMap(Json::find(data(), kTenant)); }

qint64 Session::tenantId() const
{
    const auto id = idOf(Json::find(tenant(), kId));
    if (!id)
        throw MissingMember("The session has no store id");
    return *id;
}

json::object Session::settings() const
{
    return settingsMap();
}

const json::object &Session::settingsMap() const
{
    static const json::object none;
    const json::object *tenant = mapAt(data(), kTenant);
    const json::object *settings = tenant ? mapAt(*tenant, kSettings) : nullptr;
    return settings ? *settings : none;
}

QString Session::storeName() const
{
    const json::object *tenant = mapAt(data(), kTenant);
    return tenant ? Json::text(*tenant, kName) : QString();
}

QString Session::userName() const
{
    const json::object *user = mapAt(data(), kUser);
    return user ? Json::text(*user, kName) : QString();
}
bool Session::isOwner() const
{
    const json::object *user = mapAt(data(), kUser);
    return user && isExactlyTrue(*user, kIsOwner);
}

QSet<QString> Session::permissions() const
{
    QSet<QString> out;
    if (const json::array *list = Json::arrayAt(data(), kPermissions))
        for (const json::value &item : *list)
            if (item.is_string())
                out.insert(Json::qstr(item.get_string()));
    return out;
}

std::optional<qint64> Session::branchId() const
{
    // A current branch that is set but unreadable gives none; the user's default is used only when
    // the current one is missing or null.
    if (const json::value *current = Json::find(data(), kCurrentBranchId); current && !current->is_null())
        return idOf(current);
    // fallback points into u, so this copy must live until idOf has read it.
    const json::object u = user();
    if (const json::value *fallback = Json::find(u, kDefaultBranchId); fallback && !fallback->is_null())
        return idOf(fallback);
    return std::nullopt;
}

QList<json::object> Session::branches() const { return listAt(kBranches); }

std::optional<json::object> Session::branch() const
{
    const QList<json::object> all = branches();
    const auto id = branchId();
    for (const json::object &b : all)
        if (idEquals(b, kId, id))
            return b;
    // With no matching id the first branch is returned, so its id can differ from branchId().
    if (!all.isEmpty())
        return all.first();
    return std::nullopt;
}

QList<json::object> Session::warehouses() const { return listAt(kWarehouses); }

QList<json::object> Session::branchWarehouses() const
{
    const auto id = branchId();
    QList<json::object> out;
    for (const json::object &w : warehouses())
        if (idEquals(w, kBranchId, id))
            out.append(w);
    return out;
}

QList<qint64> Session::branchWarehouseIds() const
{
    QList<qint64> out;
    for (const json::object &w : branchWarehouses())
        if (const auto id = idOf(Json::find(w, kId)))
            out.append(*id);
    return out;
}

std::optional<qint64> Session::defaultWarehouseId() const
{
    const QList<json::object> mine = branchWarehouses();
    for (const json::object &w : mine)
        if (isExactlyTrue(w, kIsDefault))
            return idOf(Json::find(w, kId));
    if (!mine.isEmpty())
        return idOf(Json::find(mine.first(), kId));
    return std::nullopt;
}

QList<json::object> Session::cashAccounts() const { return listAt(kCashAccounts); }

QList<json::object> Session::branchCashAccounts() const
{
    const auto id = branchId();
    QList<json::object> out;
    for (const json::object &a : cashAccounts()) {
        const json::value *owner = Json::find(a, kBranchId);
        // An account with no branch is usable from every branch, and also when the session has
        // none.
        if (!owner || owner->is_null() || idEquals(a, kBranchId, id))
            out.append(a);
    }
    return out;
}

std::optional<qint64> Session::defaultCashAccountId() const
{
    const auto id = branchId();
    const QList<json::object> usable = branchCashAccounts();
    // The branch's own account comes before shared ones whatever the list order: for branch 3,
    // with account 7 shared and then account 9 owned by branch 3, the answer is 9; without 9 it is
    // 7.
    for (const json::object &a : usable)
        if (idEquals(a, kBranchId, id))
            return idOf(Json::find(a, kId));
    if (!usable.isEmpty())
        return idOf(Json::find(usable.first(), kId));
    return std::nullopt;
}

QList<json::object> Session::expenseAccounts() const { return listAt(kExpenseAccounts); }

bool Session::can(const QString &key) const
{
    // Asked on every scan by the till's buttons: a look through the list, not a set built
    // for one question.
    if (const json::array *list = Json::arrayAt(data(), kPermissions)) {
        const QByteArray wanted = key.toUtf8();
        // The view borrows the bytes of wanted, so the QByteArray must stay a named local for the
        // whole loop.
        const json::string_view name(wanted.constData(), static_cast<std::size_t>(wanted.size()));
        for (const json::value &item : *list)
            if (item.is_string() && item.get_string() == name)
                return true;
    }
    return false;
}

bool Session::canAny(const QStringList &keys) const
{
    if (keys.isEmpty())
        return false;
    const QSet<QString> held = permissions();
    for (const QString &key : keys)
        if (held.contains(key))
            return true;
    return false;
}

bool Session::flag(std::string_view key) const
{
    return Json::flag(settingsMap(), key, true);
}

Session Session::merge(const json::object &map) const
{
    json::object next = data();
    // Only the top level merges: a "tenant" in map replaces the whole old tenant, settings
    // included. Members absent from map stay, which keeps the token when a refresh reply carries
    // none.
    for (const auto &entry : map)
        next[entry.key()] = entry.value();
    return Session(std::move(next));
}
