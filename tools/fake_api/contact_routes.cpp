/*
 * Serves contacts from the store's tables and works out their balances afresh for each answer.
 * contactMovements turns invoices and payments into dated debits and credits per contact;
 * contactBalance adds them to the stored balance, and the list, profile and statement all build on
 * that one set of lines. The handlers that write check the request first, change the stored row,
 * then answer with a copy that carries the worked-out balance. That figure must not be written
 * back to the store, or the same movements would count twice.
 */
#include "fake_server.h"
#include "messages.h"
#include "route_helpers.h"
#include "routes.h"
#include "sync_routes.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

// Customers and suppliers: the list with its filters, the form's create and update (with the
// duplicate-phone question), photos served as a file host would serve them, and the profile
// and account statement worked out from the store's invoices and payments. A contact's stored
// `balance` is what was brought forward when it was created or imported; every invoice and
// payment since moves it.
namespace FakeApi {

namespace {

constexpr std::string_view kContactTable = "contacts";
constexpr std::string_view kContactPhotos = "contact_photos";
constexpr auto kDuplicatePhone = "duplicate_phone";
// `credit_limit` is listed with the texts so that it is emptied like them when left out, but
// applyContactBody stores it as a number.
constexpr std::array<std::string_view, 6> kContactFormTexts{"phone", "email", "address", "tax_number", "credit_limit", "notes"};
// Balances nearer to zero than this count as settled, so such a contact is neither debtor nor
// creditor.
constexpr double kContactSlack = 0.000001;

bool contactLive(const json::object &row)
{
    const json::value *deleted = row.if_contains("deleted_at");
    return !deleted || deleted->is_null();
}

// A missing or non-numeric field counts as 0, so sums over incomplete rows still work.
double contactNumber(const json::object &row, std::string_view key)
{
    return numberOf(row.if_contains(key)).value_or(0);
}

// One line of a contact's account: a debit raises what the contact owes the shop.
struct Movement
{
    // Kept as the store's text and compared as text, which gives time order as long as dates are
    // written year first in one format.
    QString date;
    QString description;
    double debit = 0;
    double credit = 0;
    QString referenceType;
    // The id of the invoice or payment that `referenceType` names. A payment made on an invoice
    // points to the invoice.
    std::optional<qint64> referenceId;
};

// A type other than the three tested reads as a sales invoice. No wording here may begin with
// "Payment", because contactProfile tells payments from invoices by that prefix.
QString invoiceWord(const QString &type)
{
    if (type == QLatin1String("purchase"))
        return QStringLiteral("Purchase invoice");
    if (type == QLatin1String("sale_return"))
        return QStringLiteral("Sales return");
    if (type == QLatin1String("purchase_return"))
        return QStringLiteral("Purchase return");
    return QStringLiteral("Sales invoice");
}

// Sales and purchase returns put the contact in the shop's debt: money comes in on them.
bool invoiceOwedByContact(const QString &type)
{
    return type == QLatin1String("sale") || type == QLatin1String("purchase_return");
}

// None when the field is missing or not a number, so callers can skip rows that belong to no
// contact.
std::optional<qint64> contactIdOf(const json::object &row)
{
    const std::optional<double> id = numberOf(row.if_contains("contact_id"));
    return id ? std::optional<qint64>(qint64(*id)) : std::nullopt;
}

// Every movement of the store, by contact, oldest first.
QHash<qint64, QList<Movement>> contactMovements(const State &state)
{
    // A positive debit minus credit means the contact owes more. A sale of 100 with 30 paid on it
    // gives a debit of 100 and a credit of 30, which leaves 70 owed; a purchase with the same
    // figures gives the mirror image, -70. Two sources feed the lines: invoices with the payments
    // nested in them, then the separate payments table.
    QHash<qint64, QList<Movement>> out;
    for (const json::value &value : state.rows("invoices")) {
        const json::object *invoice = value.if_object();
        // Skipping a cancelled invoice here also drops the payments nested in it.
        if (!invoice || stringOf(*invoice, "status") == QLatin1String("cancelled"))
            continue;
        const std::optional<qint64> contact = contactIdOf(*invoice);
        if (!contact)
            continue;
        const QString type = stringOf(*invoice, "type");
        const QString number = textOf(*invoice, "number");
        const qint64 id = qint64(contactNumber(*invoice, "id"));
        const bool owed = invoiceOwedByContact(type);
        const double total = contactNumber(*invoice, "total");
        const QString issued = textOf(*invoice, "issued_at");
        // The total goes to one side and the other side stays 0; the payments below use the
        // opposite side, so a fully paid invoice nets to nothing.
        out[*contact].append({issued, invoiceWord(type) + QLatin1Char(' ') + number, owed ? total : 0, owed ? 0 : total,
                              QStringLiteral("invoice"), id});
        if (const json::value *payments = invoice->if_contains("payments"); payments && payments->is_array())
            for (const json::value &entry : payments->get_array()) {
                const json::object *payment = entry.if_object();
                if (!payment)
                    continue;
                const double amount = contactNumber(*payment, "amount");
                const QString paidAt = textOf(*payment, "paid_at");
                // A payment with no date of its own takes the invoice's date, which keeps it next
                // to the invoice instead of sorting to the front as an empty text.
                out[*contact].append({paidAt.isEmpty() ? issued : paidAt, QStringLiteral("Payment on ") + number,
                                      owed ? 0 : amount, owed ? amount : 0, QStringLiteral("invoice"), id});
            }
    }
    for (const json::value &value : state.rows("payments")) {
        const json::object *payment = value.if_object();
        // A payment against an invoice is already among the invoice's own payments.
        if (!payment || numberOf(payment->if_contains("invoice_id")))
            continue;
        const std::optional<qint64> contact = contactIdOf(*payment);
        if (!contact)
            continue;
        // Money coming in lowers what the contact owes, so it is a credit; a direction other than
        // "in" is treated as paid out.
        const bool in = stringOf(*payment, "direction") == QLatin1String("in");
        const double amount = contactNumber(*payment, "amount");
        QString description = in ? QStringLiteral("Payment received") : QStringLiteral("Payment paid out");
        if (const QString note = textOf(*payment, "note"); !note.isEmpty())
            description += QStringLiteral(" - ") + note;
        out[*contact].append({textOf(*payment, "paid_at"), description, in ? 0 : amount, in ? amount : 0,
                              QStringLiteral("payment"), qint64(contactNumber(*payment, "id"))});
    }
    // The sort must be stable: lines with equal dates stay in the order they were added, so an
    // invoice comes before a payment that shares its date. contactStatement relies on the rising
    // order to stop early.
    for (QList<Movement> &lines : out)
        std::stable_sort(lines.begin(), lines.end(), [](const Movement &a, const Movement &b) { return a.date < b.date; });
    return out;
}

// A contact with no movements gets an empty list and keeps its stored balance. Rounding to cents
// happens once, at the end, so fractions left by the additions do not show: 50 brought forward, a
// debit of 100 and a credit of 30.25 give 119.75.
double contactBalance(const json::object &contact, const QHash<qint64, QList<Movement>> &movements)
{
    double balance = contactNumber(contact, "balance");
    for (const Movement &line : movements.value(qint64(contactNumber(contact, "id"))))
        balance += line.debit - line.credit;
    return std::round(balance * 100) / 100;
}

// Takes the contact by value, so replacing `balance` changes the answer only and the store keeps
// the brought-forward amount.
json::object withBalance(json::object contact, const QHash<qint64, QList<Movement>> &movements)
{
    contact["balance"] = contactBalance(contact, movements);
    return contact;
}

// A contact stored as "both" passes the customer filter and the supplier filter alike; an empty
// filter lets every contact through.
bool contactOfType(const json::object &row, const QString &type)
{
    if (type.isEmpty())
        return true;
    const QString own = stringOf(row, "type");
    return own == type || own == QLatin1String("both");
}

// One field containing the text is enough, in any letter case. An empty search matches every
// contact.
bool contactMatches(const json::object &row, const QString &search)
{
    if (search.isEmpty())
        return true;
    for (const std::string_view key : {std::string_view("name"), std::string_view("phone"), std::string_view("email"),
                                       std::string_view("address")})
        if (textOf(row, key).contains(search, Qt::CaseInsensitive))
            return true;
    return false;
}

// Works in two steps: the places of the rows that pass the filters are selected and sorted, then
// one page of them is turned into contacts with balances. Deleted contacts are left out.
Response listContacts(const Request &request, State &state)
{
    const QString type = request.queryValue(QStringLiteral("type")).value_or(QString());
    const QString search = request.queryValue(QStringLiteral("search")).value_or(QString()).trimmed();
    const QString sort = request.queryValue(QStringLiteral("sort")).value_or(QString());
    const bool descending = request.queryValue(QStringLiteral("dir")) == QLatin1String("desc");
    const QString side = request.queryValue(QStringLiteral("balance")).value_or(QString());
    // The sort name is later used as a field name for the text comparison, so only these three are
    // let through. Empty means store order.
    if (!sort.isEmpty() && sort != QLatin1String("name") && sort != QLatin1String("balance")
        && sort != QLatin1String("created_at"))
        return invalid("sort", QStringLiteral("The list cannot be sorted by %1.").arg(sort));
    const qint64 page = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toLongLong();
    const qint64 perPage = request.queryValue(QStringLiteral("per_page")).value_or(QStringLiteral("10")).toLongLong();
    // Text that is not a whole number converts to 0, so this also refuses "abc".
    if (page < 1 || perPage < 1)
        return invalid("page", QStringLiteral("The page and page size must be whole numbers from 1."));

    const QHash<qint64, QList<Movement>> movements = contactMovements(state);
    const json::array &rows = state.rows(kContactTable);
    // The key holds each parameter the selection reads, and the tables named with it are the ones
    // its result depends on. A new filter has to be added to the key too, or two different lists
    // would share one. The page and its size stay out because the places cover the whole filtered
    // list.
    const QString key = QStringLiteral("contacts|%1|%2|%3|%4|%5").arg(type, search, sort, descending ? "d" : "a", side);
    const State::Selection kept = state.selection(key, {kContactTable, "invoices", "payments"}, [&] {
        std::vector<std::size_t> places;
        // Indexed by the row's place in the table, not by its position in `places`, so the sort
        // below can look balances up directly. Rows that are filtered out keep 0 and are not read
        // again.
        std::vector<double> balances(rows.size(), 0);
        for (std::size_t place = 0; place < rows.size(); ++place) {
            const json::object *row = rows[place].if_object();
            if (!row || !contactLive(*row) || !contactOfType(*row, type) || !contactMatches(*row, search))
                continue;
            balances[place] = contactBalance(*row, movements);
            // Only "debtors" and "creditors" narrow the list; another value for `balance` leaves
            // it as it is.
            if (side == QLatin1String("debtors") && !(balances[place] > kContactSlack))
                continue;
            if (side == QLatin1String("creditors") && !(balances[place] < -kContactSlack))
                continue;
            places.push_back(place);
        }
        if (!sort.isEmpty())
            std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
                // Only places of object rows were collected above, so get_object holds for both.
                const json::object &x = rows[a].get_object();
                const json::object &y = rows[b].get_object();
                bool less = false;
                if (sort == QLatin1String("balance"))
                    less = descending ? balances[a] > balances[b] : balances[a] < balances[b];
                else {
                    const int order = textOf(x, sort.toStdString()).localeAwareCompare(textOf(y, sort.toStdString()));
                    // Descending swaps the comparison instead of reversing the result, so contacts
                    // that compare equal stay in store order in both directions.
                    less = descending ? order > 0 : order < 0;
                }
                return less;
            });
        return places;
    });
    // The callback's index counts within the selection; `kept` translates it to a place in the
    // table.
    return Response::paged(qint64(kept->size()), page, perPage,
                           [&](std::size_t i) { return json::value(withBalance(rows[(*kept)[i]].get_object(), movements)); });
}

