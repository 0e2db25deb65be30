/*
 * Answers the invoice book's list, find, show and cancel requests, and keeps the money fields that
 * every recorded invoice shares. Handlers read rows of the "invoices" table straight from State,
 * while changes go through the InvoiceControl functions below. Whoever alters an invoice's total,
 * paid, returned_total or refunded has to call settle afterwards, because the debt and payment
 * status are stored, not worked out on reading. The sample data is built through record in
 * invoice_routes.cpp and then paid, cancelled or returned, so it obeys the same rules as posted
 * invoices.
 */
#include "invoice_routes.h"

#include "fake_server.h"
#include "route_helpers.h"
#include "routes.h"
#include "sync_routes.h"

#include <algorithm>
#include <cmath>

namespace FakeApi {

namespace {

constexpr std::string_view kBookTable = "invoices";
// Half a cent: amounts are rounded to cents, so a difference no larger than this is floating-point
// residue and not a debt.
constexpr double kBookSlack = 0.005;

double bookCents(double x)
{
    const double rounded = std::round(x * 100 + (x >= 0 ? 1e-6 : -1e-6)) / 100;
    return rounded == 0 ? 0.0 : rounded;  // never a "-0" on the wire
}

double bookNumber(const json::object &object, std::string_view key)
{
    return numberOf(object.if_contains(jkey(key))).value_or(0);
}

// A list's search reads the number and the customer's or supplier's name.
bool bookMentions(const json::object &invoice, const QString &text)
{
    if (textOf(invoice, "number").contains(text, Qt::CaseInsensitive))
        return true;
    const json::value *contact = invoice.if_contains("contact");
    return contact && contact->is_object() && textOf(contact->get_object(), "name").contains(text, Qt::CaseInsensitive);
}

// Strict ordering for the list's sort, ascending. Numbers compare by length first, so INV-999999
// comes before INV-1000000, which plain text order would reverse. A key other than total or number
// falls back to the issue time, compared as text; that matches time order as long as the stamps
// share one ISO format.
bool bookBefore(const json::object &a, const json::object &b, const QString &key)
{
    if (key == QLatin1String("total"))
        return bookNumber(a, "total") < bookNumber(b, "total");
    if (key == QLatin1String("number")) {
        const QString x = textOf(a, "number");
        const QString y = textOf(b, "number");
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    }
    return textOf(a, "issued_at") < textOf(b, "issued_at");
}

Response listInvoices(const Request &request, const State &state)
{
    qint64 page = 1;
    qint64 perPage = 10;
    QString type, search, payment, from, to, byUser;
    QString sort = QStringLiteral("issued_at");
    QString dir = QStringLiteral("desc");
    // A contact's own invoices (its profile's history).
    const QString contact = request.queryValue(QStringLiteral("contact_id")).value_or(QString());
    for (const auto &[key, value] : request.query) {
        if (key == QLatin1String("page"))
            page = value.toLongLong();
        else if (key == QLatin1String("per_page"))
            perPage = value.toLongLong();
        else if (key == QLatin1String("type"))
            type = value;
        else if (key == QLatin1String("search"))
            search = value.trimmed();
        else if (key == QLatin1String("payment"))
            payment = value;
        else if (key == QLatin1String("from"))
            from = value;
        else if (key == QLatin1String("to"))
            to = value;
        else if (key == QLatin1String("sort"))
            sort = value;
        else if (key == QLatin1String("dir"))
            dir = value;
        else if (key == QLatin1String("user_id"))
            byUser = value;
    }
    // Holds every filter and the sort, but neither page nor per_page, so all pages of one listing
    // ask for the same selection. A new filter used in the callback below must be added here too,
    // or two different listings would share one query text.
    const QString query = QStringList{QStringLiteral("invoices"), type, search, payment, from, to, sort, dir, byUser}.join(QLatin1Char('\n'))
                          + QStringLiteral("\ncontact=") + contact;
    const json::array &rows = state.rows(kBookTable);
    const State::Selection kept = state.selection(query, {kBookTable}, [&] {
        std::vector<std::size_t> places;
        for (std::size_t place = 0; place < rows.size(); ++place) {
            const json::object *invoice = rows[place].if_object();
            if (!invoice)
                continue;
            if (!type.isEmpty() && type != QLatin1String("all") && stringOf(*invoice, "type") != type)
                continue;
            if (!contact.isEmpty() && textOf(*invoice, "contact_id") != contact)
                continue;
            if (!search.isEmpty() && !bookMentions(*invoice, search))
                continue;
            // The person who recorded it, as a staff profile lists their invoices.
            if (!byUser.isEmpty()) {
                const json::value *user = invoice->if_contains("user");
                if (!user || !user->is_object() || textOf(user->get_object(), "id") != byUser)
                    continue;
            }
            // "due": what is still owed on a live invoice.
            if (payment == QLatin1String("due")
                && (stringOf(*invoice, "status") != QLatin1String("completed") || !(bookNumber(*invoice, "due") > kBookSlack)))
                continue;
            // The first ten characters are the date, so both bounds are inclusive: an invoice of
            // 2026-12-02T12:30:00 is kept when `to` is 2026-12-02.
            const QString day = textOf(*invoice, "issued_at").left(10);
            if ((!from.isEmpty() && day < from) || (!to.isEmpty() && day > to))
                continue;
            places.push_back(place);
        }
        const bool descending = dir == QLatin1String("desc");
        // Descending swaps the arguments instead of negating the result; a negated "less" would
        // call equal rows smaller than each other, which std::stable_sort does not allow. Equal
        // rows keep their stored order in both directions. Only object rows were collected, so
        // get_object holds.
        std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
            const json::object &x = rows[a].get_object();
            const json::object &y = rows[b].get_object();
            return descending ? bookBefore(y, x, sort) : bookBefore(x, y, sort);
        });
        return places;
    });
    return Response::paged(qint64(kept->size()), page, perPage, [&](std::size_t i) { return rows[(*kept)[i]]; });
}

