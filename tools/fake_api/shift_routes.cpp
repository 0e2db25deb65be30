/*
 * Opens, reports and closes a user's cash shift, and logs a drawer opened by hand. A shift is a
 * row in the state's tables that goes from "open" to "closed"; the handlers find it again by user
 * and status, so no shift id travels in the request. The cash it should hold is worked out from
 * the invoices on each read and stored only on closing.
 */
#include "fake_server.h"
#include "route_helpers.h"
#include "routes.h"
#include "sync_routes.h"

#include <cmath>

namespace FakeApi {

namespace {

constexpr auto kShiftRows = "shifts";
constexpr auto kShiftAuditRows = "audit";
// Asked for when opening or closing a shift; reading the current one does not check it.
constexpr auto kShiftManage = "shifts.manage";

// Rounds to two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double shiftCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// The place of the user's open shift in the table, or -1.
qsizetype openShiftOf(State &state, qint64 userId)
{
    const json::array &rows = state.rows(kShiftRows);
    // Runs from the end because new shifts are appended, so the latest is met first. The index is
    // signed so that the loop can step below 0 and stop, also on an empty table.
    for (qsizetype i = qsizetype(rows.size()) - 1; i >= 0; --i) {
        const json::object &row = rows[std::size_t(i)].as_object();
        const json::value *owner = row.if_contains("user_id");
        // The owner must be stored as an integer; a row whose "user_id" is text or a fraction
        // matches nobody.
        if (owner && owner->is_int64() && owner->as_int64() == userId && textOf(row, "status") == QLatin1String("open"))
            return i;
    }
    return -1;
}

// The cash the drawer should hold: what the shift opened with, and the cash the user took in
// sales since, less the change given back.
double shiftExpected(State &state, const json::object &shift, qint64 userId)
{
    // Opened with 100, then one sale paid with 50 in cash and 12.50 given back: 100 + 50 - 12.50 =
    // 137.50.
    double expected = numberOf(shift.if_contains("opening_amount")).value_or(0);
    const QString since = stringOf(shift, "opened_at");
    for (const json::value &value : state.rows("invoices")) {
        const json::object &invoice = value.as_object();
        // Times are compared as text, which follows the clock only while both are written in the
        // same format. A sale made at the very moment of opening counts; one without a time reads
        // as empty and is left out.
        if (textOf(invoice, "type") != QLatin1String("sale") || stringOf(invoice, "created_at") < since)
            continue;
        const json::object *user = invoice.if_contains("user") ? invoice.at("user").if_object() : nullptr;
        const json::value *id = user ? user->if_contains("id") : nullptr;
        // A sale without a user object or an integer id belongs to no drawer, so it is skipped
        // rather than credited to this user.
        if (!id || !id->is_int64() || id->as_int64() != userId)
            continue;
        // A sale may be split over several payments; only the cash parts reach the drawer, so 30
        // in cash and 20 by another method adds 30.
        if (const json::value *payments = invoice.if_contains("payments"); payments && payments->is_array())
            for (const json::value &payment : payments->as_array())
                if (payment.is_object() && textOf(payment.as_object(), "method") == QLatin1String("cash"))
                    expected += numberOf(payment.as_object().if_contains("amount")).value_or(0);
        // Taken off once per invoice, outside the payment loop, so a split payment does not
        // subtract the change twice.
        expected -= numberOf(invoice.if_contains("change")).value_or(0);
    }
    return expected;
}

Response currentShift(const Request &request, State &state)
{
    const qsizetype at = openShiftOf(state, *request.userId);
    if (at < 0)
        return Response::ok(nullptr);
    // A copy, so that "expected" goes into the answer only and the stored row stays as it was.
    json::object shift = state.rows(kShiftRows)[std::size_t(at)].as_object();
    shift["expected"] = shiftExpected(state, shift, *request.userId);
    return Response::ok(shift);
}

Response openShift(const Request &request, State &state)
{
    if (!userCan(state, request.userId, kShiftManage))
        return Response::error(403, QStringLiteral("This action is unauthorized."));
    // Keeps each user to one open shift, which lets the other handlers find it by user alone.
    if (openShiftOf(state, *request.userId) >= 0)
        return Response::error(422, QStringLiteral("A shift is already open."));
    const json::object body = request.jsonObject();
    const std::optional<double> amount = numberOf(body.if_contains("opening_amount"));
    // Zero is accepted, as a drawer may start empty; an absent, unreadable or negative amount is
    // refused.
    if (!amount || *amount < 0)
        return invalid("opening_amount", QStringLiteral("The opening amount must be a number of 0 or more."));
    const json::object *user = state.find("users", *request.userId);
    // The branch comes from the header, not the body. Without the header it is stored as null, and
    // header text that is no number becomes 0.
    const std::optional<QByteArray> branch = request.header("X-Branch-Id");
    // The closing fields are there from the start as null, so an open and a closed shift have the
    // same keys.
    json::object &row = state.append(
        kShiftRows, json::object{{"id", state.nextId(kShiftRows)},
                                 {"user_id", *request.userId},
                                 {"user", json::object{{"name", user ? user->at("name") : json::value(nullptr)}}},
                                 {"branch_id", branch ? json::value(branch->toLongLong()) : json::value(nullptr)},
                                 {"account_id", body.contains("account_id") ? body.at("account_id") : json::value(nullptr)},
                                 {"status", "open"},
                                 {"opened_at", jstr(SyncControl::serverTime(state))},
                                 {"closed_at", nullptr},
                                 {"opening_amount", shiftCents(*amount)},
                                 {"expected_amount", nullptr},
                                 {"closing_amount", nullptr}});
    return Response::ok(row, QStringLiteral("Shift opened."));
}

Response closeShift(const Request &request, State &state)
{
    if (!userCan(state, request.userId, kShiftManage))
        return Response::error(403, QStringLiteral("This action is unauthorized."));
    const qsizetype at = openShiftOf(state, *request.userId);
    if (at < 0)
        return Response::error(422, QStringLiteral("No shift is open."));
    const json::object body = request.jsonObject();
    const std::optional<double> amount = numberOf(body.if_contains("closing_amount"));
    if (!amount || *amount < 0)
        return invalid("closing_amount", QStringLiteral("The closing amount must be a number of 0 or more."));
    // The expected cash is fixed here and stored with the row, so later sales do not alter a
    // closed shift. The place found above still fits, since nothing in between adds or removes a
    // row.
    const double expected = shiftExpected(state, state.rows(kShiftRows)[std::size_t(at)].as_object(), *request.userId);
    json::object &row = state.rowAt(kShiftRows, at);
    row["status"] = "closed";
    row["closed_at"] = jstr(SyncControl::serverTime(state));
    row["expected_amount"] = expected;
    // The counted cash is kept beside the expected sum; a difference between them does not stop
    // the shift from closing.
    row["closing_amount"] = shiftCents(*amount);
    return Response::ok(row, QStringLiteral("Shift closed."));
}

// A drawer opened by hand, without a sale, goes into the audit trail.
Response drawerOpened(const Request &request, State &state)
{
    const json::object *user = state.find("users", *request.userId);
    // The user's name is copied into the entry, or null when the user has no row, so the entry can
    // be read without looking the user up.
    json::object &row = state.append(kShiftAuditRows,
                                     json::object{{"id", state.nextId(kShiftAuditRows)},
                                                  {"action", "drawer_opened"},
                                                  {"description", nullptr},
                                                  {"subject_type", "user"},
                                                  {"subject_id", *request.userId},
                                                  {"user_name", user ? user->at("name") : json::value(nullptr)},
                                                  {"created_at", jstr(SyncControl::serverTime(state))},
                                                  {"ip", "127.0.0.1"},
                                                  {"changes", nullptr}});
    return Response::ok(row);
}

} // namespace

// None of these is marked public: the handlers dereference the request's user id without checking
// it, so they need a signed-in user.
void installShiftRoutes(Server &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/shifts/current"), currentShift);
    server.route(QStringLiteral("POST"), QStringLiteral("/shifts/open"), openShift);
    server.route(QStringLiteral("POST"), QStringLiteral("/shifts/close"), closeShift);
    server.route(QStringLiteral("POST"), QStringLiteral("/audit/drawer"), drawerOpened);
}

} // namespace FakeApi