// Looks across contacts of all types. `except` is the id of the contact being edited, which would
// otherwise be reported as a duplicate of itself; a new contact passes none.
std::optional<std::size_t> contactWithSamePhone(const State &state, const QString &phone, std::optional<qint64> except)
{
    if (phone.isEmpty())
        return std::nullopt;
    const json::array &rows = state.rows(kContactTable);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json::object *row = rows[i].if_object();
        if (row && contactLive(*row) && textOf(*row, "phone") == phone
            && (!except || qint64(contactNumber(*row, "id")) != *except))
            return i;
    }
    return std::nullopt;
}

// The form's checks and the fields it sets; a refusal, or none with `row` filled in.
std::optional<Response> applyContactBody(const Request &request, const State &state, json::object &row,
                                         std::optional<qint64> id)
{
    // All refusals come before the first write to `row`, in a fixed order: name, type, numbers,
    // then the phone question. `opening_balance` is only checked here; createContact stores it,
    // and an update leaves the stored one alone.
    const json::object body = request.jsonObject();
    const QString name = textOf(body, "name").trimmed();
    if (name.isEmpty())
        return invalid("name", QStringLiteral("The name field is required."));
    const QString type = textOf(body, "type");
    if (type != QLatin1String("customer") && type != QLatin1String("supplier") && type != QLatin1String("both"))
        return invalid("type", QStringLiteral("The %1 field is required.").arg(QStringLiteral("type")));
    // Missing and null are both accepted; only a value that is present and cannot be read as a
    // number is refused.
    for (const std::string_view key : {std::string_view("credit_limit"), std::string_view("opening_balance")})
        if (const json::value *value = body.if_contains(key); value && !value->is_null() && !numberOf(value))
            return invalid(key, QStringLiteral("The %1 field is required.").arg(QString::fromLatin1(key.data(), qsizetype(key.size()))));
    const QString phone = textOf(body, "phone").trimmed();
    const json::value *confirmed = body.if_contains("confirm_duplicate");
    // The first attempt is refused with a code the client can recognise. Sending the same form
    // again with `confirm_duplicate` as the JSON value true lets it pass; the text "true" does not
    // count.
    if (contactWithSamePhone(state, phone, id) && !(confirmed && confirmed->is_bool() && confirmed->get_bool()))
        return Response::error(422, QStringLiteral("Another contact already has the mobile number %1.").arg(phone),
                               json::object{{"code", kDuplicatePhone}});
    row["name"] = jstr(name);
    row["type"] = jstr(type);
    // The form sends what it shows: a field left out is one the user emptied.
    for (const std::string_view key : kContactFormTexts) {
        const QString text = textOf(body, key).trimmed();
        // An emptied limit becomes 0, while the other fields become null.
        if (key == "credit_limit")
            row[jkey(key)] = text.isEmpty() ? 0.0 : numberOf(body.if_contains(key)).value_or(0);
        else
            row[jkey(key)] = text.isEmpty() ? json::value(nullptr) : json::value(jstr(text));
    }
    return std::nullopt;
}