// A receipt's code names the family ("sale" finds sales and their returns).
Response findInvoice(const Request &request, State &state)
{
    const QString type = request.queryValue(QStringLiteral("type")).value_or(QString());
    const QString number = request.queryValue(QStringLiteral("number")).value_or(QString()).trimmed();
    if (number.isEmpty())
        return invalid("number", QStringLiteral("The number field is required."));
    for (const json::value &row : state.rows(kBookTable)) {
        const json::object *invoice = row.if_object();
        if (!invoice || textOf(*invoice, "number").compare(number, Qt::CaseInsensitive) != 0)
            continue;
        // A matching number of another family does not end the search; the loop goes on to later
        // rows. With type "sale", both "sale" and "sale_return" pass the prefix test.
        if (type.isEmpty() || stringOf(*invoice, "type").startsWith(type))
            return Response::ok(*invoice);
    }
    return Response::error(404, QStringLiteral("No invoice with that number."));
}

Response showInvoice(const Request &request, State &state)
{
    const std::optional<qint64> id = request.idParam();
    const json::object *invoice = id ? state.find(kBookTable, *id) : nullptr;
    return invoice ? Response::ok(*invoice) : Response::error(404, QStringLiteral("Not found."));
}

// Checks the invoice first, then the reason, and leaves the status rule to InvoiceControl::cancel.
// The row is looked up again at the end so the answer carries the cancelled state.
Response cancelInvoice(const Request &request, State &state)
{
    const std::optional<qint64> id = request.idParam();
    if (!id || !state.find(kBookTable, *id))
        return Response::error(404, QStringLiteral("Not found."));
    const QString reason = textOf(request.jsonObject(), "reason").trimmed();
    if (reason.isEmpty())
        return invalid("reason", QStringLiteral("The reason field is required."));
    if (const std::optional<QString> refusal = InvoiceControl::cancel(state, *id, reason))
        return invalid("status", *refusal);
    return Response::ok(*state.find(kBookTable, *id));
}

// Adds a signed quantity to the one stock row of this product and warehouse. A row without either
// id is passed over, since an empty optional never equals a number. Without a matching row nothing
// is written, unlike moveStock in invoice_routes.cpp, which appends one.
void bookMoveStock(State &state, qint64 productId, qint64 warehouseId, double delta, const QString &now)
{
    for (std::size_t place = 0; place < state.rows("stock").size(); ++place) {
        const json::object *row = state.rows("stock")[place].if_object();
        if (!row || numberOf(row->if_contains("product_id")) != double(productId)
            || numberOf(row->if_contains("warehouse_id")) != double(warehouseId))
            continue;
        json::object &stock = state.rowAt("stock", place);
        stock["quantity"] = bookNumber(stock, "quantity") + delta;
        stock["updated_at"] = jstr(now);
        return;
    }
}

} // namespace

void installInvoiceBookRoutes(Server &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/invoices"), listInvoices);
    // Keep the literal path ahead of /invoices/:id: both patterns fit it, and matching in order
    // would otherwise take "find" for an id.
    server.route(QStringLiteral("GET"), QStringLiteral("/invoices/find"), findInvoice);
    server.route(QStringLiteral("GET"), QStringLiteral("/invoices/:id"), showInvoice);
    server.route(QStringLiteral("POST"), QStringLiteral("/invoices/:id/cancel"), cancelInvoice);
}

