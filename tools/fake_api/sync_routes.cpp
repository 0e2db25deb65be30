/*
 * Plays the server end of offline sync: push takes a batch of client operations and gives a
 * verdict on each, pull hands out the rows of a table page by page. An operation passes a shape
 * check, a search for its uuid among those accepted and the scripted rejections; invoices,
 * expenses and attendance punches then go to their own modules, and what gets through is added to
 * the accepted table. The SyncControl functions write a control record in the state that push and
 * pull read as they run, so a script has to be set before the request it is meant to affect.
 */
#include "sync_routes.h"
#include "finance_routes.h"
#include "hr_routes.h"

#include "fake_server.h"
#include "invoice_routes.h"
#include "route_helpers.h"
#include "routes.h"

#include <QDateTime>

#include <algorithm>

namespace FakeApi {

namespace {

// The whole protocol a real service speaks, as the client sends and expects it.
constexpr auto kPushPath = "/sync/push";
constexpr auto kPullPath = "/sync/pull";
constexpr std::string_view kOperationsKey = "operations";
constexpr std::string_view kUuidKey = "uuid";
constexpr std::string_view kEntityKey = "entity";
constexpr std::string_view kPayloadKey = "payload";
constexpr std::string_view kStatusKey = "status";
constexpr std::string_view kMessageKey = "message";
constexpr std::string_view kReceivedAtKey = "received_at";
constexpr std::string_view kServerTimeKey = "server_time";
constexpr std::string_view kRowsKey = "rows";
constexpr std::string_view kLastPageKey = "last_page";
constexpr std::string_view kUpdatedAtKey = "updated_at";
constexpr std::string_view kDeletedAtKey = "deleted_at";
constexpr std::string_view kCreatedAtKey = "created_at";
constexpr auto kEntityParam = "entity";
constexpr auto kSinceParam = "since";
constexpr auto kSyncPageParam = "page";
constexpr auto kAccepted = "ok";
constexpr auto kInvalid = "invalid";
constexpr std::string_view kInvoiceEntity = "invoice";
constexpr std::string_view kItemsKey = "items";
// A push of 50 is handled; one of 51 is refused whole, with none of its operations looked at.
constexpr qsizetype kMaxOperations = 50;

// The script and counters of the service, kept in the state.
constexpr std::string_view kControlRecord = "sync_control";
constexpr std::string_view kAcceptedTable = "sync_operations";
constexpr std::string_view kPageSizeKey = "page_size";
constexpr std::string_view kFixedTimeKey = "server_time";
constexpr std::string_view kRejectionsKey = "rejections";
constexpr std::string_view kPushCountKey = "pushes";
constexpr std::string_view kFailPushKey = "fail_push";
constexpr std::string_view kSyncAtKey = "at";
constexpr qint64 kDefaultPageSize = 100;

// The tables a pull serves, in the client's pull order.
constexpr std::array<std::string_view, 10> kEntities{"categories", "brands",   "units",    "branches",  "warehouses",
                                                     "accounts",   "products", "contacts", "employees", "stock"};

// The writable record, for counting pushes and changing the script; code that just reads goes
// through scriptOf.
json::object &control(State &state)
{
    return state.record(kControlRecord);
}

const json::object &scriptOf(const State &state)
{
    return state.recordOf(kControlRecord);
}

// Falls back for a missing member and also for one that is not a JSON number, such as the text
// "5". A fraction is cut off, so 2.9 gives 2.
qint64 integerOr(const json::object &object, std::string_view key, qint64 fallback)
{
    const json::value *value = object.if_contains(key);
    return value && value->is_number() ? static_cast<qint64>(value->to_number<double>()) : fallback;
}

// The seed keeps the money accounts under the session's name for them.
std::string_view tableFor(const State &state, std::string_view entity)
{
    if (entity == "accounts" && !state.data().contains("accounts"))
        return "cash_accounts";
    return entity;
}

// When a row last changed: the latest of its time stamps; empty for seeded rows that never did.
QString changedAt(const json::object &row)
{
    QString latest;
    // The stamps are compared as text, which follows time order as long as they share one ISO
    // format. Counting the deletion stamp lets a deleted row reach clients through a later pull.
    for (std::string_view key : {kCreatedAtKey, kUpdatedAtKey, kDeletedAtKey})
        latest = std::max(latest, stringOf(row.if_contains(key)));
    return latest;
}

// Rows by the time they last changed (empty for seeded rows that never did), so a pull since
// a bookmark reads only what changed after it.
const Index kByChange{"changed_at", [](const json::object &row, std::vector<std::string> &keys) {
                          // An empty key sorts before any bookmark, so rows without stamps come in
                          // a full pull but not in one since a given time.
                          keys.push_back(changedAt(row).toStdString());
                      }};
const Index kSyncByUuid = Index::field(kUuidKey);

// Knows accepted operations only. Refused ones are not stored, so a client may send them again
// under the same uuid and have them judged anew.
bool isAccepted(const State &state, const QString &uuid)
{
    const json::array &done = state.rows(kAcceptedTable);
    for (const std::size_t place : state.lookup(kAcceptedTable, kSyncByUuid, uuid.toStdString()))
        if (done[place].is_object() && stringOf(done[place].get_object().if_contains(kUuidKey)) == uuid)
            return true;
    return false;
}

json::object result(const json::value &uuid, const json::value &status, const json::value &message)
{
    json::object item;
    item[kUuidKey] = uuid;
    item[kStatusKey] = status;
    item[kMessageKey] = message;
    return item;
}

// Gives one result per operation, in the order sent. A refused operation does not stop those after
// it, and the answer as a whole is still ok; errors for the whole push come from the checks at the
// top and from a planned failure.
Response push(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    const json::value *operations = body.if_contains(kOperationsKey);
    if (!operations || !operations->is_array())
        return Response::error(422, QStringLiteral("The operations must be a list."));
    if (qsizetype(operations->get_array().size()) > kMaxOperations)
        return Response::error(422, QStringLiteral("At most %1 operations per push.").arg(kMaxOperations));

    // Counted after the two checks above, so a malformed or oversized push does not use up the one
    // that failPush is waiting for.
    json::object &script = control(state);
    const qint64 count = integerOr(script, kPushCountKey, 0) + 1;
    script[kPushCountKey] = count;
    if (const json::value *fail = script.if_contains(kFailPushKey); fail && fail->is_object()) {
        // A copy, because the erase below destroys the original while its status and message are
        // still needed.
        const json::object failure = fail->get_object();
        if (integerOr(failure, kSyncAtKey, 0) == count) {
            // Removed so that it strikes once. No operation has been applied yet, so the client
            // can send the same push again and have it handled in full.
            script.erase(kFailPushKey);
            return Response::error(int(integerOr(failure, kStatusKey, 500)), stringOf(failure.if_contains(kMessageKey)));
        }
    }

    json::array results;
    for (const json::value &entry : operations->get_array()) {
        const json::object *operation = entry.if_object();
        // An entry that is no object, or has no uuid, is answered with a null uuid; the client can
        // then match it by position alone.
        const json::value uuidValue = operation && operation->contains(kUuidKey) ? operation->at(kUuidKey) : nullptr;
        const QString uuid = stringOf(&uuidValue);
        const json::value *entity = operation ? operation->if_contains(kEntityKey) : nullptr;
        const json::value *payload = operation ? operation->if_contains(kPayloadKey) : nullptr;
        if (uuid.isEmpty() || !entity || !entity->is_string() || entity->get_string().empty() || !payload
            || !payload->is_object()) {
            results.push_back(result(uuidValue, kInvalid, json::string("The operation needs a uuid, an entity and a payload.")));
            continue;
        }
        // Idempotent by uuid: a client that lost our answer sends the same operation again.
        if (isAccepted(state, uuid)) {
            results.push_back(result(uuidValue, kAccepted, nullptr));
            continue;
        }
        // Looked up after the check for accepted uuids, so a rejection scripted for an operation
        // already accepted has no effect.
        const json::value *rejection = scriptOf(state).if_contains(kRejectionsKey);
        if (rejection && rejection->is_object()) {
            if (const json::value *verdict = rejection->get_object().if_contains(jstr(uuid)); verdict && verdict->is_object()) {
                const json::object &v = verdict->get_object();
                // Both members have to be there, since at() throws on a missing key; reject writes
                // them together. The operation is not stored, so once unreject is called the same
                // uuid can be accepted.
                results.push_back(result(uuidValue, v.at(kStatusKey), v.at(kMessageKey)));
                continue;
            }
        }
        // A sale made offline becomes an invoice like one posted online, and one already posted
        // under its uuid is not recorded again. A payload without items is no invoice body: the
        // protocol's own tests push placeholders, which stay plain operations.
        if (entity->get_string() == kInvoiceEntity && payload->get_object().contains(kItemsKey)) {
            const InvoiceControl::Outcome outcome =
                InvoiceControl::record(state, payload->get_object(), request.userId, QStringLiteral("sync"));
            // Leaving here skips the accepted table, so a corrected sale may come back under the
            // same uuid.
            if (!outcome.invoice) {
                results.push_back(result(uuidValue, kInvalid, jstr(outcome.refusal)));
                continue;
            }
        }
        // An expense kept offline is applied like one posted, and only once by its uuid. As with
        // invoices, a payload that names no expense type is a protocol test's placeholder.
        if (entity->get_string() == "expense" && payload->get_object().contains("expense_account_id")) {
            const FinanceControl::Outcome outcome =
                FinanceControl::recordExpense(state, payload->get_object(), request.userId);
            if (!outcome.expense) {
                results.push_back(result(uuidValue, kInvalid, jstr(outcome.refusal)));
                continue;
            }
        }
        // A kiosk punch kept offline is recorded at the instant it was scanned. A payload that
        // names no employee is a protocol test's placeholder.
        if (entity->get_string() == "attendance" && payload->get_object().contains("employee_id")) {
            const json::object &punch = payload->get_object();
            QDateTime at = QDateTime::fromString(stringOf(punch.if_contains("at")), Qt::ISODate);
            const std::optional<double> employee = numberOf(punch.if_contains("employee_id"));
            // A time that does not parse, or an employee that is no number, gets a refusal built
            // here without calling punch. The status in the outcome is not passed on: the client
            // sees invalid and the message.
            const AttendanceControl::Outcome outcome =
                at.isValid() && employee ? AttendanceControl::punch(state, qint64(*employee), at)
                                         : AttendanceControl::Outcome{std::nullopt, 422, QStringLiteral("The punch needs a time."), {}};
            if (!outcome.record) {
                results.push_back(result(uuidValue, kInvalid, jstr(outcome.refusal)));
                continue;
            }
        }
        // Operations of other entities arrive here having changed no other table; they are
        // accepted and kept just as they came.
        json::object row;
        row[kUuidKey] = uuidValue;
        row[kEntityKey] = *entity;
        row[kPayloadKey] = *payload;
        row[kReceivedAtKey] = jstr(SyncControl::serverTime(state));
        // Stored only once the invoice, expense or punch has been taken, so a refusal is not
        // remembered as accepted. It is added before the next entry is read, so a second entry
        // with this uuid in the same push is recognised as a repeat.
        state.append(kAcceptedTable, std::move(row));
        results.push_back(result(uuidValue, kAccepted, nullptr));
    }
    return Response::ok(std::move(results));
}

Response pull(const Request &request, State &state)
{
    const QString entity = request.queryValue(QLatin1String(kEntityParam)).value_or(QString());
    const std::string entityName = entity.toStdString();
    // Checked against the list before any table is read, so a name outside it, such as
    // sync_operations, is answered with an error and not with rows.
    if (std::find(kEntities.begin(), kEntities.end(), entityName) == kEntities.end())
        return Response::error(422, QStringLiteral("Unknown entity."));
    bool pageOk = true;
    const QString pageText = request.queryValue(QLatin1String(kSyncPageParam)).value_or(QStringLiteral("1"));
    const qint64 page = pageText.toLongLong(&pageOk);
    // A missing page means 1, while 0, a negative number or text that is not a number is refused.
    if (!pageOk || page < 1)
        return Response::error(422, QStringLiteral("The page must be a whole number from 1."));
    const QString since = request.queryValue(QLatin1String(kSinceParam)).value_or(QString());
    // Taken before the rows are read, so the bookmark the client gets is not later than the data.
    // Taken afterwards, it could skip a change made in between.
    const QString now = SyncControl::serverTime(state);

    // Rows changed at the very instant of the last pull come again: replaying a row is
    // harmless, missing one is not. Either way they come in table order.
    const std::string_view table = tableFor(state, entityName);
    const json::array &all = state.rows(table);
    // The name holds the entity and the bookmark but not the page, so the pages of one pull share
    // a selection.
    const State::Selection changed =
        state.selection(QStringLiteral("pull %1 %2").arg(entity, since), {table}, [&] {
            // Without a bookmark the pull is a full one and takes every object row, including
            // those without stamps.
            if (!since.isEmpty())
                return state.lookupFrom(table, kByChange, since.toStdString());
            std::vector<std::size_t> places;
            places.reserve(all.size());
            for (std::size_t place = 0; place < all.size(); ++place)
                if (all[place].is_object())
                    places.push_back(place);
            return places;
        });

    // At least 1, because the page count below divides by it.
    const qint64 pageSize = std::max<qint64>(1, integerOr(scriptOf(state), kPageSizeKey, kDefaultPageSize));
    const qint64 total = qint64(changed->size());
    // Rounds up: 250 rows at 100 a page give 349 / 100, so 3 pages. An empty result gives 0 pages,
    // not 1.
    const qint64 lastPage = (total + pageSize - 1) / pageSize;
    json::array rows;
    // A page past the end gives an empty list and no error. The test also keeps a huge page number
    // out of the multiplications below. Page 3 of 250 rows at 100 a page runs from 200 to 249, as
    // the end is cut to the total.
    if (page - 1 < lastPage) {
        for (qint64 i = (page - 1) * pageSize; i < std::min(total, page * pageSize); ++i)
            rows.push_back(all[(*changed)[std::size_t(i)]]);
    }

    json::object data;
    data[kRowsKey] = std::move(rows);
    data[kLastPageKey] = lastPage;
    json::object envelope;
    envelope["ok"] = true;
    envelope[kServerTimeKey] = jstr(now);
    envelope["data"] = std::move(data);
    return Response::json(envelope);
}

} // namespace

void installSyncRoutes(Server &server)
{
    server.route(QStringLiteral("POST"), QLatin1String(kPushPath), push);
    server.route(QStringLiteral("GET"), QLatin1String(kPullPath), pull);
}

namespace SyncControl {

// Returns the live table, in the order the operations were accepted, so a push made later shows up
// through the same reference.
const json::array &accepted(State &state)
{
    return state.rows(kAcceptedTable);
}

// The verdict stays in force until unreject removes it, and a second call for the same uuid
// replaces it. The status text is sent to the client exactly as given here.
void reject(State &state, const QString &uuid, const QString &status, const QString &message)
{
    json::value &rejections = control(state)[kRejectionsKey];
    if (!rejections.is_object())
        rejections = json::object();
    rejections.get_object()[jstr(uuid)] = json::object{{kStatusKey, jstr(status)}, {kMessageKey, jstr(message)}};
}

// Does nothing when no rejection was scripted for the uuid.
void unreject(State &state, const QString &uuid)
{
    if (json::value *rejections = control(state).if_contains(kRejectionsKey); rejections && rejections->is_object())
        rejections->get_object().erase(jstr(uuid));
}

// Counted from now: after 3 pushes, an nth of 1 stores 4, and the next push fails. An nth of 0 or
// less names a push already past and does not fire. There is room for one planned failure, so a
// second call replaces the first.
void failPush(State &state, int nth, int status, const QString &message)
{
    json::object &script = control(state);
    script[kFailPushKey] = json::object{{kSyncAtKey, integerOr(script, kPushCountKey, 0) + nth},
                                        {kStatusKey, status},
                                        {kMessageKey, jstr(message)}};
}

// A value below 1 is stored as given, but pull treats it as 1.
void setPageSize(State &state, qint64 rows)
{
    control(state)[kPageSizeKey] = rows;
}

// The time is kept as text and sent out unchanged, so it should have the format of the row stamps
// it is compared with. An empty text brings back the real clock.
void setServerTime(State &state, const QString &time)
{
    control(state)[kFixedTimeKey] = jstr(time);
}

QString serverTime(State &state)
{
    const QString fixed = stringOf(scriptOf(state).if_contains(kFixedTimeKey));
    if (!fixed.isEmpty())
        return fixed;
    // UTC with milliseconds, so that stamps made here sort correctly when compared as text.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace SyncControl

} // namespace FakeApi