Response createContact(const Request &request, State &state)
{
    // `photo_url` starts as null so the field is present before a photo is uploaded. The row is
    // still local here, and a refusal leaves the contacts table without it.
    json::object row{{"id", state.nextId(kContactTable)}, {"photo_url", nullptr}};
    if (std::optional<Response> refused = applyContactBody(request, state, row, std::nullopt))
        return *refused;
    const double opening = numberOf(request.jsonObject().if_contains("opening_balance")).value_or(0);
    // The amount is stored twice: `opening_balance` records what was entered, and `balance` is the
    // base that contactBalance adds movements to.
    row["opening_balance"] = opening;
    row["balance"] = opening;
    const QString now = SyncControl::serverTime(state);
    row["created_at"] = jstr(now);
    row["updated_at"] = jstr(now);
    const json::object saved = state.append(kContactTable, std::move(row));
    return Response::ok(withBalance(saved, contactMovements(state)), QStringLiteral("Saved."));
}

// Null for a missing id, an unknown contact and a deleted one, which callers answer alike with
// 404. Once it returns a row, the request is known to have an id that findById can resolve, so
// callers dereference both without checking again. The pointer leads into the store itself.
json::object *liveContact(const Request &request, State &state)
{
    const std::optional<qint64> id = request.idParam();
    json::object *row = id ? state.findById(kContactTable, *id) : nullptr;
    return row && contactLive(*row) ? row : nullptr;
}

