/*
 * Answers the stock endpoints of the fake service: a filtered, sorted and paged list of levels,
 * paged lists of movements, batches and documents, and the posting of transfers and adjustments. A
 * posted document is checked in full first, then its lines are applied one after another:
 * stockMove changes the quantity in the stock table and recordMovement writes the ledger row, in
 * that order because the ledger reads the balance back from the table. The document itself is
 * stored last, and its uuid is what makes a repeated post return the stored copy. What the
 * handlers share lives in the State passed to them.
 */
#include "stock_routes.h"

#include "fake_server.h"
#include "list_routes.h"
#include "route_helpers.h"
#include "routes.h"
#include "store_indexes.h"
#include "sync_routes.h"

#include <algorithm>

namespace FakeApi {

namespace {

constexpr std::string_view kStockRows = "stock";
constexpr std::string_view kMovements = "stock_movements";
constexpr std::string_view kBatches = "stock_batches";
constexpr std::string_view kDocuments = "stock_documents";
constexpr std::string_view kStockProductId = "product_id";
constexpr std::string_view kStockWarehouseId = "warehouse_id";
constexpr std::string_view kToWarehouseId = "to_warehouse_id";
constexpr std::string_view kStockQuantity = "quantity";
constexpr std::string_view kCounted = "counted";
constexpr std::string_view kStockItems = "items";
constexpr std::string_view kStockUuid = "uuid";
// Plain character pointers, unlike the keys above, so that they can go straight into QLatin1String
// and QString::fromLatin1.
constexpr auto kTransfer = "transfer";
constexpr auto kAdjustment = "adjustment";

// Lets saveDocument find an earlier document with the same uuid without walking the whole table.
const Index kDocumentByUuid = Index::field(kStockUuid);

// Reads an id: the number must equal its own whole part, so 7.0 gives 7 while 7.5 or a value
// numberOf cannot read gives nothing. Comparing the empty result with an id is simply false, which
// is why callers can use == on it directly.
std::optional<qint64> stockWhole(const json::value *value)
{
    const std::optional<double> number = numberOf(value);
    if (!number || *number != double(qint64(*number)))
        return std::nullopt;
    return qint64(*number);
}

// A warehouse of any store: the seeded one's are a table, the others' live in their store row.
const json::object *stockWarehouse(const State &state, qint64 id)
{
    if (const json::object *found = state.find("warehouses", id))
        return found;
    // Stores without a warehouses list are passed over, and the first warehouse with the id wins.
    // The pointer returned leads into the state itself, so it must not be kept across a change to
    // that store.
    for (const json::value &store : state.rows("stores")) {
        const json::object *row = store.if_object();
        const json::value *list = row ? row->if_contains("warehouses") : nullptr;
        if (!list || !list->is_array())
            continue;
        for (const json::value &entry : list->get_array())
            if (const json::object *warehouse = entry.if_object(); warehouse && stockWhole(warehouse->if_contains("id")) == id)
                return warehouse;
    }
    return nullptr;
}

// A missing row and a row without a name both give JSON null, so callers can pass the result of a
// lookup on without checking it.
json::value stockNameOf(const json::object *row)
{
    if (!row)
        return nullptr;
    const json::value *name = row->if_contains("name");
    return name ? *name : json::value(nullptr);
}

// An id that matches no warehouse is still shown, with a null name beside it.
json::object stockWarehouseRef(const State &state, qint64 id)
{
    return json::object{{"id", id}, {"name", stockNameOf(stockWarehouse(state, id))}};
}

// Without a user both members are null; a user id that is not in the table keeps its id and gets a
// null name.
json::object stockUserRef(const State &state, std::optional<qint64> userId)
{
    const json::object *user = userId ? state.find("users", *userId) : nullptr;
    return json::object{{"id", userId ? json::value(*userId) : json::value(nullptr)}, {"name", stockNameOf(user)}};
}

// Copies a member out, with null for a missing one, so the response has the same members whatever
// the row holds.
json::value stockField(const json::object &row, std::string_view key)
{
    const json::value *value = row.if_contains(jkey(key));
    return value ? *value : json::value(nullptr);
}

// What a stock row shows of its product: enough for the levels list to name it and judge it low.
json::object stockProductRef(const json::object &product)
{
    return json::object{{"id", stockField(product, "id")},
                        {"name", stockField(product, "name")},
                        {"sku", stockField(product, "sku")},
                        {"specs", stockField(product, "specs")},
                        {"reorder_level", stockField(product, "reorder_level")}};
}

// Adds a signed delta to the one row for this product and warehouse, or creates that row with the
// delta as its quantity. With 10 in stock, a delta of -4 leaves 6; with no row yet, a delta of -4
// creates one holding -4. It writes no ledger row, so the caller has to follow it with
// recordMovement.
void stockMove(State &state, qint64 productId, qint64 warehouseId, double delta, const QString &now)
{
    const json::array &rows = state.rows(kStockRows);
    for (const std::size_t place : state.lookup(kStockRows, Indexes::stockByProduct(), std::to_string(productId))) {
        const json::object *found = rows[place].if_object();
        // The index narrows the rows by product alone, and its key drops fractions, so both ids
        // are compared again here.
        if (!found || stockWhole(found->if_contains(jkey(kStockProductId))) != productId
            || stockWhole(found->if_contains(jkey(kStockWarehouseId))) != warehouseId)
            continue;
        // The row is fetched again through rowAt because the array above is read-only. The return
        // after the write keeps the loop from going on over a lookup made before the change.
        json::object &stock = state.rowAt(kStockRows, place);
        stock[jkey(kStockQuantity)] = numberOf(stock.if_contains(jkey(kStockQuantity))).value_or(0) + delta;
        stock["updated_at"] = jstr(now);
        return;
    }
    // The new row carries no id: the levels list derives one from the row's place in the table.
    state.append(kStockRows, json::object{{jkey(kStockProductId), productId},
                                          {jkey(kStockWarehouseId), warehouseId},
                                          {jkey(kStockQuantity), delta},
                                          {"updated_at", jstr(now)}});
}

// Accepts 1 and true in any letter case; other text, such as yes or on, counts as false.
bool stockTruthy(const QString &value)
{
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// GET /stock: one row per product and warehouse with the product and warehouse named, a group
// counting its variants' stock in the same warehouse.
Response stockLevels(const Request &request, State &state)
{
    qint64 page = 1, perPage = 10;
    QString search, sort, dir;
    bool low = false;
    // Becomes the name under which the selection is asked for, so whatever changes which rows are
    // kept, or their order, has to end up in it.
    QString selected = QStringLiteral("stock levels");
    for (const auto &[key, value] : request.query) {
        // The page and its size are left out of the name, so the pages of one list share a
        // selection. Text that is not a number reads as 0 here and is passed on to Response::paged
        // as it is.
        if (key == QLatin1String("page")) {
            page = value.toLongLong();
            continue;
        }
        if (key == QLatin1String("per_page")) {
            perPage = value.toLongLong();
            continue;
        }
        selected += QLatin1Char('\n') + key + QLatin1Char('=') + value;
        if (key == QLatin1String("search"))
            search = value;
        else if (key == QLatin1String("sort"))
            sort = value;
        else if (key == QLatin1String("dir"))
            dir = value;
        else if (key == QLatin1String("low"))
            low = stockTruthy(value);
    }
    const json::array &rows = state.rows(kStockRows);
    // The two tables named are the ones the filter below reads; a filter that starts reading a
    // third table has to add it here.
    const State::Selection kept = state.selection(selected, {kStockRows, "products"}, [&] {
        std::vector<std::size_t> places;
        for (std::size_t place = 0; place < rows.size(); ++place) {
            const json::object *row = rows[place].if_object();
            const std::optional<qint64> productId = row ? stockWhole(row->if_contains(jkey(kStockProductId))) : std::nullopt;
            const json::object *product = productId ? state.find("products", *productId) : nullptr;
            // A stock row whose product is gone is not listed. The row builder further down counts
            // on this when it dereferences the product without a check.
            if (!product)
                continue;
            if (!search.isEmpty() && !textOf(*product, "name").contains(search, Qt::CaseInsensitive)
                && !textOf(*product, "sku").contains(search, Qt::CaseInsensitive))
                continue;
            const double quantity = numberOf(row->if_contains(jkey(kStockQuantity))).value_or(0);
            // A quantity equal to the reorder level is still low: with a level of 5, a quantity of
            // 5 stays and 6 is dropped. A missing level counts as 0, so such a product is low at 0
            // or below.
            if (low && quantity > numberOf(product->if_contains("reorder_level")).value_or(0))
                continue;
            places.push_back(place);
        }
        // Other sort names are ignored and leave the rows in table order. The sort is stable, so
        // rows with equal values keep table order too, whichever direction is chosen.
        if (sort == QLatin1String("quantity") || sort == QLatin1String("updated_at")) {
            const bool descending = dir == QLatin1String("desc");
            const json::string key = jstr(sort);
            std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
                // The places hold objects only, since the filter above needed a product id from
                // the row to keep it.
                const json::object &x = rows[a].get_object();
                const json::object &y = rows[b].get_object();
                const bool less = sort == QLatin1String("quantity")
                    ? numberOf(x.if_contains(key)).value_or(0) < numberOf(y.if_contains(key)).value_or(0)
                    : textOf(x.if_contains(key)) < textOf(y.if_contains(key));
                // Written as the comparison with its sides swapped, not as the opposite of less:
                // that would be true for equal rows, which std::stable_sort does not allow in a
                // comparator.
                const bool greater = sort == QLatin1String("quantity")
                    ? numberOf(y.if_contains(key)).value_or(0) < numberOf(x.if_contains(key)).value_or(0)
                    : textOf(y.if_contains(key)) < textOf(x.if_contains(key));
                return descending ? greater : less;
            });
        }
        return places;
    });
    // Here i counts within the selection, and the selection turns it into a place in the stock
    // table.
    return Response::paged(qint64(kept->size()), page, perPage, [&](std::size_t i) -> json::value {
        const json::object &row = rows[(*kept)[i]].get_object();
        const qint64 productId = stockWhole(row.if_contains(jkey(kStockProductId))).value_or(0);
        const qint64 warehouseId = stockWhole(row.if_contains(jkey(kStockWarehouseId))).value_or(0);
        const json::object &product = *state.find("products", productId);
        // Variants have stock rows of their own, under their own ids. Two variants holding 3 and 4
        // in this warehouse give a count of 2 and a quantity of 7; a variant without a usable id
        // is counted but adds no quantity.
        qint64 variants = 0;
        double variantsQuantity = 0;
        if (const json::value *list = product.if_contains("variants"); list && list->is_array())
            for (const json::value &entry : list->get_array())
                if (const json::object *variant = entry.if_object()) {
                    ++variants;
                    if (const std::optional<qint64> id = stockWhole(variant->if_contains("id")))
                        variantsQuantity += StockBook::quantityIn(state, *id, warehouseId);
                }
        // The id is the place in the table plus one, not the position in the list, so filtering or
        // sorting does not change it: the row at place 4 is 5 on whichever page it appears.
        return json::object{{"id", qint64((*kept)[i]) + 1},
                            {jkey(kStockProductId), productId},
                            {jkey(kStockWarehouseId), warehouseId},
                            {jkey(kStockQuantity), stockField(row, kStockQuantity)},
                            {"variants_count", variants},
                            {"variants_quantity", variantsQuantity},
                            {"updated_at", stockField(row, "updated_at")},
                            {"product", stockProductRef(product)},
                            {"warehouse", stockWarehouseRef(state, warehouseId)}};
    });
}

// One item of a posted document after its checks, ready to be applied.
struct StockDocLine
{
    qint64 productId;
    const json::object *product;
    // Its meaning follows the document: the amount to move for a transfer, the signed change for
    // an adjustment, the counted total for a count.
    double value;
};

// POST /stock/documents: checks, then moves the stock once per uuid.
Response saveDocument(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    const QString uuid = stringOf(body, kStockUuid);
    if (uuid.isEmpty())
        return invalid(kStockUuid, QStringLiteral("The document needs a uuid."));
    // The search for an earlier document comes before the other checks, so a repeated post gets
    // the stored document back even if the rest of its body differs, and no stock moves a second
    // time.
    const json::array &documents = state.rows(kDocuments);
    for (const std::size_t place : state.lookup(kDocuments, kDocumentByUuid, uuid.toStdString()))
        if (const json::object *found = documents[place].if_object(); found && stringOf(*found, kStockUuid) == uuid)
            return Response::ok(*found);

    const QString type = stringOf(body, "type");
    const bool transfer = type == QLatin1String(kTransfer);
    if (!transfer && type != QLatin1String(kAdjustment))
        return invalid("type", QStringLiteral("The type must be transfer or adjustment."));
    // The right asked for depends on the type, so this has to follow the type check: past that
    // point, what is not a transfer is an adjustment.
    if (!userCan(state, request.userId, transfer ? "inventory.transfer" : "inventory.adjust"))
        return Response::error(403, QStringLiteral("This action is unauthorized."));
    const std::optional<qint64> from = stockWhole(body.if_contains(jkey(kStockWarehouseId)));
    if (!from || !stockWarehouse(state, *from))
        return invalid(kStockWarehouseId, QStringLiteral("Choose a warehouse."));
    // Stays empty for an adjustment, which is what later decides whether the document gets its
    // target warehouse members.
    std::optional<qint64> to;
    if (transfer) {
        to = stockWhole(body.if_contains(jkey(kToWarehouseId)));
        if (!to || !stockWarehouse(state, *to))
            return invalid(kToWarehouseId, QStringLiteral("Choose the warehouse to transfer to."));
        if (*to == *from)
            return invalid(kToWarehouseId, QStringLiteral("The two warehouses must differ."));
    }
    const QString reason = stringOf(body, "reason");
    // An adjustment with the reason count gives totals found on the shelf instead of changes. The
    // same reason on a transfer has no effect.
    const bool count = !transfer && reason == QLatin1String("count");
    const json::value *itemsValue = body.if_contains(jkey(kStockItems));
    if (!itemsValue || !itemsValue->is_array() || itemsValue->get_array().empty())
        return invalid(kStockItems, QStringLiteral("Add at least one product."));
    // The items are checked in a pass of their own before any stock moves, so a bad third item
    // leaves the first two unapplied.
    std::vector<StockDocLine> lines;
    for (const json::value &entry : itemsValue->get_array()) {
        const json::object *item = entry.if_object();
        const std::optional<qint64> productId = item ? stockWhole(item->if_contains(jkey(kStockProductId))) : std::nullopt;
        const json::object *product = productId ? state.find("products", *productId) : nullptr;
        if (!product)
            return invalid(kStockItems, QStringLiteral("An item names a product that does not exist."));
        const std::optional<double> value = numberOf(item->if_contains(jkey(count ? kCounted : kStockQuantity)));
        // A count may be 0, as an empty shelf is a valid finding, but not negative. A transfer has
        // to move more than 0, and an adjustment may go either way but not be 0.
        if (!value || (count ? *value < 0 : (transfer ? *value <= 0 : *value == 0)))
            return invalid(kStockItems, QStringLiteral("Every item needs a valid quantity."));
        lines.push_back({*productId, product, *value});
    }

    // Read once, so the stock rows, the ledger rows and the document carry the same time.
    const QString now = SyncControl::serverTime(state);
    for (const StockDocLine &line : lines) {
        if (transfer) {
            // Each side is moved and then recorded, because the ledger row reads the balance after
            // the move. With 10 here and 2 in the target, a transfer of 4 records -4 with a
            // balance of 6, then +4 with a balance of 6.
            stockMove(state, line.productId, *from, -line.value, now);
            StockBook::recordMovement(state, line.productId, *from, -line.value, QStringLiteral("transfer_out"),
                                      request.userId, now);
            stockMove(state, line.productId, *to, line.value, now);
            StockBook::recordMovement(state, line.productId, *to, line.value, QStringLiteral("transfer_in"),
                                      request.userId, now);
            continue;
        }
        // A count is turned into the difference from the quantity held at this moment: counting 8
        // where 10 are held gives -2. It is worked out line by line, so a second line counting the
        // same product at 8 sees the new quantity and gives 0, which is still recorded.
        const double delta = count ? line.value - StockBook::quantityIn(state, line.productId, *from) : line.value;
        stockMove(state, line.productId, *from, delta, now);
        StockBook::recordMovement(state, line.productId, *from, delta, QString::fromLatin1(kAdjustment),
                                  request.userId, now);
    }

    const qint64 id = state.nextId(kDocuments);
    json::object document{{"id", id},
                          {jkey(kStockUuid), jstr(uuid)},
                          {"type", jstr(type)},
                          {"number", jstr(QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0')))},
                          {"reason", transfer ? json::value(nullptr) : json::value(jstr(reason))},
                          {jkey(kStockWarehouseId), *from},
                          {"warehouse", stockWarehouseRef(state, *from)},
                          {"warehouse_name", stockNameOf(stockWarehouse(state, *from))},
                          {"user", stockUserRef(state, request.userId)},
                          {"items_count", qint64(lines.size())},
                          {jkey(kStockItems), *itemsValue},
                          {"created_at", jstr(now)}};
    // An adjustment's document lacks these two members altogether instead of holding nulls.
    if (to) {
        document[jkey(kToWarehouseId)] = *to;
        document["to_warehouse"] = stockWarehouseRef(state, *to);
    }
    return Response::ok(state.append(kDocuments, std::move(document)), QStringLiteral("Saved."));
}

} // namespace

namespace StockBook {

// Finds the row by the same test as stockMove and takes the first match as it does, so a quantity
// read here is the one that function changes. A row without a readable quantity gives 0.
double quantityIn(const State &state, qint64 productId, qint64 warehouseId)
{
    const json::array &rows = state.rows(kStockRows);
    for (const std::size_t place : state.lookup(kStockRows, Indexes::stockByProduct(), std::to_string(productId)))
        if (const json::object *row = rows[place].if_object();
            row && stockWhole(row->if_contains(jkey(kStockProductId))) == productId
            && stockWhole(row->if_contains(jkey(kStockWarehouseId))) == warehouseId)
            return numberOf(row->if_contains(jkey(kStockQuantity))).value_or(0);
    return 0;
}

// The name and sku are copied into the ledger row, so it goes on showing them as they were when
// the stock moved. An unknown product is still recorded, with both null.
void recordMovement(State &state, qint64 productId, qint64 warehouseId, double delta, const QString &type,
                    std::optional<qint64> userId, const QString &now)
{
    const json::object *product = state.find("products", productId);
    const json::value name = stockNameOf(product);
    const json::value sku = product ? stockField(*product, "sku") : json::value(nullptr);
    state.append(kMovements, json::object{{"id", state.nextId(kMovements)},
                                          {jkey(kStockProductId), productId},
                                          {jkey(kStockWarehouseId), warehouseId},
                                          {jkey(kStockQuantity), delta},
                                          {"type", jstr(type)},
                                          {"product_name", name},
                                          {"sku", sku},
                                          {"product", json::object{{"id", productId}, {"name", name}, {"sku", sku}}},
                                          {"warehouse", stockWarehouseRef(state, warehouseId)},
                                          {"user", stockUserRef(state, userId)},
                                          {"balance_after", quantityIn(state, productId, warehouseId)},
                                          {"created_at", jstr(now)}});
}

} // namespace StockBook

void installStockRoutes(Server &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/stock"), stockLevels);
    // The stored rows already carry the product, warehouse and user by name, so the generic list
    // can serve them without a handler of its own.
    ListControl::servePaged(server, QStringLiteral("/stock/movements"), kMovements,
                            {.dateField = "created_at", .defaultSort = "id", .defaultDescending = true});
    ListControl::servePaged(server, QStringLiteral("/stock/expiring"), kBatches,
                            {.dateField = "expires_at", .defaultSort = "expires_at"});
    ListControl::servePaged(server, QStringLiteral("/stock/documents"), kDocuments,
                            {.dateField = "created_at", .defaultSort = "id", .defaultDescending = true});
    server.route(QStringLiteral("POST"), QStringLiteral("/stock/documents"), saveDocument);
}

} // namespace FakeApi
