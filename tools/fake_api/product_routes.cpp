/*
 * Answers the product calls of the fake API, and those of the category, brand and unit lists, from
 * the tables held in State. installProductRoutes binds each path to a handler. Reads skip rows
 * marked deleted and, for products, join in stock and variants through presented. Writes find the
 * row's place first, work on a copy or a fresh row, and put it back by that place or append it;
 * deletion only stamps the row. Lookups by parent, code or stock go through indexes that give
 * candidate places, and each candidate is checked again against its row before it is used.
 */
#include "product_routes.h"

#include "fake_server.h"
#include "route_helpers.h"
#include "routes.h"
#include "store_indexes.h"
#include "sync_routes.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <unordered_map>

// Products and their lookups as the client's products calls expect them: a paged list with
// the list screen's filters, one product with its stock and variants, a multipart save with
// an optional picture, soft deletion (so a pull tells the tills), the spreadsheet import and
// the categories, brands and units lists.
namespace FakeApi {

namespace {

constexpr auto kProducts = "/products";
constexpr auto kProduct = "/products/:id";
constexpr auto kImport = "/products/import";

constexpr std::string_view kProductsTable = "products";
constexpr std::string_view kStockTable = "stock";
constexpr std::string_view kWarehousesTable = "warehouses";
constexpr std::string_view kCategoriesTable = "categories";
constexpr std::string_view kUnitsTable = "units";
// Each name serves both as the table and as the URL path, since installProductRoutes puts a slash
// before it. Renaming one changes what the client must call.
constexpr std::array<std::string_view, 3> kLookups{"categories", "brands", "units"};

// Row keys.
constexpr std::string_view kId = "id";
constexpr std::string_view kName = "name";
constexpr std::string_view kSku = "sku";
constexpr std::string_view kBarcodes = "barcodes";
constexpr std::string_view kBarcode = "barcode";
constexpr std::string_view kMultiplier = "multiplier";
constexpr std::string_view kPrice = "price";
constexpr std::string_view kParentId = "parent_id";
constexpr std::string_view kVariants = "variants";
constexpr std::string_view kProductType = "type";
constexpr std::string_view kStock = "stock";
constexpr std::string_view kSpecs = "specs";
constexpr std::string_view kImageUrl = "image_url";
constexpr std::string_view kIsActive = "is_active";
constexpr std::string_view kIsFavorite = "is_favorite";
constexpr std::string_view kTrackStock = "track_stock";
constexpr std::string_view kCategoryId = "category_id";
constexpr std::string_view kUnitId = "unit_id";
constexpr std::string_view kSellPrice = "sell_price";
constexpr std::string_view kReorderLevel = "reorder_level";
constexpr std::string_view kCreatedAt = "created_at";
constexpr std::string_view kUpdatedAt = "updated_at";
constexpr std::string_view kDeletedAt = "deleted_at";
constexpr std::string_view kProductIdField = "product_id";
constexpr std::string_view kProductWarehouseId = "warehouse_id";
constexpr std::string_view kBranchId = "branch_id";
constexpr std::string_view kIsDefault = "is_default";
constexpr std::string_view kProductQuantity = "quantity";
constexpr std::string_view kSymbol = "symbol";
constexpr std::string_view kIcon = "icon";
constexpr std::string_view kRows = "rows";
constexpr std::string_view kCreated = "created";
constexpr std::string_view kUpdated = "updated";
constexpr std::string_view kErrors = "errors";

// Form fields of a product save that are not stored as they come.
constexpr std::string_view kOpeningStock = "opening_stock";
constexpr std::string_view kOpeningExpiresAt = "opening_expires_at";
constexpr auto kImageField = "image";

// Import row fields.
constexpr std::string_view kImportCategory = "category";
constexpr std::string_view kImportUnit = "unit";

// Query parameters of the list.
constexpr auto kProductSearchParam = "search";
constexpr auto kCategoryParam = "category_id";
constexpr auto kOnlyParentsParam = "only_parents";
constexpr auto kLowStockParam = "low_stock";
constexpr auto kFavoritesParam = "favorites";
constexpr auto kIsActiveParam = "is_active";
constexpr auto kProductSortParam = "sort";
constexpr auto kProductDirParam = "dir";
constexpr auto kProductPageParam = "page";
constexpr auto kProductPerPageParam = "per_page";
constexpr qint64 kProductDefaultPerPage = 15;
// The sort parameter is used directly as a row key, so this list bounds which fields a request can
// order by; another value is answered with 422.
constexpr std::array<std::string_view, 3> kSortable{"name", "sell_price", "created_at"};

// How form fields are typed when stored.
constexpr std::array<std::string_view, 6> kFlagFields{"track_stock", "allow_negative", "track_serials",
                                                      "track_expiry", "is_active", "is_favorite"};
// Text in these fields is stored as a number, or as null when it does not parse, so idOf can
// compare it with row ids.
constexpr std::array<std::string_view, 4> kIdFields{"category_id", "brand_id", "unit_id", "parent_id"};
// opening_stock is listed although it never becomes part of a product: save reads it as a number
// before taking it out of the fields.
constexpr std::array<std::string_view, 8> kNumberFields{"sell_price",  "cost_price",  "wholesale_price",
                                                        "min_price",   "tax_rate",    "max_discount_percent",
                                                        "reorder_level", "opening_stock"};
// The form sends every field it holds and leaves out the empty ones, so an update that lacks
// one of these cleared it. Cost is left alone: only users who see it send it.
constexpr std::array<std::string_view, 10> kClearedWhenAbsent{"sku",       "category_id", "brand_id",
                                                              "unit_id",   "wholesale_price", "min_price",
                                                              "max_discount_percent", "description",
                                                              "barcodes",  "specs"};

template<std::size_t N>
bool oneOf(const std::array<std::string_view, N> &list, std::string_view key)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

// A missing deleted_at and a null one both mean live, so rows created here need not carry the key.
bool isLive(const json::object &row)
{
    const json::value *deleted = row.if_contains(kDeletedAt);
    return !deleted || deleted->is_null();
}

// The id passes through a double and any fraction is cut off. An empty result means there was no
// number to read, which callers use to tell a product without a parent or category from one that
// has it.
std::optional<qint64> idOf(const json::value *value)
{
    const std::optional<double> n = numberOf(value);
    return n ? std::optional<qint64>(qint64(*n)) : std::nullopt;
}

// Whole numbers stay integers, so a saved price of 12 reads back as 12.
json::value numberValue(double d)
{
    // 12.0 survives the trip through qint64 and is stored as the integer 12; 12.5 would become 12,
    // which differs, so it stays a double.
    if (d == double(qint64(d)))
        return qint64(d);
    return d;
}

// Missing, empty and unreadable text all give an empty result. A caller that must refuse bad text,
// as list does for the page, has to check separately whether the parameter was sent.
std::optional<qint64> queryId(const Request &request, const char *key)
{
    const std::optional<QString> text = request.queryValue(QLatin1String(key));
    if (!text || text->isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Only "0" and "false" in any case turn a flag off; other text turns it on. A missing or empty
// parameter takes the fallback.
bool queryFlag(const Request &request, const char *key, bool fallback)
{
    const std::optional<QString> text = request.queryValue(QLatin1String(key));
    if (!text || text->isEmpty())
        return fallback;
    return *text != QLatin1String("0") && text->compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// A live row to read.
const json::object *liveRow(const State &state, std::string_view table, qint64 id)
{
    const json::object *row = state.find(table, id);
    return row && isLive(*row) ? row : nullptr;
}

// The place of a live row, for a route that reads it first and changes it at the end.
std::optional<std::size_t> livePlace(const State &state, std::string_view table, const std::optional<qint64> &id)
{
    if (!id)
        return std::nullopt;
    const std::optional<std::size_t> place = state.positionOf(table, *id);
    // A deleted row counts as absent, so saving or deleting it again answers 404.
    return place && isLive(state.rows(table)[*place].get_object()) ? place : std::nullopt;
}

Response notFound()
{
    return Response::error(404, QStringLiteral("Not found."));
}

// Index keys are text, so ids are filed and looked up in this one form; kByParent and every lookup
// by parent or product must use it.
std::string idKey(qint64 id)
{
    return std::to_string(id);
}

// Products by their parent: a group's variants.
const Index kByParent{"parent_id", [](const json::object &row, std::vector<std::string> &keys) {
                          // A row without a readable parent files no key, so standalone products
                          // and the groups themselves are not in this index.
                          if (const std::optional<qint64> parent = idOf(row.if_contains(kParentId)))
                              keys.push_back(idKey(*parent));
                      }};

// The places of a group's live variants, in table order.
std::vector<std::size_t> variantsOf(const State &state, qint64 id)
{
    std::vector<std::size_t> found;
    const json::array &products = state.rows(kProductsTable);
    for (const std::size_t place : state.lookup(kProductsTable, kByParent, idKey(id))) {
        const json::object *child = products[place].if_object();
        // The index files rows whatever their deleted_at says, so deleted variants are dropped
        // here.
        if (child && isLive(*child) && idOf(child->if_contains(kParentId)) == id)
            found.push_back(place);
    }
    return found;
}

// A product's stock: {warehouse id as text: quantity}.
json::object stockOf(const State &state, qint64 productId)
{
    // JSON object keys are text, hence the warehouse id as a string: 5 pieces in warehouse 1 and 2
    // in warehouse 3 give {"1": 5, "3": 2}.
    json::object stock;
    const json::array &rows = state.rows(kStockTable);
    for (const std::size_t place : state.lookup(kStockTable, Indexes::stockByProduct(), idKey(productId))) {
        const json::object *row = rows[place].if_object();
        const std::optional<qint64> product = row ? idOf(row->if_contains(kProductIdField)) : std::nullopt;
        const std::optional<qint64> warehouse = row ? idOf(row->if_contains(kProductWarehouseId)) : std::nullopt;
        if (!product || !warehouse || *product != productId)
            continue;
        const json::value *quantity = row->if_contains(kProductQuantity);
        // Assignment, not addition: if two rows name the same warehouse, the later one stands.
        // setStock keeps to one row per product and warehouse by changing a row it finds. A row
        // without a quantity shows as 0.
        stock[std::to_string(*warehouse)] = quantity ? *quantity : json::value(0);
    }
    return stock;
}

double totalOf(const json::object &stock)
{
    // A quantity that is not a number adds nothing to the sum.
    double total = 0;
    for (const auto &entry : stock)
        total += numberOf(&entry.value()).value_or(0);
    return total;
}

// A product as the service answers it: its stock per warehouse and, for a group, its live
// variants with theirs.
json::object presented(const json::object &row, const State &state)
{
    // Works on a copy, so the joined stock and variants reach the answer but never the stored row.
    json::object out = row;
    const qint64 id = idOf(row.if_contains(kId)).value_or(0);
    out[kStock] = stockOf(state, id);
    json::array variants;
    const json::array &products = state.rows(kProductsTable);
    for (const std::size_t place : variantsOf(state, id)) {
        const json::object &child = products[place].get_object();
        json::object variant = child;
        variant[kStock] = stockOf(state, idOf(child.if_contains(kId)).value_or(0));
        variants.push_back(std::move(variant));
    }
    // The key is added only when there are live variants, so a plain product does not gain an
    // empty list.
    if (!variants.empty())
        out[kVariants] = std::move(variants);
    return out;
}

bool hasCode(const json::object &row, const QString &code)
{
    // The whole code must match, without regard to case. Pass a code that is not empty: an empty
    // one would match a product whose SKU reads as empty text, which is why the callers here test
    // for that first.
    if (textOf(row.if_contains(kSku)).compare(code, Qt::CaseInsensitive) == 0)
        return true;
    if (const json::value *barcodes = row.if_contains(kBarcodes); barcodes && barcodes->is_array())
        for (const json::value &entry : barcodes->get_array())
            if (entry.is_object() && textOf(entry.get_object().if_contains(kBarcode)).compare(code, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// The shelf stock of a product: its own, or its variants' for a group.
double shelfStock(const json::object &row, const State &state)
{
    const qint64 id = idOf(row.if_contains(kId)).value_or(0);
    const std::vector<std::size_t> variants = variantsOf(state, id);
    // Stock rows of the group itself count only while it has no live variants. With variants
    // holding 3 and 4 the result is 7, whatever the group's own rows say.
    if (variants.empty())
        return totalOf(stockOf(state, id));
    double total = 0;
    const json::array &products = state.rows(kProductsTable);
    for (const std::size_t place : variants)
        total += totalOf(stockOf(state, idOf(products[place].get_object().if_contains(kId)).value_or(0)));
    return total;
}

bool productTracksStock(const json::object &row)
{
    // Tracking is the default: only an explicit false turns it off, so a missing or non-boolean
    // flag still tracks. A service never does, even with the flag set.
    const json::value *track = row.if_contains(kTrackStock);
    if (track && track->is_bool() && !track->get_bool())
        return false;
    return textOf(row.if_contains(kProductType)) != QLatin1String("service");
}

Response list(const Request &request, State &state)
{
    const std::optional<qint64> page = queryId(request, kProductPageParam);
    const std::optional<qint64> perPage = queryId(request, kProductPerPageParam);
    // queryId gives an empty result for both a missing and an unreadable value, so the raw
    // parameter is asked for again: no page at all is fine, while "page=abc" or "page=0" gets 422.
    if ((request.queryValue(QLatin1String(kProductPageParam)) && (!page || *page < 1))
        || (request.queryValue(QLatin1String(kProductPerPageParam)) && (!perPage || *perPage < 1)))
        return Response::error(422, QStringLiteral("The page and page size must be whole numbers from 1."));

    const QString sort = request.queryValue(QLatin1String(kProductSortParam)).value_or(QString());
    const std::string field = sort.toStdString();
    if (!sort.isEmpty() && !oneOf(kSortable, field))
        return Response::error(422, QStringLiteral("The list cannot be sorted by %1.").arg(sort));
    // Only the exact text "desc" reverses the order; anything else, or nothing, sorts ascending.
    const bool descending = request.queryValue(QLatin1String(kProductDirParam)) == QStringLiteral("desc");
    const QString search = request.queryValue(QLatin1String(kProductSearchParam)).value_or(QString()).trimmed();
    const std::optional<qint64> category = queryId(request, kCategoryParam);
    const bool onlyParents = queryFlag(request, kOnlyParentsParam, false);
    const bool lowStock = queryFlag(request, kLowStockParam, false);
    const bool favorites = queryFlag(request, kFavoritesParam, false);
    // -1: either; 0: inactive only; 1: active only.
    const std::optional<QString> activeText = request.queryValue(QLatin1String(kIsActiveParam));
    // The flag's true or false becomes 1 or 0, and an empty parameter counts as not sent, giving
    // -1.
    const int active = activeText && !activeText->isEmpty() ? int(queryFlag(request, kIsActiveParam, true)) : -1;

    // Everything but the page names the products kept, so paging through them works them out once.
    QString selected = QStringLiteral("products");
    // "search=tea&page=2" gives the key "products", a line break, "search=tea", the same as for
    // page 1. A new query filter joins the key by itself, but a filter that depends on anything
    // outside the query must be added here, or requests with different results would share one
    // selection.
    for (const auto &[key, value] : request.query)
        if (key != QLatin1String(kProductPageParam) && key != QLatin1String(kProductPerPageParam))
            selected += QLatin1Char('\n') + key + QLatin1Char('=') + value;

    const json::array &products = state.rows(kProductsTable);
    // Collects places in the products table rather than rows, in table order, applying the filters
    // one after another. It may read only what the key above and the tables named to
    // state.selection cover, or a kept selection could go stale.
    const auto pick = [&] {
        std::vector<std::size_t> places;
        for (std::size_t place = 0; place < products.size(); ++place) {
            const json::object *row = products[place].if_object();
            if (!row || !isLive(*row))
                continue;
            // A row with a parent is a variant; this leaves it out of the list, where it still
            // appears inside its group.
            if (onlyParents && idOf(row->if_contains(kParentId)))
                continue;
            // A product without a category compares as an empty value, so it never matches a
            // requested one.
            if (category && idOf(row->if_contains(kCategoryId)) != category)
                continue;
            // The name matches on any part, but a code only as a whole: "tea" finds "Green Tea",
            // while half a barcode finds nothing.
            if (!search.isEmpty() && !textOf(row->if_contains(kName)).contains(search, Qt::CaseInsensitive)
                && !hasCode(*row, search))
                continue;
            if (favorites && !(row->if_contains(kIsFavorite) && row->at(kIsFavorite) == true))
                continue;
            if (active >= 0) {
                const json::value *flag = row->if_contains(kIsActive);
                // A missing or non-boolean flag counts as active, so such a product shows under
                // is_active=1.
                const bool isActive = !(flag && flag->is_bool() && !flag->get_bool());
                if (int(isActive) != active)
                    continue;
            }
            // Placed last because it looks up variants and stock for each row; the cheaper tests
            // have already thinned the rows by then.
            if (lowStock && !ProductBook::runsLow(*row, state))
                continue;
            places.push_back(place);
        }
        // Without a sort field the rows stay in table order.
        if (sort.isEmpty())
            return places;
        // Each row's sort value read once: numbers order as numbers unless both are text.
        struct SortValue
        {
            std::optional<double> number;
            bool text = false;
            QString shown;
        };
        std::unordered_map<std::size_t, SortValue> values;
        values.reserve(places.size());
        for (const std::size_t place : places) {
            const json::value *value = products[place].get_object().if_contains(field);
            values[place] = SortValue{numberOf(value), value && value->is_string(), textOf(value)};
        }
        // Descending swaps the comparison instead of reversing the result, so rows with equal
        // values keep their table order in both directions.
        std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
            const SortValue &x = values[a];
            const SortValue &y = values[b];
            // Prices 9 and 10 order as numbers, 9 first. Two names "9" and "10" are both text, so
            // "10" comes first. Text is compared with case, so "Zebra" sorts before "apple".
            const bool numeric = x.number && y.number && !(x.text && y.text);
            const bool less = numeric ? *x.number < *y.number : x.shown < y.shown;
            const bool more = numeric ? *y.number < *x.number : y.shown < x.shown;
            return descending ? more : less;
        });
        return places;
    };
    // Only the low-stock filter reads the stock, so a sale between two pages of any other list
    // leaves its rows as they were worked out.
    const State::Selection kept = lowStock ? state.selection(selected, {kProductsTable, kStockTable}, pick)
                                           : state.selection(selected, {kProductsTable}, pick);

    // The selection holds only places, and each row is read and joined with its stock as the
    // answer is built, so quantities are current even when the selection was worked out earlier.
    // Without a page size, 15 rows make a page.
    return Response::paged(qint64(kept->size()), page.value_or(1), perPage.value_or(kProductDefaultPerPage),
                           [&](std::size_t i) { return presented(products[(*kept)[i]].get_object(), state); });
}

Response show(const Request &request, State &state)
{
    const std::optional<qint64> id = request.idParam();
    // A variant can be asked for by its own id too; it is answered as a product in its own right.
    const json::object *row = id ? liveRow(state, kProductsTable, *id) : nullptr;
    if (!row)
        return notFound();
    return Response::ok(presented(*row, state));
}

// A form field's text as the stored value of its key.
json::value typedField(std::string_view key, const QString &text)
{
    // Anything but "0" and "false" is stored as true, so a form must send one of those two to
    // switch a flag off.
    if (oneOf(kFlagFields, key))
        return text != QLatin1String("0") && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    // Multiplier and price are keys of a barcode entry rather than of the product. " 12.50 " is
    // stored as 12.5 and "12" as the integer 12; text that is not a number becomes null, so no
    // text lands in a numeric field.
    if (oneOf(kIdFields, key) || oneOf(kNumberFields, key) || key == kMultiplier || key == kPrice) {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        return ok ? numberValue(d) : json::value(nullptr);
    }
    return jstr(text);
}

// The form fields of a multipart save, each field's text typed the way products store it.
json::object productFields(const Request &request)
{
    json::object fields = formFields(request, typedField);
    // Keeps specs an object whatever the form sent, so a stored product never gets text or a list
    // there from a save.
    if (json::value *specs = fields.if_contains(kSpecs); specs && !specs->is_object())
        *specs = json::object();
    return fields;
}

std::optional<qint64> defaultWarehouse(const Request &request, const State &state)
{
    // Without the header any branch will do, and the first default warehouse in the table is
    // chosen.
    const std::optional<QByteArray> header = request.header("X-Branch-Id");
    const bool anyBranch = !header;
    const qint64 branch = header ? header->toLongLong() : 0;
    // Shared with scan by reference: it remembers the first fitting warehouse while the search for
    // a default goes on, and is still set after scan returns empty.
    std::optional<qint64> first;
    // The branch's default warehouse, else its first; none when it has no warehouse here.
    const auto scan = [&](const json::array &warehouses) -> std::optional<qint64> {
        // Returns early only for a default. For a branch with warehouses 5 and 6, where 6 is the
        // default, the result is 6; with no default among them scan returns empty and leaves 5 in
        // first.
        for (const json::value &value : warehouses) {
            const json::object *row = value.if_object();
            if (!row || (!anyBranch && idOf(row->if_contains(kBranchId)).value_or(0) != branch))
                continue;
            const std::optional<qint64> id = idOf(row->if_contains(kId));
            if (row->if_contains(kIsDefault) && row->at(kIsDefault) == true)
                return id;
            if (!first)
                first = id;
        }
        return std::nullopt;
    };
    if (const std::optional<qint64> chosen = scan(state.rows(kWarehousesTable)))
        return chosen;
    // The top table is enough if it held a warehouse of the branch, or if no branch was asked for;
    // the stores are searched only for a named branch that was not found.
    if (first || anyBranch)
        return first;
    // A branch of a further store: its warehouses live in that store's row, not at the top.
    for (const json::value &store : state.rows("stores")) {
        const json::value *warehouses = store.is_object() ? store.get_object().if_contains(kWarehousesTable) : nullptr;
        if (!warehouses || !warehouses->is_array())
            continue;
        if (const std::optional<qint64> chosen = scan(warehouses->get_array()))
            return chosen;
        // Checked after each store, so the search ends at the first store that has the branch and
        // does not pick a default from a later one.
        if (first)
            return first;
    }
    // Nothing fitted, so this is empty. Callers then leave the stock unset and still save the
    // product.
    return first;
}

// Sets the quantity, it does not add to it: a product with 7 in the warehouse and a call with 5
// ends at 5. A pair of product and warehouse without a row gets a new one.
void setStock(State &state, qint64 product, qint64 warehouse, double quantity)
{
    const json::array &rows = state.rows(kStockTable);
    for (const std::size_t place : state.lookup(kStockTable, Indexes::stockByProduct(), idKey(product))) {
        const json::object *row = rows[place].if_object();
        if (row && idOf(row->if_contains(kProductIdField)) == product && idOf(row->if_contains(kProductWarehouseId)) == warehouse) {
            state.rowAt(kStockTable, place)[kProductQuantity] = numberValue(quantity);
            return;
        }
    }
    state.append(kStockTable, json::object{{kProductIdField, product}, {kProductWarehouseId, warehouse}, {kProductQuantity, numberValue(quantity)}});
}

// A code as the index files it: codes match without regard to case.
std::string codeKey(const QString &code)
{
    // The index and its lookups must both go through here. Folding on one side only would make
    // codes with capitals impossible to find.
    return code.toCaseFolded().toStdString();
}

// Products by their codes: the SKU and every barcode.
const Index kByCode{"codes", [](const json::object &row, std::vector<std::string> &keys) {
                        // One product files under several keys: SKU "AB-1" with barcode "629"
                        // gives "ab-1" and "629". Empty codes are left out, or all products
                        // without a SKU would share a key.
                        if (const QString sku = textOf(row.if_contains(kSku)); !sku.isEmpty())
                            keys.push_back(codeKey(sku));
                        if (const json::value *barcodes = row.if_contains(kBarcodes); barcodes && barcodes->is_array())
                            for (const json::value &entry : barcodes->get_array())
                                if (entry.is_object())
                                    if (const QString code = textOf(entry.get_object().if_contains(kBarcode)); !code.isEmpty())
                                        keys.push_back(codeKey(code));
                    }};

// The place of the first live product, in table order, that carries one of `codes` and
// passes `also`.
std::optional<std::size_t> firstWithCode(const State &state, const QStringList &codes,
                                         const std::function<bool(const json::object &)> &also)
{
    // The best place so far over all codes. If the first code is found at place 7 and the second
    // at 3 and 9, the result moves from 7 to 3, so the order of the codes does not matter.
    std::optional<std::size_t> first;
    const json::array &products = state.rows(kProductsTable);
    for (const QString &code : codes) {
        if (code.isEmpty())
            continue;
        for (const std::size_t place : state.lookup(kProductsTable, kByCode, codeKey(code))) {
            // Relies on lookup giving places in ascending order: once one is at or past the best,
            // the rest cannot be earlier.
            if (first && place >= *first)
                break;
            const json::object *other = products[place].if_object();
            // The index also files deleted products, so their codes are free to be used again.
            // hasCode confirms the match on the row itself.
            if (other && isLive(*other) && hasCode(*other, code) && also(*other)) {
                first = place;
                // Leaves only the lookup of this code; the remaining codes may still lead to an
                // earlier product.
                break;
            }
        }
    }
    return first;
}

// The first code of `row` that another live product already carries.
std::optional<QString> takenCode(const State &state, const json::object &row, std::optional<qint64> self)
{
    QStringList codes;
    if (const QString sku = textOf(row.if_contains(kSku)); !sku.isEmpty())
        codes << sku;
    if (const json::value *barcodes = row.if_contains(kBarcodes); barcodes && barcodes->is_array())
        for (const json::value &entry : barcodes->get_array())
            if (entry.is_object())
                if (const QString code = textOf(entry.get_object().if_contains(kBarcode)); !code.isEmpty())
                    codes << code;
    // The product being saved is passed over, or no update could keep its own codes.
    const std::optional<std::size_t> taken = firstWithCode(state, codes, [&](const json::object &other) {
        return !(self && idOf(other.if_contains(kId)) == self);
    });
    if (!taken)
        return std::nullopt;
    const json::object &other = state.rows(kProductsTable)[*taken].get_object();
    // firstWithCode tells which product clashes but not on which code, so the codes are tried
    // again on that row, SKU before barcodes, to name one in the message.
    for (const QString &code : std::as_const(codes))
        if (hasCode(other, code))
            return code;
    return std::nullopt;
}

// Uploaded pictures, one per product, kept as the server's files are.
constexpr std::string_view kPicturesTable = "product_pictures";

void keepPicture(State &state, qint64 product, const FormPart &image)
{
    // JSON strings are no place for raw bytes, so the picture is kept as base64 and decoded again
    // in picture.
    const json::string data(image.data.toBase64().toStdString());
    const json::string type(image.contentType.isEmpty() ? std::string("image/jpeg") : image.contentType.toStdString());
    // The picture row carries the product's own id, so a new upload replaces the earlier picture
    // instead of adding a second.
    if (json::object *row = state.findById(kPicturesTable, product)) {
        (*row)["data"] = data;
        (*row)["content_type"] = type;
        return;
    }
    state.append(kPicturesTable, json::object{{kId, product}, {"data", data}, {"content_type", type}});
}

// "/storage/products/12.jpg": the picture last uploaded for product 12.
Response picture(const Request &request, State &state)
{
    QString file = request.params.value(QStringLiteral("file"));
    if (!file.endsWith(QLatin1String(".jpg")))
        return Response::error(404, QStringLiteral("Not found."));
    bool ok = false;
    // "12.jpg" loses its last four characters and leaves 12. The name ends in .jpg for every
    // picture; the real type is the one stored with it and sent back as the content type.
    const qint64 id = file.chopped(4).toLongLong(&ok);
    // Only the pictures table is asked, and remove leaves it alone, so the picture of a deleted
    // product is still answered.
    const json::object *row = ok ? state.find(kPicturesTable, id) : nullptr;
    if (!row)
        return Response::error(404, QStringLiteral("Not found."));
    // Reads both keys as strings without a test, so whatever writes this table must set both, as
    // keepPicture does.
    return Response::raw(200, QByteArray::fromBase64(QByteArray::fromStdString(std::string(row->at("data").as_string()))),
                         QByteArray::fromStdString(std::string(row->at("content_type").as_string())));
}

// Serves creating and updating alike: an id in the path means an update. The new state is built in
// a copy, and the product, its picture and its stock are written only after the name and code
// checks, so a refused save leaves the stored product as it was.
Response save(const Request &request, State &state)
{
    const json::object *existing = nullptr;
    std::size_t existingAt = 0;
    if (request.params.contains(QStringLiteral("id"))) {
        const std::optional<std::size_t> place = livePlace(state, kProductsTable, request.idParam());
        if (!place)
            return notFound();
        existingAt = *place;
        existing = &state.rows(kProductsTable)[existingAt].get_object();
    }
    json::object fields = productFields(request);
    // Taken out of the fields before they are copied into the row: the opening quantity belongs in
    // the stock table and the expiry date is not kept.
    const json::value opening = fields.contains(kOpeningStock) ? fields.at(kOpeningStock) : json::value(nullptr);
    fields.erase(kOpeningStock);
    fields.erase(kOpeningExpiresAt);
    // The form cannot change a product's id, which its stock, picture and variants refer to.
    fields.erase(kId);

    const QString now = SyncControl::serverTime(state);
    json::object row;
    if (existing) {
        row = *existing;
        // Runs before the form's fields are laid over the row. Barcodes and specs are cleared to
        // an empty list and object so that they keep their shape; the others become null.
        for (const std::string_view key : kClearedWhenAbsent)
            if (!fields.contains(key))
                row[jkey(key)] = key == kBarcodes ? json::value(json::array()) : key == kSpecs ? json::value(json::object()) : nullptr;
    } else {
        // The form's fields overwrite these defaults. The name starts empty so that a form without
        // one fails the check further down.
        row = json::object{{kId, state.nextId(kProductsTable)}, {kName, ""}, {kSku, nullptr},
                           {kBarcodes, json::array()}, {kParentId, nullptr}, {kProductType, "standard"},
                           {kTrackStock, true}, {kIsActive, true}, {kIsFavorite, false},
                           {kSpecs, json::object()}, {kImageUrl, nullptr}, {kCreatedAt, jstr(now)}};
    }
    // Every remaining field is stored under its own key, known or not. The update time is set
    // afterwards so that the server's time wins over one in the form.
    for (auto &entry : fields)
        row[entry.key()] = entry.value();
    row[kUpdatedAt] = jstr(now);

    // An update that does not send the name keeps the old one and passes; a name of blanks is
    // refused.
    if (textOf(row.if_contains(kName)).trimmed().isEmpty())
        return invalid(kName, QStringLiteral("The name field is required."));
    // The error is reported on the barcodes field even when the clashing code is the SKU.
    if (const std::optional<QString> taken = takenCode(state, row, idOf(row.if_contains(kId))))
        return invalid(kBarcodes, QStringLiteral("The code %1 has already been taken.").arg(*taken));

    const qint64 rowId = idOf(row.if_contains(kId)).value_or(0);
    // A save without a picture leaves image_url as it was. The address is built from the Host
    // header, so it leads back to the server under the name the client used, and for product 12
    // ends in "/storage/products/12.jpg", the path that picture answers.
    if (const FormPart *image = request.part(QLatin1String(kImageField))) {
        const QByteArray host = request.header("Host").value_or("127.0.0.1");
        row[kImageUrl] = jstr(QStringLiteral("http://%1/storage/products/%2.jpg").arg(QString::fromLatin1(host)).arg(rowId));
        keepPicture(state, rowId, *image);
    }
    if (existing) {
        state.rowAt(kProductsTable, existingAt) = row;
    } else {
        state.append(kProductsTable, row);
        // Only a new product takes opening stock; an update ignores the field. A quantity of 0 or
        // an unreadable one creates no stock row.
        if (const std::optional<double> quantity = numberOf(&opening); quantity && *quantity != 0)
            if (const std::optional<qint64> warehouse = defaultWarehouse(request, state))
                setStock(state, rowId, *warehouse, *quantity);
    }
    // Comes after setStock because presented reads the stock back from the store; the row was
    // appended as a copy so that it can still be used here.
    return Response::ok(presented(row, state), QStringLiteral("Saved."));
}

Response remove(const Request &request, State &state)
{
    const std::optional<qint64> id = request.idParam();
    const std::optional<std::size_t> place = livePlace(state, kProductsTable, id);
    if (!place)
        return notFound();
    // One time for the whole deletion, so a group and its variants carry the same stamp.
    const json::value now = jstr(SyncControl::serverTime(state));
    // A group goes with its variants.
    for (const std::size_t child : variantsOf(state, id.value_or(0))) {
        json::object &variant = state.rowAt(kProductsTable, child);
        variant[kDeletedAt] = now;
        variant[kUpdatedAt] = now;
    }
    json::object &row = state.rowAt(kProductsTable, *place);
    // Setting updated_at along with deleted_at makes the deletion count as a change to the row.
    // Stock rows are left as they are.
    row[kDeletedAt] = now;
    row[kUpdatedAt] = now;
    return Response::ok(nullptr, QStringLiteral("Deleted."));
}

// The id of the live lookup row named `name` (its symbol counts for a unit), made when absent.
qint64 lookupId(State &state, std::string_view table, const QString &name, const QString &now)
{
    // "Drinks" and "drinks" lead to the same row, and a unit is found by "kg" whether that is its
    // name or its symbol. A deleted row does not match, so its name gets a new row with a new id.
    for (const json::value &value : state.rows(table)) {
        const json::object *row = value.if_object();
        if (row && isLive(*row)
            && (textOf(row->if_contains(kName)).compare(name, Qt::CaseInsensitive) == 0
                || (table == kUnitsTable && textOf(row->if_contains(kSymbol)).compare(name, Qt::CaseInsensitive) == 0)))
            return idOf(row->if_contains(kId)).value_or(0);
    }
    const qint64 id = state.nextId(table);
    json::object row{{kId, id}, {kName, jstr(name)}, {kCreatedAt, jstr(now)}, {kUpdatedAt, jstr(now)}};
    if (table == kCategoriesTable)
        row[kIcon] = "category";
    state.append(table, std::move(row));
    return id;
}

// Stores each row as it is read and never rolls back: a bad row is noted under its position and
// skipped while the others go in. Of three new products where the second has no name, the answer
// has 2 created, 0 updated and an error under "2".
Response import(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    const json::value *rows = body.if_contains(kRows);
    if (!rows || !rows->is_array())
        return invalid(kRows, QStringLiteral("The rows must be a list."));

    const QString now = SyncControl::serverTime(state);
    qint64 created = 0;
    qint64 updated = 0;
    json::object errors;
    qint64 position = 0;
    for (const json::value &value : rows->get_array()) {
        ++position;
        // An entry that is not an object is treated as an empty one, so it is reported as lacking
        // a name.
        const json::object item = value.is_object() ? value.get_object() : json::object();
        const QString name = textOf(item.if_contains(kName)).trimmed();
        const std::optional<double> price = typedNumberOf(item.if_contains(kSellPrice));
        const std::string at = std::to_string(position);
        if (name.isEmpty()) {
            errors[at] = "The name is required.";
            continue;
        }
        if (!price) {
            errors[at] = "The selling price must be a number.";
            continue;
        }
        const QString barcode = textOf(item.if_contains(kBarcode)).trimmed();
        const QString sku = textOf(item.if_contains(kSku)).trimmed();

        // Either code is enough. Earlier rows of the same sheet are already stored, so a barcode
        // that appears twice creates a product once and then updates it.
        const std::optional<std::size_t> match =
            firstWithCode(state, {barcode, sku}, [](const json::object &) { return true; });
        // A matched product starts from its stored row and keeps whatever the sheet does not give;
        // unlike a form save, a missing column clears nothing.
        json::object row = match ? state.rows(kProductsTable)[*match].get_object()
                                 : json::object{{kId, state.nextId(kProductsTable)}, {kBarcodes, json::array()},
                                                {kParentId, nullptr}, {kProductType, "standard"}, {kTrackStock, true},
                                                {kIsActive, true}, {kIsFavorite, false}, {kSpecs, json::object()},
                                                {kImageUrl, nullptr}, {kCreatedAt, jstr(now)}};
        row[kName] = jstr(name);
        row[kSellPrice] = numberValue(*price);
        for (const std::string_view key : {std::string_view("cost_price"), std::string_view("wholesale_price"), kReorderLevel})
            if (const std::optional<double> number = typedNumberOf(item.if_contains(key)))
                row[jkey(key)] = numberValue(*number);
        if (!sku.isEmpty())
            row[kSku] = jstr(sku);
        // Adds the barcode to those the product has instead of replacing them, and skips it when
        // the product already carries the code, be it as SKU or barcode. Barcodes that are missing
        // or not a list are first turned into an empty one.
        if (!barcode.isEmpty() && !hasCode(row, barcode)) {
            json::array &codes = row[kBarcodes].is_array() ? row[kBarcodes].get_array() : row[kBarcodes].emplace_array();
            codes.push_back(json::object{{kBarcode, jstr(barcode)}, {kMultiplier, 1}, {kPrice, nullptr}, {"label", nullptr}});
        }
        // Unknown categories and units are created on the way, so a sheet can be imported before
        // those lists are filled.
        if (const QString category = textOf(item.if_contains(kImportCategory)).trimmed(); !category.isEmpty())
            row[kCategoryId] = lookupId(state, kCategoriesTable, category, now);
        if (const QString unit = textOf(item.if_contains(kImportUnit)).trimmed(); !unit.isEmpty())
            row[kUnitId] = lookupId(state, kUnitsTable, unit, now);
        row[kUpdatedAt] = jstr(now);

        // Read before the row is moved into the store below; the stock step still needs the id.
        const qint64 id = idOf(row.if_contains(kId)).value_or(0);
        if (match) {
            state.rowAt(kProductsTable, *match) = std::move(row);
            ++updated;
        } else {
            state.append(kProductsTable, std::move(row));
            ++created;
        }
        // The sheet's quantity replaces the stock in the chosen warehouse, for matched products as
        // well, and 0 is written too, unlike the opening stock of a save.
        if (const std::optional<double> quantity = typedNumberOf(item.if_contains(kProductQuantity)))
            if (const std::optional<qint64> warehouse = defaultWarehouse(request, state))
                setStock(state, id, *warehouse, *quantity);
    }
    json::object summary{{kCreated, created}, {kUpdated, updated}};
    // The errors key is present only when some row failed; the answer is a success either way.
    if (!errors.empty())
        summary[kErrors] = std::move(errors);
    return Response::ok(std::move(summary));
}

Handler lookupList(std::string_view table)
{
    // The captured view points at a string literal, so it stays valid for as long as the server
    // holds the handler. The same goes for the two handler makers below.
    return [table](const Request &, State &state) {
        json::array rows;
        for (const json::value &value : state.rows(table))
            if (value.is_object() && isLive(value.get_object()))
                rows.push_back(value);
        return Response::ok(std::move(rows));
    };
}

Handler lookupSave(std::string_view table)
{
    // Creates without an id in the path and updates with one. Unlike a product save, a field
    // missing from the body keeps its stored value.
    return [table](const Request &request, State &state) {
        const json::object *existing = nullptr;
        std::size_t existingAt = 0;
        if (request.params.contains(QStringLiteral("id"))) {
            const std::optional<std::size_t> place = livePlace(state, table, request.idParam());
            if (!place)
                return notFound();
            existingAt = *place;
            existing = &state.rows(table)[existingAt].get_object();
        }
        json::object body = request.jsonObject();
        // The id comes from the path or from nextId, never from the body.
        body.erase(kId);
        json::object row = existing ? *existing : json::object{{kId, state.nextId(table)}};
        for (auto &entry : body)
            row[entry.key()] = entry.value();
        if (textOf(row.if_contains(kName)).trimmed().isEmpty())
            return invalid(kName, QStringLiteral("The name field is required."));
        // The times are set after the body is copied in, so a new row gets the server's time for
        // both.
        const json::value now = jstr(SyncControl::serverTime(state));
        if (!existing)
            row[kCreatedAt] = now;
        row[kUpdatedAt] = now;
        // The row is copied into the table because the answer below takes the original.
        if (existing)
            state.rowAt(table, existingAt) = row;
        else
            state.append(table, row);
        return Response::ok(std::move(row), QStringLiteral("Saved."));
    };
}

Handler lookupDelete(std::string_view table)
{
    return [table](const Request &request, State &state) {
        const std::optional<qint64> id = request.idParam();
        const std::optional<std::size_t> place = livePlace(state, table, id);
        if (!place)
            return notFound();
        // Products that point at the deleted row keep its id; nothing but this row changes.
        const json::value now = jstr(SyncControl::serverTime(state));
        json::object &row = state.rowAt(table, *place);
        row[kDeletedAt] = now;
        row[kUpdatedAt] = now;
        return Response::ok(nullptr, QStringLiteral("Deleted."));
    };
}

} // namespace

double ProductBook::onShelves(const json::object &product, const State &state)
{
    // Gives callers the same figure that the low-stock test uses, variants included.
    return shelfStock(product, state);
}

bool ProductBook::runsLow(const json::object &product, const State &state)
{
    // Reaching the level already counts: at a reorder level of 5, stock of 5 runs low and 6 does
    // not. Without a level the limit is 0, so only an empty or negative shelf counts. A group's
    // variants are summed and held against the group's own level.
    return isLive(product) && productTracksStock(product)
           && shelfStock(product, state) <= numberOf(product.if_contains(kReorderLevel)).value_or(0);
}

void installProductRoutes(Server &server)
{
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    const QString put = QStringLiteral("PUT");
    const QString del = QStringLiteral("DELETE");
    // The import path first: "/products/:id" would take it otherwise.
    server.route(post, QLatin1String(kImport), import);
    server.route(get, QLatin1String(kProducts), list);
    // Both POST paths of products lead to save, which tells an update from a new product by the id
    // in the path.
    server.route(post, QLatin1String(kProducts), save);
    server.route(get, QLatin1String(kProduct), show);
    server.route(post, QLatin1String(kProduct), save);
    server.route(del, QLatin1String(kProduct), remove);
    // The one route here marked public; the others are added with the default access.
    server.route(get, QStringLiteral("/storage/products/:file"), picture, Access::Public);
    // For "brands" this adds GET and POST on "/brands", and PUT and DELETE on "/brands/:id". Here
    // an update is a PUT, while a product's is a POST.
    for (const std::string_view table : kLookups) {
        const QString path = QLatin1Char('/') + QString::fromLatin1(table.data(), qsizetype(table.size()));
        const QString one = path + QStringLiteral("/:id");
        server.route(get, path, lookupList(table));
        server.route(post, path, lookupSave(table));
        server.route(put, one, lookupSave(table));
        server.route(del, one, lookupDelete(table));
    }
}

} // namespace FakeApi