Response updateContact(const Request &request, State &state)
{
    const json::object *found = liveContact(request, state);
    if (!found)
        return Response::error(404, QStringLiteral("Not found."));
    // The form is applied to a copy, so a refusal leaves the stored contact as it was. Fields the
    // form does not set, such as `id`, `balance` and `created_at`, carry over from the copy.
    json::object row = *found;
    if (std::optional<Response> refused = applyContactBody(request, state, row, *request.idParam()))
        return *refused;
    row["updated_at"] = jstr(SyncControl::serverTime(state));
    json::object &stored = *state.findById(kContactTable, *request.idParam());
    stored = row;
    return Response::ok(withBalance(stored, contactMovements(state)), QStringLiteral("Saved."));
}

// The picture goes to its own table under the contact's id, as base64 text because the store holds
// JSON; the contact row only gets the address. One photo is kept per contact, so a new upload
// replaces the last.
Response uploadContactPhoto(const Request &request, State &state)
{
    if (!liveContact(request, state))
        return Response::error(404, QStringLiteral("Not found."));
    const FormPart *photo = request.part(QStringLiteral("photo"));
    if (!photo || !photo->fileName || photo->data.isEmpty())
        return invalid("photo", QStringLiteral("The %1 field is required.").arg(QStringLiteral("photo")));
    const qint64 id = *request.idParam();
    const json::string data(photo->data.toBase64().toStdString());
    json::object *stored = state.findById(kContactPhotos, id);
    // Counts uploads for this contact, starting at 1. It goes into the address as `v`, so a
    // replaced picture has a new address and a copy cached under the old one is not shown in its
    // place.
    const qint64 version = stored ? qint64(contactNumber(*stored, "version")) + 1 : 1;
    if (stored) {
        (*stored)["data"] = data;
        (*stored)["version"] = version;
    } else {
        state.append(kContactPhotos, json::object{{"id", id}, {"data", data}, {"version", version}});
    }
    // The service names its own machine in the addresses it builds, as a server behind a proxy
    // often does; the client reaches such an address through the API's host.
    const QByteArray host = request.header("Host").value_or("127.0.0.1");
    const qsizetype colon = host.lastIndexOf(':');
    const QString port = colon > 0 ? QString::fromLatin1(host.mid(colon)) : QString();
    json::object &row = *state.findById(kContactTable, id);
    row["photo_url"] = jstr(QStringLiteral("http://localhost%1/storage/contacts/%2.jpg?v=%3").arg(port).arg(id).arg(version));
    row["updated_at"] = jstr(SyncControl::serverTime(state));
    return Response::ok(withBalance(row, contactMovements(state)), QStringLiteral("Saved."));
}

