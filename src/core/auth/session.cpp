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
    return own && id && *own == *id;
}

} // namespace

QList<json::object> Session::listAt(std::string_view key) const
{
    QList<json::object> out;
    if (const json::array *list = Json::arrayAt(m_data, key)) {
        out.reserve(static_cast<qsizetype>(list->size()));
        for (const json::value &item : *list)
            out.append(asMap(item));
    }
    return out;
}

QString Session::token() const
{
    const json::value *value = Json::find(m_data, kToken);
    if (!value || value->is_null())
        throw MissingMember("The session has no token");
    return Json::text(*value);
}

json::object Session::user() const { return asMap(Json::find(m_data, kUser)); }
json::object Session::tenant() const { return asMap(Json::find(m_data, kTenant)); }

qint64 Session::tenantId() const
{
    const auto id = idOf(Json::find(tenant(), kId));
    if (!id)
        throw MissingMember("The session has no store id");
    return *id;
}

json::object Session::settings() const { return asMap(Json::find(tenant(), kSettings)); }
QString Session::storeName() const { return Json::text(tenant(), kName); }
QString Session::userName() const { return Json::text(user(), kName); }
bool Session::isOwner() const { return isExactlyTrue(user(), kIsOwner); }

QSet<QString> Session::permissions() const
{
    QSet<QString> out;
    if (const json::array *list = Json::arrayAt(m_data, kPermissions))
        for (const json::value &item : *list)
            if (item.is_string())
                out.insert(Json::qstr(item.get_string()));
    return out;
}

std::optional<qint64> Session::branchId() const
{
    if (const json::value *current = Json::find(m_data, kCurrentBranchId); current && !current->is_null())
        return idOf(current);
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
        if (!owner || owner->is_null() || idEquals(a, kBranchId, id))
            out.append(a);
    }
    return out;
}

std::optional<qint64> Session::defaultCashAccountId() const
{
    const auto id = branchId();
    const QList<json::object> usable = branchCashAccounts();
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
    return permissions().contains(key);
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
    return Json::flag(settings(), key, true);
}

Session Session::merge(const json::object &map) const
{
    json::object next = m_data;
    for (const auto &entry : map)
        next[entry.key()] = entry.value();
    return Session(std::move(next));
}
