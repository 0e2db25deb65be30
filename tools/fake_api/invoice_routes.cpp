/*
 * Records posted sales, purchases and their returns, and moves the stock they affect. A post goes
 * to InvoiceControl::record, which answers a known uuid with the stored invoice and hands a body
 * that names an original invoice to recordReturn. Both paths check the whole body before the first
 * write, so a refusal leaves state as it was. They then build the invoice, settle its debt fields,
 * move stock together with its movement log, and append the invoice last.
 */
#include "invoice_routes.h"

#include "fake_server.h"
#include "route_helpers.h"
#include "routes.h"
#include "stock_routes.h"
#include "store_indexes.h"
#include "sync_routes.h"

#include <cmath>

namespace FakeApi {

namespace {

constexpr auto kInvoicesPath = "/invoices";
constexpr std::string_view kInvoicesTable = "invoices";

// Body keys, as the client sends them.
constexpr std::string_view kInvoiceUuid = "uuid";
constexpr std::string_view kType = "type";
constexpr std::string_view kWarehouseId = "warehouse_id";
constexpr std::string_view kAllowOversell = "allow_oversell";
constexpr std::string_view kRounding = "rounding";
constexpr std::string_view kContactId = "contact_id";
constexpr std::string_view kDiscount = "discount";
constexpr std::string_view kNotes = "notes";
constexpr std::string_view kSupplierRef = "supplier_ref";
constexpr std::string_view kItems = "items";
constexpr std::string_view kInvoicePayments = "payments";
constexpr std::string_view kIssuedAt = "issued_at";
constexpr std::string_view kProductId = "product_id";
constexpr std::string_view kQuantity = "quantity";
constexpr std::string_view kUnitPrice = "unit_price";
constexpr std::string_view kSerials = "serials";
constexpr std::string_view kAmount = "amount";

constexpr auto kSale = "sale";
constexpr auto kPurchase = "purchase";
constexpr auto kPurchaseReturn = "purchase_return";

// Rounds to cents, halves away from zero. The nudge rescues values that binary fractions leave
// just short of a half: 2.675 * 100 is slightly under 267.5, yet gives 2.68.
double cents(double x)
{
    return std::round(x * 100 + (x >= 0 ? 1e-6 : -1e-6)) / 100;
}

double number(const json::object &object, std::string_view key, double fallback = 0)
{
    return numberOf(object.if_contains(key)).value_or(fallback);
}

// Accepts 5 and 5.0 but not 5.5, text or a missing value. Ids pass through here, so a malformed
// one reads as absent and is not cut down to some other id.
std::optional<qint64> wholeNumber(const json::value *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const double n = value->to_number<double>();
    if (std::trunc(n) != n)
        return std::nullopt;
    return qint64(n);
}

// The fallback covers a missing key only; a key that is present with null gives null.
json::value valueOr(const json::object &object, std::string_view key, json::value fallback = nullptr)
{
    const json::value *value = object.if_contains(key);
    return value ? *value : fallback;
}

// An explicit track_stock of false wins over the type. Without that flag everything except a
// service is tracked.
bool tracksStock(const json::object &product)
{
    const json::value *track = product.if_contains("track_stock");
    if (track && track->is_bool() && !track->get_bool())
        return false;
    return stringOf(product, "type") != QLatin1String("service");
}

// Both kinds of return share RET-. The callers append the id padded to six digits, so a sale with
// id 42 becomes INV-000042.
QString numberPrefix(const QString &type)
{
    if (type == QLatin1String(kSale))
        return QStringLiteral("INV-");
    if (type == QLatin1String(kPurchase))
        return QStringLiteral("PUR-");
    if (type.endsWith(QLatin1String("_return")))
        return QStringLiteral("RET-");
    return QStringLiteral("DOC-");
}

const Index kByUuid = Index::field(kInvoiceUuid);

// The recorded invoices with this uuid, in the order recorded.
std::vector<const json::object *> byUuid(const State &state, const QString &uuid)
{
    std::vector<const json::object *> found;
    const json::array &invoices = state.rows(kInvoicesTable);
    // Each place the index gives is checked against the row itself before it counts as a match.
    for (const std::size_t place : state.lookup(kInvoicesTable, kByUuid, uuid.toStdString()))
        if (const json::object *invoice = invoices[place].if_object(); invoice && stringOf(*invoice, kInvoiceUuid) == uuid)
            found.push_back(invoice);
    return found;
}

// Builds a failed outcome: the invoice stays empty, which is how postInvoice recognises a refusal,
// and the message is also filed under the body key at fault.
InvoiceControl::Outcome refused(const QString &message, std::string_view field)
{
    InvoiceControl::Outcome outcome;
    outcome.refusal = message;
    outcome.errors[field] = json::array{jstr(message)};
    return outcome;
}

// Adds a signed quantity to the product's balance in one warehouse. The index narrows the search
// by product, and the warehouse is compared row by row. If there is no row yet, one is appended
// holding just the delta, so a first sale of 2 starts the balance at -2.
void moveStock(State &state, qint64 productId, qint64 warehouseId, double delta, const QString &now)
{
    const json::array &rows = state.rows("stock");
    for (const std::size_t place : state.lookup("stock", Indexes::stockByProduct(), std::to_string(productId))) {
        const json::object *found = rows[place].if_object();
        if (!found || wholeNumber(found->if_contains(kProductId)) != productId
            || wholeNumber(found->if_contains(kWarehouseId)) != warehouseId)
            continue;
        json::object &stock = state.rowAt("stock", place);
        stock[kQuantity] = number(stock, kQuantity) + delta;
        stock["updated_at"] = jstr(now);
        return;
    }
    state.append("stock", json::object{
        {kProductId, productId}, {kWarehouseId, warehouseId}, {kQuantity, delta}, {"updated_at", jstr(now)}});
}

// A return names the invoice it comes from and that invoice's lines; its money follows the
// source lines (net of the invoice's discount, tax as charged), and no line gives back more
// than it still holds.
InvoiceControl::Outcome recordReturn(State &state, const json::object &body, std::optional<qint64> userId,
                                     const QString &via)
{
    const QString type = stringOf(body, kType);
    // A null or malformed id ends here as well: record sends every body that has this key,
    // whatever its value.
    const std::optional<qint64> sourceId = wholeNumber(body.if_contains("original_invoice_id"));
    const json::object *found = sourceId ? state.find(kInvoicesTable, *sourceId) : nullptr;
    if (!found)
        return refused(QStringLiteral("The invoice to return from does not exist."), "original_invoice_id");
    const json::object source = *found;
    const QString sourceType = stringOf(source, kType);
    if (type != sourceType + QStringLiteral("_return")
        || (sourceType != QLatin1String(kSale) && sourceType != QLatin1String(kPurchase)))
        return refused(QStringLiteral("Only a sale or a purchase can be returned, as its own kind of return."), kType);
    if (stringOf(source, "status") != QLatin1String("completed"))
        return refused(QStringLiteral("A cancelled invoice cannot be returned."), "original_invoice_id");
    const json::value *itemsValue = body.if_contains(kItems);
    if (!itemsValue || !itemsValue->is_array() || itemsValue->get_array().empty())
        return refused(QStringLiteral("The return needs at least one item."), kItems);

    const double subtotal = number(source, "subtotal");
    // The share of the subtotal given away as invoice discount, so each returned line gives back
    // only what was really charged for it. A discount of 20 on 200 makes it 0.1. A zero subtotal
    // would divide by zero, hence the guard.
    const double ratio = subtotal > 0 ? number(source, "discount_total") / subtotal : 0;
    // A working copy: the loop raises returned_quantity on it, and it replaces the original's
    // items only after every entry has passed. Two entries for one line therefore add up: with 3
    // sold, returning 2 and then 2 again fails on the second, and the stored invoice is untouched.
    json::array sourceItems = source.at(kItems).as_array();
    json::array items;
    json::array summary;
    double sum = 0;
    for (const json::value &entry : itemsValue->get_array()) {
        const json::object *item = entry.if_object();
        const std::optional<qint64> lineId = item ? wholeNumber(item->if_contains("original_item_id")) : std::nullopt;
        json::object *line = nullptr;
        for (json::value &candidate : sourceItems)
            if (candidate.is_object() && wholeNumber(candidate.as_object().if_contains("id")) == lineId)
                line = &candidate.as_object();
        // Both tests are needed. Two empty optionals compare equal, so an entry without an id
        // could match a line without one. Past this point `item` is known to be an object too.
        if (!lineId || !line)
            return refused(QStringLiteral("An item names a line the invoice does not have."), kItems);
        const double quantity = number(*item, kQuantity);
        const double sold = number(*line, kQuantity);
        // Quantities are kept to thousandths; rounding here stops leftovers of repeated
        // subtraction from blocking the return of the last piece.
        const double left = std::round((sold - number(*line, "returned_quantity")) * 1000) / 1000;
        // Written as !(quantity > 0) so that a missing quantity, read as 0, and a NaN are refused
        // along with negatives.
        if (!(quantity > 0) || quantity > left + 1e-9)
            return refused(QStringLiteral("An item returns more than is left to return."), kItems);
        const double tax = number(*line, "tax_amount");
        const double gross = number(*line, "total");
        // Net price per unit, less its share of the discount, times the quantity. For 3 units at
        // 12 and a ratio of 4/72, one unit gives 36 / 3 * (1 - 4/72) = 11.33. `sold` cannot be
        // zero, since record accepts positive quantities only.
        const double netPart = cents((gross - tax) / sold * (1 - ratio) * quantity);
        const double taxPart = cents(tax / sold * quantity);
        sum += netPart + taxPart;
        (*line)["returned_quantity"] = std::round((number(*line, "returned_quantity") + quantity) * 1000) / 1000;
        json::object stored{{"original_item_id", *lineId},
                            {kProductId, valueOr(*line, kProductId)},
                            {"name", valueOr(*line, "name")},
                            {kQuantity, quantity},
                            {kUnitPrice, valueOr(*line, kUnitPrice)},
                            {"tax_amount", taxPart},
                            {"total", cents(netPart + taxPart)}};
        items.push_back(stored);
        summary.push_back(json::object{{"name", valueOr(*line, "name")}, {kQuantity, quantity}});
    }
    const double total = cents(sum);
    const json::value *paymentsValue = body.if_contains(kInvoicePayments);
    // Unlike record, which refuses payments that are not a list, a return treats them as none.
    const json::array payments = paymentsValue && paymentsValue->is_array() ? paymentsValue->get_array() : json::array();
    // What was handed back: it becomes the return's own `paid` and is added to the original's
    // `refunded`.
    double refunded = 0;
    for (const json::value &payment : payments)
        if (payment.is_object())
            refunded += number(payment.get_object(), kAmount);

    const QString now = SyncControl::serverTime(state);
    const qint64 id = state.nextId(kInvoicesTable);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].as_object()["id"] = InvoiceControl::lineIdOf(id, i);
    json::object invoice;
    invoice["id"] = id;
    invoice[kInvoiceUuid] = body.at(kInvoiceUuid);
    invoice["number"] = jstr(numberPrefix(type) + QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0')));
    invoice[kType] = jstr(type);
    invoice["status"] = "completed";
    invoice["original_invoice_id"] = *sourceId;
    invoice["branch_id"] = valueOr(source, "branch_id");
    invoice[kWarehouseId] = valueOr(source, kWarehouseId);
    invoice[kContactId] = valueOr(source, kContactId);
    invoice["contact"] = valueOr(source, "contact");
    const json::object *user = userId ? state.find("users", *userId) : nullptr;
    invoice["user"] = json::object{{"id", userId ? json::value(*userId) : json::value(nullptr)},
                                   {"name", user ? valueOr(*user, "name") : json::value(nullptr)}};
    // Copied, not moved, because the stock loop below still reads `items`.
    invoice[kItems] = items;
    invoice[kInvoicePayments] = payments;
    invoice["refund_in_full"] = valueOr(body, "refund_in_full", false);
    // Tax is already inside this amount, which is why tax_total is 0 and subtotal equals total.
    invoice["subtotal"] = total;
    invoice["discount_total"] = 0;
    invoice["tax_total"] = 0;
    invoice["total"] = total;
    invoice["paid"] = cents(refunded);
    // The time of a return is the server's; an issued_at in the body is not read.
    invoice[kIssuedAt] = jstr(now);
    invoice["via"] = jstr(via);
    invoice["created_at"] = jstr(now);
    invoice["updated_at"] = jstr(now);
    invoice["returned_total"] = 0;
    invoice["refunded"] = 0;
    invoice["returns"] = json::array();
    InvoiceControl::settle(invoice);

    // Goods come back the way they went: a sale's return into the warehouse, a purchase's out.
    const std::optional<qint64> warehouseId = wholeNumber(source.if_contains(kWarehouseId));
    const double sign = type == QLatin1String(kPurchaseReturn) ? -1 : 1;
    for (const json::value &entry : items) {
        const json::object &item = entry.as_object();
        const std::optional<qint64> productId = wholeNumber(item.if_contains(kProductId));
        // A line whose product is no longer in state, or does not track stock, is still returned
        // and refunded; only the stock step is skipped.
        const json::object *product = productId ? state.find("products", *productId) : nullptr;
        if (warehouseId && product && tracksStock(*product)) {
            moveStock(state, *productId, *warehouseId, sign * number(item, kQuantity), now);
            StockBook::recordMovement(state, *productId, *warehouseId, sign * number(item, kQuantity), type, userId, now);
        }
    }

    // Brings the source invoice up to date: its lines' returned quantities, its totals and a short
    // entry for this return. settle has to follow, because net_due depends on returned_total and
    // refunded.
    json::object &original = *state.findById(kInvoicesTable, *sourceId);
    original[kItems] = std::move(sourceItems);
    original["returned_total"] = cents(number(original, "returned_total") + total);
    original["refunded"] = cents(number(original, "refunded") + refunded);
    json::value &returns = original["returns"];
    if (!returns.is_array())
        returns = json::array();
    returns.as_array().push_back(json::object{
        {"id", id}, {"number", invoice["number"]}, {kIssuedAt, jstr(now)}, {kItems, summary}, {"total", total}});
    original["updated_at"] = jstr(now);
    InvoiceControl::settle(original);

    // Appended after the last use of `original`, which refers into the same table: growing the
    // table may move its rows.
    state.append(kInvoicesTable, invoice);
    InvoiceControl::Outcome outcome;
    outcome.invoice = std::move(invoice);
    outcome.created = true;
    return outcome;
}

Response postInvoice(const Request &request, State &state)
{
    const InvoiceControl::Outcome outcome =
        InvoiceControl::record(state, request.jsonObject(), request.userId, QStringLiteral("api"));
    if (!outcome.invoice)
        return Response::error(422, outcome.refusal, outcome.errors);
    // `created` is set only where a new invoice was appended, so a repeated uuid is answered with
    // 200 and the invoice already stored.
    return Response::json(json::object{{"ok", true}, {"data", *outcome.invoice}}, outcome.created ? 201 : 200);
}

} // namespace

void installInvoiceRoutes(Server &server)
{
    server.route(QStringLiteral("POST"), QLatin1String(kInvoicesPath), postInvoice);
    // Installs the list, find, show and cancel routes as well, so one call sets up everything
    // under /invoices.
    installInvoiceBookRoutes(server);
}

namespace InvoiceControl {

// The uuid is checked before anything else, so a repeat gets the first invoice back even if the
// rest of its body is different or no longer valid. Every refusal comes before the first write.
Outcome record(State &state, const json::object &body, std::optional<qint64> userId, const QString &via)
{
    const QString uuid = stringOf(body, kInvoiceUuid);
    if (uuid.isEmpty())
        return refused(QStringLiteral("The invoice needs a uuid."), kInvoiceUuid);
    // Idempotent by uuid: the client sends the same sale again after a lost answer, and the
    // outbox may push one that a timed-out post did deliver.
    if (const std::vector<const json::object *> known = byUuid(state, uuid); !known.empty()) {
        Outcome outcome;
        outcome.invoice = *known.front();
        return outcome;
    }
    const QString type = stringOf(body, kType);
    if (type.isEmpty())
        return refused(QStringLiteral("The invoice type is required."), kType);
    if (body.contains("original_invoice_id"))
        return recordReturn(state, body, userId, via);
    const std::optional<qint64> warehouseId = wholeNumber(body.if_contains(kWarehouseId));
    const json::object *warehouse = warehouseId ? state.find("warehouses", *warehouseId) : nullptr;
    if (!warehouse)
        return refused(QStringLiteral("The warehouse does not exist."), kWarehouseId);
    const json::value *itemsValue = body.if_contains(kItems);
    if (!itemsValue || !itemsValue->is_array() || itemsValue->get_array().empty())
        return refused(QStringLiteral("The invoice needs at least one item."), kItems);
    const json::value *paymentsValue = body.if_contains(kInvoicePayments);
    if (paymentsValue && !paymentsValue->is_array())
        return refused(QStringLiteral("The payments must be a list."), kInvoicePayments);

    // A checked item waiting for its stock step. `product` points into state's own rows, so the
    // products table must not change until the last loop has read it.
    struct Line
    {
        const json::object *product;
        qint64 productId;
        json::object item;
    };
    std::vector<Line> lines;
    double subtotal = 0;
    for (const json::value &entry : itemsValue->get_array()) {
        const json::object *item = entry.if_object();
        const std::optional<qint64> productId = item ? wholeNumber(item->if_contains(kProductId)) : std::nullopt;
        const json::object *product = productId ? state.find("products", *productId) : nullptr;
        if (!product)
            return refused(QStringLiteral("An item names a product that does not exist."), kItems);
        const double quantity = number(*item, kQuantity);
        // The fallback of -1 tells a missing price, which is refused, from a price of 0, which is
        // accepted.
        const double unitPrice = number(*item, kUnitPrice, -1);
        if (!(quantity > 0) || unitPrice < 0)
            return refused(QStringLiteral("Every item needs a positive quantity and a price."), kItems);
        const double discount = number(*item, kDiscount);
        // The line's discount comes off before tax. 2 at 12.50 less 1 gives a net of 24.00; at a
        // rate of 15 the tax is 3.60 and the line total 27.60.
        const double net = cents(cents(quantity * unitPrice) - discount);
        const double rate = number(*product, "tax_rate");
        const double tax = cents(net * rate / 100);
        json::object stored;
        stored[kProductId] = *productId;
        stored["name"] = valueOr(*product, "name");
        stored[kQuantity] = quantity;
        stored[kUnitPrice] = unitPrice;
        stored[kDiscount] = discount;
        stored["tax_rate"] = rate;
        stored["tax_amount"] = tax;
        stored["total"] = cents(net + tax);
        stored[kSerials] = valueOr(*item, kSerials, json::array());
        stored["returned_quantity"] = 0;
        subtotal += net;
        lines.push_back({product, *productId, std::move(stored)});
    }
    subtotal = cents(subtotal);
    // Capped at the subtotal, so a discount larger than the goods cannot push the net amount below
    // zero.
    const double discount = std::min(subtotal, cents(number(body, kDiscount)));
    // The part of the price left after the invoice discount, used to scale each line's tax. A
    // discount of 20 on 200 leaves 0.9, so 30 of tax becomes 27. With a zero subtotal it stays 1
    // to avoid dividing by zero.
    const double ratio = subtotal > 0 ? 1 - discount / subtotal : 1;
    double taxTotal = 0;
    json::array items;
    for (Line &line : lines) {
        taxTotal += cents(number(line.item, "tax_amount") * ratio);
        items.push_back(line.item);
    }
    taxTotal = cents(taxTotal);
    // Line ids are unique across the store: a return names the line it takes back by id alone.
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].as_object()["id"] = InvoiceControl::lineIdOf(state.nextId(kInvoicesTable), i);
    const double rounding = number(body, kRounding);
    double paid = 0;
    const json::array payments = paymentsValue ? paymentsValue->get_array() : json::array();
    for (const json::value &payment : payments)
        if (payment.is_object())
            paid += number(payment.get_object(), kAmount);