Response deleteContactPhoto(const Request &request, State &state)
{
    if (!liveContact(request, state))
        return Response::error(404, QStringLiteral("Not found."));
    // Only the address is cleared. The row in the photo table stays with its version, so an upload
    // after deleting version 2 becomes version 3 and does not reuse an earlier address.
    json::object &row = *state.findById(kContactTable, *request.idParam());
    row["photo_url"] = nullptr;
    row["updated_at"] = jstr(SyncControl::serverTime(state));
    return Response::ok(withBalance(row, contactMovements(state)), QStringLiteral("Deleted."));
}

// "/storage/contacts/7.jpg": the photo last uploaded for contact 7.
Response contactPhotoFile(const Request &request, State &state)
{
    const QString file = request.params.value(QStringLiteral("file"));
    bool ok = false;
    // "7.jpg" loses its last four characters and parses to 7. Another ending leaves `ok` false, as
    // does a name that is not a number, and both end in the 404 below. The version in the address
    // is not looked at.
    const qint64 id = file.endsWith(QLatin1String(".jpg")) ? file.chopped(4).toLongLong(&ok) : 0;
    const json::object *row = ok ? state.find(kContactPhotos, id) : nullptr;
    if (!row)
        return Response::error(404, QStringLiteral("Not found."));
    return Response::raw(200, QByteArray::fromBase64(QByteArray::fromStdString(std::string(row->at("data").as_string()))),
                         "image/jpeg");
}

