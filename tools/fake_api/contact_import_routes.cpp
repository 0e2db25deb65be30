/*
 * Answers a bulk import of contacts in one request. The body names one type for the whole list,
 * and a wrong type or a missing list refuses the request before the store is touched. After that
 * each row stands alone: it is refused under its place, merged into a live contact, or appended as
 * a new one. Rows are written as they are read, so a later row sees what earlier rows left.
 */
#include "fake_server.h"
#include "route_helpers.h"
#include "routes.h"
#include "sync_routes.h"

#include <array>
#include <optional>

// The contacts' spreadsheet import: rows of one contact type, each created, or updating the
// contact of that type with the same phone, with per-row refusals by their 1-based place.
namespace FakeApi {

namespace {

constexpr auto kContactImport = "/contacts/import";
constexpr std::string_view kContactsTable = "contacts";
constexpr std::array<std::string_view, 5> kContactImportTexts{"phone", "email", "address", "tax_number", "notes"};

bool contactImportLive(const json::object &row)
{
    const json::value *deleted = row.if_contains("deleted_at");
    return !deleted || deleted->is_null();
}

// The place of the live contact of `type` with this phone, if any.
std::optional<std::size_t> contactWithPhone(const State &state, const QString &type, const QString &phone)
{
    // Without a phone nothing can match, so such a row creates a new contact on every import.
    if (phone.isEmpty())
        return std::nullopt;
    const json::array &rows = state.rows(kContactsTable);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json::object *row = rows[i].if_object();
        if (row && contactImportLive(*row) && textOf(*row, "type") == type && textOf(*row, "phone") == phone)
            return i;
    }
    return std::nullopt;
}

Response importContacts(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    const QString type = textOf(body, "type");
    if (type != QLatin1String("customer") && type != QLatin1String("supplier"))
        return invalid("type", QStringLiteral("The type must be customer or supplier."));
    const json::value *rows = body.if_contains("rows");
    if (!rows || !rows->is_array())
        return invalid("rows", QStringLiteral("The rows must be a list."));

    const QString now = SyncControl::serverTime(state);
    qint64 created = 0;
    qint64 updated = 0;
    json::object errors;
    qint64 position = 0;
    for (const json::value &value : rows->get_array()) {
        // Counted before the checks, so refused rows keep their place: when the second of three
        // rows has no name, its error sits under "2".
        ++position;
        // An element that is not an object becomes an empty one and is refused below for its
        // missing name.
        const json::object item = value.is_object() ? value.get_object() : json::object();
        const QString name = textOf(item, "name").trimmed();
        if (name.isEmpty()) {
            errors[std::to_string(position)] = "The name is required.";
            continue;
        }
        const json::value *balanceValue = item.if_contains("opening_balance");
        const std::optional<double> balance = typedNumberOf(balanceValue);
        if (balanceValue && !balance) {
            errors[std::to_string(position)] = "The previous balance must be a number.";
            continue;
        }
        const QString phone = textOf(item, "phone").trimmed();
        // Two rows with the same new phone give one contact: the first creates it, the second
        // finds and updates it.
        const std::optional<std::size_t> match = contactWithPhone(state, type, phone);
        json::object row = match ? state.rows(kContactsTable)[*match].get_object()
                                 : json::object{{"id", state.nextId(kContactsTable)}, {"type", jstr(type)},
                                                {"balance", 0}, {"credit_limit", 0}, {"created_at", jstr(now)}};
        row["name"] = jstr(name);
        // Blank cells are skipped, so an import can fill or replace a text but not clear it.
        for (const std::string_view key : kContactImportTexts)
            if (const QString text = textOf(item, key).trimmed(); !text.isEmpty())
                row[jkey(key)] = jstr(text);
        // On a match the number is still checked above, but the stored balance stays.
        if (balance && !match)
            row["balance"] = *balance;
        row["updated_at"] = jstr(now);
        if (match) {
            state.rowAt(kContactsTable, *match) = std::move(row);
            ++updated;
        } else {
            state.append(kContactsTable, std::move(row));
            ++created;
        }
    }
    // The answer is ok even when rows were refused; `errors` is present only then.
    json::object summary{{"created", created}, {"updated", updated}};
    if (!errors.empty())
        summary["errors"] = std::move(errors);
    return Response::ok(std::move(summary));
}

} // namespace

void installContactImportRoutes(Server &server)
{
    server.route(QStringLiteral("POST"), QLatin1String(kContactImport), importContacts);
}

} // namespace FakeApi