namespace InvoiceControl {

// Derives the stored debt fields from total, paid, returned_total and refunded. `due` ignores
// returns, `net_due` counts them: a 100 sale paid in full with 30 returned has due 0 and net_due
// -30, which becomes 0 once the 30 is refunded. The status follows `due` alone, so an overpaid
// invoice is "paid", and one with nothing paid is "credit".
void settle(json::object &invoice)
{
    const double total = bookNumber(invoice, "total");
    const double paid = bookNumber(invoice, "paid");
    const double due = bookCents(total - paid);
    invoice["due"] = due;
    invoice["net_due"] = bookCents(total - bookNumber(invoice, "returned_total") - paid + bookNumber(invoice, "refunded"));
    invoice["payment_status"] = due <= kBookSlack ? "paid" : (paid > kBookSlack ? "partial" : "credit");
}

// Adds one payment to both the running `paid` and the payments list, which must stay in step, then
// settles. An unknown id is ignored, and a missing or malformed list is started afresh.
void applyPayment(State &state, qint64 id, const json::object &payment)
{
    json::object *invoice = state.findById(kBookTable, id);
    if (!invoice)
        return;
    (*invoice)["paid"] = bookCents(bookNumber(*invoice, "paid") + bookNumber(payment, "amount"));
    json::value &payments = (*invoice)["payments"];
    if (!payments.is_array())
        payments = json::array();
    payments.as_array().push_back(payment);
    settle(*invoice);
}

// Returns the refusal text, or nothing on success. Only "completed" passes, so a second cancel
// cannot move the stock twice. Payments stay as they were; the list's "due" filter leaves the
// invoice out by its status.
std::optional<QString> cancel(State &state, qint64 id, const QString &reason)
{
    const json::object *found = state.find(kBookTable, id);
    if (!found)
        return QStringLiteral("Not found.");
    if (stringOf(*found, "status") != QLatin1String("completed"))
        return QStringLiteral("Only a completed invoice can be cancelled.");
    // A copy, because the loop below writes to state while it walks these items.
    const json::object invoice = *found;
    const QString now = SyncControl::serverTime(state);
    // What is still out goes back: a sale's goods return to the shelf, a purchase's leave it.
    const QString type = stringOf(invoice, "type");
    // The reverse of the sign used when recording. A sale of 3 with 1 already returned puts 2
    // back; a purchase of 10 with 2 returned takes 8 off the shelf.
    const double sign = (type == QLatin1String("sale") || type == QLatin1String("purchase_return")) ? 1 : -1;
    const std::optional<double> warehouse = numberOf(invoice.if_contains("warehouse_id"));
    if (const json::value *items = invoice.if_contains("items"); warehouse && items && items->is_array())
        for (const json::value &entry : items->get_array()) {
            const json::object *item = entry.if_object();
            const std::optional<double> product = item ? numberOf(item->if_contains("product_id")) : std::nullopt;
            if (product)
                bookMoveStock(state, qint64(*product), qint64(*warehouse),
                              sign * (bookNumber(*item, "quantity") - bookNumber(*item, "returned_quantity")), now);
        }
    json::object &row = *state.findById(kBookTable, id);
    row["status"] = "cancelled";
    row["cancel_reason"] = jstr(reason);
    row["cancelled_at"] = jstr(now);
    row["updated_at"] = jstr(now);
    return std::nullopt;
}

// Needs warehouse 1 and the products named below in state beforehand: record refuses a body
// without them, and the result is dereferenced unchecked. Run it once per state, since the fixed
// uuids would find the same invoices again while the payments would be added a second time.
void seedSamples(State &state)
{
    struct Line
    {
        qint64 product;
        double quantity;
        double price;
    };
    struct Sample
    {
        const char *type;
        std::optional<qint64> contact;
        const char *issuedAt;
        QList<Line> lines;
        double discount = 0;
    };
    const auto sell = [&](int serial, const Sample &sample) {
        json::array items;
        for (const Line &line : sample.lines)
            items.push_back(json::object{{"product_id", line.product}, {"quantity", line.quantity}, {"unit_price", line.price}});
        json::object body{{"uuid", jstr(QStringLiteral("demo-invoice-%1").arg(serial))},
                          {"type", sample.type},
                          {"warehouse_id", 1},
                          {"contact_id", sample.contact ? json::value(*sample.contact) : json::value(nullptr)},
                          {"discount", sample.discount},
                          {"issued_at", sample.issuedAt},
                          {"items", std::move(items)}};
        return qint64(bookNumber(*record(state, body, 1, QStringLiteral("api")).invoice, "id"));
    };
    // Without an amount the whole total is paid, tax included, so the samples need not work it
    // out.
    const auto pay = [&](qint64 id, std::optional<double> amount, const char *method, const char *paidAt) {
        const json::object *invoice = state.find(kBookTable, id);
        applyPayment(state, id,
                     json::object{{"method", method},
                                  {"account", json::object{{"name", "الخزنة الرئيسية"}}},
                                  {"paid_at", paidAt},
                                  {"amount", amount.value_or(bookNumber(*invoice, "total"))}});
    };
    // Takes back part of one line, given by its position. It depends on record numbering lines
    // with the same lineIdOf(id, position).
    const auto giveBack = [&](int serial, qint64 id, std::size_t line, double quantity, bool cash) {
        const json::object invoice = *state.find(kBookTable, id);
        json::object body{{"uuid", jstr(QStringLiteral("demo-return-%1").arg(serial))},
                          {"type", jstr(stringOf(invoice, "type") + QStringLiteral("_return"))},
                          {"original_invoice_id", id},
                          {"items", json::array{json::object{{"original_item_id", lineIdOf(id, line)}, {"quantity", quantity}}}}};
        const qint64 returnId = qint64(bookNumber(*record(state, body, 1, QStringLiteral("api")).invoice, "id"));
        if (cash) {
            // The refund is paid out of the drawer: booked on both invoices the way a client's
            // return body would have it.
            const double total = bookNumber(*state.find(kBookTable, returnId), "total");
            // The return was recorded without payments, so its paid amount and the source's
            // refunded are filled in here, and each invoice is settled after its own change.
            json::object &ret = *state.findById(kBookTable, returnId);
            ret["payments"] = json::array{json::object{{"method", "cash"}, {"amount", total}}};
            ret["paid"] = total;
            ret["refund_in_full"] = true;
            settle(ret);
            json::object &source = *state.findById(kBookTable, id);
            source["refunded"] = bookCents(bookNumber(source, "refunded") + total);
            settle(source);
        }
    };

    const qint64 paidSale = sell(1, {"sale", std::nullopt, "2026-12-01T10:05:00", {{30, 2, 12}, {8, 1, 45}}});
    pay(paidSale, std::nullopt, "cash", "2026-12-01T10:05:00");
    // A part payment leaves this one "partial"; the next sale gets none and stays "credit".
    const qint64 partialSale = sell(2, {"sale", 2, "2026-12-02T12:30:00", {{36, 3, 38}, {22, 1.5, 90}}});
    pay(partialSale, 100, "card", "2026-12-02T12:31:00");
    sell(3, {"sale", 4, "2026-12-03T14:10:00", {{20, 2, 420}}});
    const qint64 cancelled = sell(4, {"sale", std::nullopt, "2026-12-04T09:45:00", {{31, 2, 22}}});
    pay(cancelled, std::nullopt, "cash", "2026-12-04T09:45:00");
    cancel(state, cancelled, QStringLiteral("Wrong items rung up"));
    const qint64 returnedSale = sell(5, {"sale", 6, "2026-12-05T17:20:00", {{30, 3, 12}, {34, 6, 6}}, 4});
    pay(returnedSale, std::nullopt, "cash", "2026-12-05T17:20:00");
    // One of three units at 12 goes back. The discount of 4 on a subtotal of 72 is shared out, so
    // the net refund is 12 * (1 - 4/72), rounded to 11.33, plus any tax.
    giveBack(1, returnedSale, 0, 1, true);
    const qint64 paidPurchase = sell(6, {"purchase", 9, "2026-12-01T08:00:00", {{30, 24, 9}}});
    pay(paidPurchase, std::nullopt, "cash", "2026-12-01T08:05:00");
    const qint64 partialPurchase = sell(7, {"purchase", 10, "2026-12-02T08:00:00", {{36, 12, 30}}});
    pay(partialPurchase, 200, "bank", "2026-12-02T08:10:00");
    const qint64 returnedPurchase = sell(8, {"purchase", 11, "2026-12-03T08:00:00", {{35, 10, 6}}});
    pay(returnedPurchase, std::nullopt, "cash", "2026-12-03T08:00:00");
    // No cash comes back here, so the fully paid purchase ends with a negative net_due equal to
    // the value returned.
    giveBack(2, returnedPurchase, 0, 2, false);
}

} // namespace InvoiceControl

} // namespace FakeApi