// Invoice counts and totals come straight from the invoices table, while money received and paid
// out comes from the movements, which also hold payments made without an invoice.
Response contactProfile(const Request &request, State &state)
{
    const json::object *contact = liveContact(request, state);
    if (!contact)
        return Response::error(404, QStringLiteral("Not found."));
    const qint64 id = *request.idParam();
    struct Tally
    {
        double total = 0;
        qint64 count = 0;
        // Rounds only on output, so the running total keeps its full precision.
        json::object json() const { return {{"total", std::round(total * 100) / 100}, {"count", count}}; }
    };
    Tally sales, purchases, returns;
    qint64 unpaid = 0;
    QString lastInvoice;
    for (const json::value &value : state.rows("invoices")) {
        const json::object *invoice = value.if_object();
        // An invoice with no contact compares unequal to the id and is skipped too.
        if (!invoice || contactIdOf(*invoice) != id || stringOf(*invoice, "status") == QLatin1String("cancelled"))
            continue;
        const QString type = stringOf(*invoice, "type");
        // Both kinds of return share one tally, and so would a type that is neither sale nor
        // purchase.
        Tally &tally = type == QLatin1String("sale") ? sales : type == QLatin1String("purchase") ? purchases : returns;
        tally.total += contactNumber(*invoice, "total");
        ++tally.count;
        // Half a cent of tolerance: a remainder left by fractional arithmetic does not make an
        // invoice unpaid, but a due of 0.01 does.
        if (contactNumber(*invoice, "due") > 0.005)
            ++unpaid;
        // Compares the dates as text and keeps the greatest, so the invoices need not be in date
        // order; it stays empty when there are none, which is sent as null.
        lastInvoice = std::max(lastInvoice, textOf(*invoice, "issued_at"));
    }
    double received = 0;
    double paidOut = 0;
    const QHash<qint64, QList<Movement>> movements = contactMovements(state);
    for (const Movement &line : movements.value(id)) {
        // Payment lines are recognised by the start of their description, so the wording in
        // contactMovements must keep this prefix. Credits are money received and debits money paid
        // out, whether or not the payment belongs to an invoice.
        if (line.description.startsWith(QLatin1String("Payment"))) {
            received += line.credit;
            paidOut += line.debit;
        }
    }
    json::object stats{{"sales", sales.json()},
                       {"purchases", purchases.json()},
                       {"returns", returns.json()},
                       {"received", std::round(received * 100) / 100},
                       {"paid_out", std::round(paidOut * 100) / 100},
                       {"unpaid_invoices", unpaid},
                       {"last_invoice_at", lastInvoice.isEmpty() ? json::value(nullptr) : json::value(jstr(lastInvoice))}};
    return Response::ok(json::object{{"contact", withBalance(*contact, movements)}, {"stats", std::move(stats)}});
}