    const QString now = SyncControl::serverTime(state);
    // Has to be the same id the line ids were just built from, so nothing may be added to the
    // invoices table between the two.
    const qint64 id = state.nextId(kInvoicesTable);
    json::object invoice;
    invoice["id"] = id;
    invoice[kInvoiceUuid] = jstr(uuid);
    invoice["number"] = jstr(numberPrefix(type) + QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0')));
    invoice[kType] = jstr(type);
    invoice["status"] = "completed";
    invoice["branch_id"] = valueOr(*warehouse, "branch_id");
    invoice[kWarehouseId] = *warehouseId;
    const json::value contactId = valueOr(body, kContactId);
    invoice[kContactId] = contactId;
    // A contact that is not found does not refuse the invoice: contact_id stays as sent and
    // `contact` is null. A found one is copied in whole, so the invoice keeps the name as it was
    // when recorded, and the list's search reads that copy.
    const std::optional<qint64> contactKey = wholeNumber(&contactId);
    const json::object *contact = contactKey ? state.find("contacts", *contactKey) : nullptr;
    invoice["contact"] = contact ? json::value(*contact) : json::value(nullptr);
    const json::object *user = userId ? state.find("users", *userId) : nullptr;
    invoice["user"] = json::object{{"id", userId ? json::value(*userId) : json::value(nullptr)},
                                   {"name", user ? valueOr(*user, "name") : json::value(nullptr)}};
    invoice[kItems] = std::move(items);
    invoice[kInvoicePayments] = payments;
    invoice["subtotal"] = subtotal;
    invoice["discount_total"] = discount;
    invoice[kRounding] = rounding;
    invoice["tax_total"] = taxTotal;
    // Rounding is subtracted: 100.25 with a rounding of 0.25 gives 100.00.
    invoice["total"] = cents(subtotal - discount + taxTotal - rounding);
    invoice["paid"] = cents(paid);
    invoice[kNotes] = valueOr(body, kNotes);
    invoice[kSupplierRef] = valueOr(body, kSupplierRef);
    invoice[kAllowOversell] = valueOr(body, kAllowOversell, false);
    // A time sent by the client is kept, so an invoice delivered late still shows when it was
    // issued; created_at holds the server's time.
    invoice[kIssuedAt] = stringOf(body, kIssuedAt).isEmpty() ? jstr(now) : valueOr(body, kIssuedAt);
    invoice["via"] = jstr(via);
    invoice["created_at"] = jstr(now);
    invoice["updated_at"] = jstr(now);
    invoice["returned_total"] = 0;
    invoice["refunded"] = 0;
    invoice["returns"] = json::array();
    // Needs total, paid, returned_total and refunded in place, so it comes after all of them.
    InvoiceControl::settle(invoice);

    // Sales and purchase returns take goods out; every other type adds them.
    // InvoiceControl::cancel uses the opposite signs, so the two must be changed together.
    const double sign = (type == QLatin1String(kSale) || type == QLatin1String(kPurchaseReturn)) ? -1 : 1;
    // Walks `lines` because `items` has been moved into the invoice. The balance and the movement
    // log get the same signed quantity.
    for (const Line &line : lines)
        if (tracksStock(*line.product)) {
            moveStock(state, line.productId, *warehouseId, sign * number(line.item, kQuantity), now);
            StockBook::recordMovement(state, line.productId, *warehouseId, sign * number(line.item, kQuantity), type,
                                      userId, now);
        }

    state.append(kInvoicesTable, invoice);
    Outcome outcome;
    outcome.invoice = std::move(invoice);
    outcome.created = true;
    return outcome;
}

// Refers to state's own rows, not a copy, so later changes to the table show through it.
const json::array &invoices(State &state)
{
    return state.rows(kInvoicesTable);
}

// Tells whether a repeated post was stored twice; record keeps it at one at most for the invoices
// it adds.
qsizetype countByUuid(State &state, const QString &uuid)
{
    return qsizetype(byUuid(state, uuid).size());
}

} // namespace InvoiceControl

} // namespace FakeApi