// Walks the contact's movements from the oldest, keeping a running balance. Lines before the
// period only move the balance, lines inside it are also totalled and listed, and the first line
// after it ends the walk.
Response contactStatement(const Request &request, State &state)
{
    const json::object *contact = liveContact(request, state);
    if (!contact)
        return Response::error(404, QStringLiteral("Not found."));
    const QDate today = QDate::currentDate();
    QDate from = QDate::fromString(request.queryValue(QStringLiteral("from")).value_or(QString()), Qt::ISODate);
    QDate to = QDate::fromString(request.queryValue(QStringLiteral("to")).value_or(QString()), Qt::ISODate);
    // A missing or unreadable date falls back to the current month so far: from its first day, up
    // to today.
    if (!from.isValid())
        from = QDate(today.year(), today.month(), 1);
    if (!to.isValid())
        to = today;
    const QString search = request.queryValue(QStringLiteral("search")).value_or(QString()).trimmed();
    // Newest first unless "asc" is asked for, unlike the contact list, which ascends unless told
    // "desc".
    const bool descending = request.queryValue(QStringLiteral("dir")) != QLatin1String("asc");
    const QString first = from.toString(Qt::ISODate);
    const QString last = to.toString(Qt::ISODate);

    double balance = contactNumber(*contact, "balance");
    double debit = 0;
    double credit = 0;
    json::array rows;
    for (const Movement &line : contactMovements(state).value(*request.idParam())) {
        // The first ten characters are the day, so a line at any hour of the last day still falls
        // inside the period. Both ends are included.
        const QString day = line.date.left(10);
        if (day > last)
            break;
        // Added before the two skips below, so each listed row shows the true balance at that
        // point even when earlier lines are out of the period or hidden by the search.
        balance += line.debit - line.credit;
        if (day < first)
            continue;
        debit += line.debit;
        credit += line.credit;
        // The search hides rows only; the totals above have already counted the line.
        if (!search.isEmpty() && !line.description.contains(search, Qt::CaseInsensitive))
            continue;
        rows.push_back(json::object{{"date", jstr(line.date)},
                                    {"description", jstr(line.description)},
                                    {"debit", line.debit},
                                    {"credit", line.credit},
                                    {"balance", std::round(balance * 100) / 100},
                                    {"reference_type", jstr(line.referenceType)},
                                    {"reference_id", line.referenceId ? json::value(*line.referenceId) : json::value(nullptr)}});
    }
    const double closing = balance;
    // Worked back from the closing balance. With 150 owed before the period, then a debit of 200
    // and a credit of 80, closing is 270 and opening is 270 - 200 + 80 = 150. An empty period
    // gives the same figure for both.
    const double openingBalance = closing - debit + credit;
    // Reversed only after the walk, because the running balances have to be built from the oldest
    // line on.
    if (descending)
        std::reverse(rows.begin(), rows.end());
    const auto cents = [](double value) { return std::round(value * 100) / 100; };
    return Response::ok(json::object{{"opening_balance", cents(openingBalance)},
                                     {"total_debit", cents(debit)},
                                     {"total_credit", cents(credit)},
                                     {"closing_balance", cents(closing)},
                                     {"from", jstr(first)},
                                     {"to", jstr(last)},
                                     {"rows", std::move(rows)}});
}

} // namespace

void installContactRoutes(Server &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/contacts"), listContacts);
    server.route(QStringLiteral("POST"), QStringLiteral("/contacts"), createContact);
    server.route(QStringLiteral("PUT"), QStringLiteral("/contacts/:id"), updateContact);
    server.route(QStringLiteral("GET"), QStringLiteral("/contacts/:id/profile"), contactProfile);
    server.route(QStringLiteral("GET"), QStringLiteral("/contacts/:id/statement"), contactStatement);
    server.route(QStringLiteral("POST"), QStringLiteral("/contacts/:id/photo"), uploadContactPhoto);
    server.route(QStringLiteral("DELETE"), QStringLiteral("/contacts/:id/photo"), deleteContactPhoto);
    // The only route here opened with public access, so a picture can be fetched by its plain
    // address, as from a file host.
    server.route(QStringLiteral("GET"), QStringLiteral("/storage/contacts/:file"), contactPhotoFile, Access::Public);
}

} // namespace FakeApi
