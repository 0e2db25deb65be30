// An index after the stock moved: the products stay, their stock maps and the groups' sums are
// made anew where the stock differs.
#include "features/products/data/catalog_index_parts.h"

#include "core/utils/fmt.h"
#include "features/products/data/flat_encoding.h"
#include "features/products/data/product_data.h"
#include "features/products/data/stock_record_reader.h"

#include <new>

namespace CatalogIndexParts {

namespace {

// The map without the key, the others in their order (erasing from a map moves its last entry
// into the hole).
json::object without(const json::object &map, std::string_view key)
{
    json::object kept;
    kept.reserve(map.size());
    for (const json::key_value_pair &entry : map)
        if (keyOf(entry) != key)
            kept.emplace(entry.key(), entry.value());
    return kept;
}

// Equal entries in the same order: the maps would be written out alike.
bool sameInOrder(const json::object &a, const json::object &b)
{
    // Boost.JSON's own == on objects ignores the order of entries, so the pairs are walked side by
    // side: {"1":5,"2":3} and {"2":3,"1":5} count as different here. The size check comes first
    // because the loop tests only x against its end.
    if (a.size() != b.size())
        return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (x->key() != y->key() || x->value() != y->value())
            return false;
    return true;
}

// A group's stock: its variants' stock summed per warehouse, in the order warehouses are met.
json::object summedStock(const QList<Product> &variants)
{
    // Variants holding {"1":2,"2":5} and {"2":1,"3":4} give {"1":2,"2":6,"3":4}. A variant whose
    // stock is absent or not a map adds nothing.
    json::object summed;
    for (const Product &variant : variants) {
        const ProductValue held = variant.value(ProductKey::stock);
        const json::value *value = held.get();
        const json::object *stock = value ? value->if_object() : nullptr;
        if (!stock)
            continue;
        for (const auto &held : *stock) {
            // operator[] puts in a null entry for a warehouse met for the first time, which fixes
            // its place in the sum. The total is written back as a double, even where the
            // quantities were whole numbers.
            json::value &total = summed[held.key()];
            total = Fmt::toDouble(total) + Fmt::toDouble(held.value());
        }
    }
    return summed;
}

} // namespace

// Whether a product's stock rows make exactly the map it holds, checked without making one.
bool stockMatches(StockRange range, const Product &product)
{
    // The rows are encoded and compared byte for byte with the held slot. True means the product
    // can stay; false only means it may differ, which is why withStock() compares the decoded maps
    // after it.
    const FlatProduct &flat = flatOf(product);
    const int slot = flat.layout().slotOf(ProductKey::stock);
    if (slot < 0)
        return range.first == range.second;
    const std::string_view held = flat.encodedAt(std::size_t(slot));
    // Anything but a map counts as an empty one.
    if (held.empty() || FlatEncoding::Tag(held.front()) != FlatEncoding::Tag::map)
        return range.first == range.second;
    // Kept per thread so that its capacity serves the next product too. writeStockOf() clears it
    // first, so nothing of the last product is left in it.
    thread_local std::string made;
    writeStockOf(range, made);
    return held == made;
}

// The entry starts with the warehouse's text behind its length. The view points into this row's
// entry and is good only while that string is neither changed nor moved.
std::string_view StockRow::warehouse() const
{
    return FlatEncoding::textAt(entry, 0);
}

std::string_view StockRow::quantity() const
{
    const std::string_view key = warehouse();
    // The quantity is whatever follows the warehouse text, found by the distance between the two
    // pointers, so warehouse() has to return a view into entry itself. With a length of one byte
    // and the warehouse "12", the text takes bytes 1 and 2 and the quantity starts at byte 3.
    return std::string_view(entry).substr(std::size_t(key.data() + key.size() - entry.data()));
}

// An absent stock, or one that is not a map, reads as an empty map, the same rule stockMatches()
// follows. The caller gets a copy it may change.
json::object stockMapOf(const Product &product)
{
    const ProductValue held = product.value(ProductKey::stock);
    const json::value *value = held.get();
    const json::object *stock = value ? value->if_object() : nullptr;
    return stock ? *stock : json::object();
}

// The product with another "stock", all else as it was.
Product withStockValue(const Product &before, json::object stock)
{
    const FlatProduct &from = flatOf(before);
    const std::size_t stockSlot = std::size_t(from.layout().slotOf(ProductKey::stock));
    // The layout is shared with the old product, so slot numbers mean the same in both and every
    // other field can be copied by its slot.
    return Product(std::make_shared<FlatProduct>(from.sharedLayout(), [&](std::size_t slot, FlatProduct::Writer &out) {
        if (slot == stockSlot)
            out.value(stock);
        else
            out.copy(from, slot);
    }));
}

// A key is a product id, one colon and a warehouse: "12:3" gives product 12 and warehouse "3".
// "12", "1:2:3" and "x:3" give nothing, while "12:" reads with an empty warehouse.
std::optional<StockKey> readStockKey(QStringView key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0 || key.indexOf(QLatin1Char(':'), colon + 1) >= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 productId = key.left(colon).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const QStringView warehouse = key.mid(colon + 1);
    // Warehouse ids are digits: their UTF-8 is their UTF-16 narrowed.
    if (std::all_of(warehouse.begin(), warehouse.end(), [](QChar ch) { return ch.unicode() < 0x80; })) {
        std::string ascii(std::size_t(warehouse.size()), '\0');
        std::transform(warehouse.begin(), warehouse.end(), ascii.begin(), [](QChar ch) { return char(ch.unicode()); });
        return StockKey{productId, std::move(ascii)};
    }
    return StockKey{productId, warehouse.toUtf8().toStdString()};
}

// Takes the records from first up to, not including, last. A record whose key does not read never
// has its text read, and counts as one skipped, just like one without a readable quantity.
void appendStockRows(const std::vector<StoredText<QString>> &records, std::size_t first, std::size_t last,
                     StockRecordReader &reader, std::vector<StockRow> &rows, int &skipped)
{
    for (std::size_t r = first; r < last; ++r) {
        std::optional<StockKey> key = readStockKey(records[r].key);
        std::optional<json::value> quantity = key ? reader.quantity(records[r].text) : std::nullopt;
        if (!quantity) {
            ++skipped;
            continue;
        }
        // The entry is laid out as writeStockOf() needs it within a map: length, warehouse,
        // encoded quantity. That lets a product's rows be joined into its stock without decoding
        // them.
        StockRow &row = rows.emplace_back(StockRow{key->productId, {}});
        FlatEncoding::putCount(row.entry, key->warehouse.size());
        row.entry.append(key->warehouse);
        FlatProduct::encode(row.entry, *quantity);
    }
}

// Adds to skipped without resetting it, so the caller sets it to zero first. Each slice has its
// own reader, row list and counter, so the slices share nothing they write to.
std::vector<StockRow> stockRows(const std::vector<StoredText<QString>> &records, int &skipped)
{
    std::vector<Slice> slices = slicesOf(records.size());
    std::vector<std::vector<StockRow>> parts(slices.size());
    std::vector<int> bad(slices.size(), 0);
    runSlices(slices, [&](std::size_t part, std::size_t first, std::size_t last) {
        StockRecordReader reader;
        parts[part].reserve(last - first);
        appendStockRows(records, first, last, reader, parts[part], bad[part]);
    });
    for (const int count : bad)
        skipped += count;
    // Rows of one product have to stay in record order here, since stockOf() lets the last record
    // of a repeated warehouse win.
    return sortedTogether(std::move(parts), beforeByProduct);
}

json::object stockOf(StockRange range, json::storage_ptr storage)
{
    // Sized once: grown entry by entry, each smaller table would stay behind in a batch's arena.
    json::object stock(storage);
    stock.reserve(std::size_t(range.second - range.first));
    // Rows 1→5, 2→3, 1→7 give {"1":7,"2":3}: the repeated warehouse is overwritten where it
    // stands. Values are decoded into the map's own storage, as Boost.JSON would copy them on
    // insertion from another one.
    for (auto row = range.first; row != range.second; ++row)
        stock.insert_or_assign(row->warehouse(), FlatProduct::decode(row->quantity(), storage));
    return stock;
}

void writeStockOf(StockRange range, std::string &out)
{
    out.clear();
    // A warehouse met twice keeps its first place and its last record: the map says that.
    std::array<std::string_view, 8> seen;
    const std::size_t count = std::size_t(range.second - range.first);
    // More than eight rows do not fit in seen, so they are treated as repeated and go through the
    // map, which gives the right result either way. Up to eight, each warehouse is looked for
    // among those before it, and the first repeat ends the loop.
    bool repeated = count > seen.size();
    for (std::size_t i = 0; i < count && !repeated; ++i) {
        seen[i] = (range.first + std::ptrdiff_t(i))->warehouse();
        repeated = std::find(seen.begin(), seen.begin() + std::ptrdiff_t(i), seen[i]) != seen.begin() + std::ptrdiff_t(i);
    }
    if (repeated) {
        FlatProduct::encode(out, json::value(stockOf(range)));
        return;
    }
    // These bytes must equal what FlatProduct::encode() writes for the same map, because
    // stockMatches() compares them with a stock encoded that way. An empty range gives the map tag
    // and a count of zero.
    out.push_back(char(FlatEncoding::Tag::map));
    FlatEncoding::putCount(out, count);
    for (auto row = range.first; row != range.second; ++row)
        out.append(row->entry);
}

std::string_view keyOf(const json::key_value_pair &entry)
{
    return {entry.key().data(), entry.key().size()};
}

// The compact form of a product the index made (every product it holds).
const FlatProduct &flatOf(const Product &product)
{
    const auto *flat = dynamic_cast<const FlatProduct *>(&productData(product));
    Q_ASSERT(flat);
    return *flat;
}

Product groupProduct(const FlatProduct &from, QList<Product> variants)
{
    std::shared_ptr<const ProductLayout> layout =
        from.layout().with({ProductKey::variants, ProductKey::stock, ProductKey::trackStock});
    const std::size_t stockSlot = std::size_t(layout->slotOf(ProductKey::stock));
    const std::size_t trackSlot = std::size_t(layout->slotOf(ProductKey::trackStock));
    // Summed before the variants are moved into the group below; afterwards the list would be
    // empty.
    const json::object summed = summedStock(variants);
    return Product(std::make_shared<FlatGroup>(
        layout, std::move(variants), [&](std::size_t slot, FlatProduct::Writer &out) {
            // Stock and trackStock are tested first so that they replace values the old product
            // already had in those slots. Copying by slot number relies on the widened layout
            // keeping the old product's slots where they were.
            if (slot == stockSlot)
                out.value(summed);
            else if (slot == trackSlot)
                out.value(true);
            else if (slot < from.layout().size())
                out.copy(from, slot);
            else
                out.value(nullptr); // "variants": made from the variants
        }));
}

} // namespace CatalogIndexParts

// A binary search, so places must stay sorted by key. The pointer leads into the shape's own list
// and lives as long as the shape; an unknown key gives null.
const CatalogIndex::Shape::Place *CatalogIndex::Shape::placeOf(qint64 key) const
{
    const auto hit = std::lower_bound(places.begin(), places.end(), key,
                                      [](const Place &place, qint64 k) { return place.key < k; });
    return hit != places.end() && hit->key == key ? &*hit : nullptr;
}

// Unlike placeOf(), this has no answer for a miss: the position must be that of a group, as a
// place's group field gives it.
const CatalogIndex::Shape::GroupSpan &CatalogIndex::Shape::groupAt(std::int32_t position) const
{
    const auto hit = std::lower_bound(groups.begin(), groups.end(), position,
                                      [](const GroupSpan &group, std::int32_t p) { return group.position < p; });
    Q_ASSERT(hit != groups.end() && hit->position == position);
    return *hit;
}

// Hands out a product only if both its key and its text's hash match; null means there is none to
// reuse. A product that is a variant is taken from the variants even when it is browsable too.
const Product *CatalogIndex::productOfText(qint64 key, std::size_t textHash) const
{
    const Shape::Place *place = m_shape->placeOf(key);
    if (!place || place->textHash != textHash)
        return nullptr;
    return place->variant >= 0 ? &m_variants[place->variant] : &m_products[place->browsable];
}

// Uses the same parser as the builds, so CatalogStore's choice between reading single records and
// the whole store agrees with what withStockRecords() can take in.
bool CatalogIndex::readsAsStockKey(QStringView key)
{
    return CatalogIndexParts::readStockKey(key).has_value();
}

CatalogIndex CatalogIndex::withStock(const std::vector<StoredText<QString>> &stock) const
{
    using namespace CatalogIndexParts;
    int skipped = 0;
    const std::vector<StockRow> rows = stockRows(stock, skipped);
    std::vector<OwnStock> changed;
    StockWalk stockOfProduct(rows); // the places are in key order
    // Goes over the index's products rather than the rows, so a product whose rows are all gone
    // gets an empty stock, and rows of products the index does not hold are passed over.
    for (const Shape::Place &place : m_shape->places) {
        const Product &own = place.variant >= 0 ? m_variants[place.variant] : m_products[place.browsable];
        const StockRange range = stockOfProduct.of(place.key);
        if (stockMatches(range, own))
            continue;
        json::object fresh = stockOf(range); // a warehouse met twice can still come out equal
        if (!sameInOrder(fresh, stockMapOf(own)))
            changed.push_back({&place, std::move(fresh)});
    }
    CatalogIndex next = withOwnStock(std::move(changed));
    // The whole store was read, so this count replaces the one copied from the old index.
    // withStockRecords() sees only some records and leaves the copied count alone.
    next.m_skippedStockRows = skipped;
    return next;
}

CatalogIndex CatalogIndex::withStockRecords(const std::vector<StockRecord> &records) const
{
    using namespace CatalogIndexParts;
    // The records of each product together, in the order given.
    std::vector<std::pair<StockKey, const StockRecord *>> keyed;
    for (const StockRecord &record : records)
        if (std::optional<StockKey> key = readStockKey(record.key))
            keyed.emplace_back(std::move(*key), &record);
    // Stable, so that two records for the same warehouse are applied in the order given and the
    // later one wins.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first.productId < b.first.productId; });

    std::vector<OwnStock> changed;
    for (auto from = keyed.begin(); from != keyed.end();) {
        auto to = from;
        while (to != keyed.end() && to->first.productId == from->first.productId)
            ++to;
        const Shape::Place *place = m_shape->placeOf(from->first.productId);
        if (!place) {
            from = to;
            continue; // no active product shows this stock
        }
        const Product &own = place->variant >= 0 ? m_variants[place->variant] : m_products[place->browsable];
        const json::object held = stockMapOf(own);
        json::object stock = held;
        for (auto it = from; it != to; ++it) {
            const std::string &warehouse = it->first.warehouse;
            const std::optional<json::object> &value = it->second->value;
            // No value means the record is gone from the store, so the warehouse leaves the map. A
            // record without a quantity is another case: it keeps its warehouse, with null as the
            // figure.
            if (!value) {
                stock = without(stock, warehouse);
                continue;
            }
            const json::value *quantity = Json::find(*value, LocalDb::kQuantityKey);
            const json::value figure = quantity ? *quantity : json::value(nullptr);
            if (json::value *present = stock.if_contains(warehouse)) {
                *present = figure;
                continue;
            }
            // A new warehouse takes the place the store's key order gives it among the others.
            json::object ordered;
            ordered.reserve(stock.size() + 1);
            bool placed = false;
            for (const auto &entry : stock) {
                // Keys are compared as text, not as numbers: warehouse "10" added to {"1","2"}
                // lands between them, since "10" sorts after "1" and before "2".
                if (!placed && std::string_view(warehouse) < keyOf(entry)) {
                    ordered.emplace(warehouse, figure);
                    placed = true;
                }
                ordered.emplace(entry.key(), entry.value());
            }
            if (!placed)
                ordered.emplace(warehouse, figure);
            stock = std::move(ordered);
        }
        // A record written again with the same quantity ends here, and its product and group are
        // not made anew.
        if (!sameInOrder(stock, held))
            changed.push_back({place, std::move(stock)});
        from = to;
    }
    return withOwnStock(std::move(changed));
}

CatalogIndex CatalogIndex::withOwnStock(std::vector<OwnStock> changed) const
{
    using namespace CatalogIndexParts;
    // Only stock changes, so names, codes and positions stand and the copy can go on using the
    // same shape. Old products are read from this index, new ones written to next.
    CatalogIndex next(*this);
    if (changed.empty())
        return next;
    // A changed variant changes its group's list and sum: gather them per group first.
    std::vector<std::pair<std::int32_t, std::int32_t>> groupMembers; // group position, variant
    for (OwnStock &own : changed) {
        const Shape::Place &place = *own.place;
        const Product &before = place.variant >= 0 ? m_variants[place.variant] : m_products[place.browsable];
        const Product after = withStockValue(before, std::move(own.stock));
        // A product can stand in both lists; both get the same new product, or a lookup by one way
        // would show other stock than the other.
        if (place.browsable >= 0)
            next.m_products[place.browsable] = after;
        if (place.variant >= 0)
            next.m_variants[place.variant] = after;
        if (place.group >= 0)
            groupMembers.emplace_back(place.group, place.variant);
    }
    // Brings the variants of one group together, so that the group is made once however many of
    // them changed. It must follow the loop above, because the new variants are taken from next.
    std::sort(groupMembers.begin(), groupMembers.end());
    for (auto from = groupMembers.begin(); from != groupMembers.end();) {
        const std::int32_t position = from->first;
        const Shape::GroupSpan &span = m_shape->groupAt(position);
        QList<Product> variants = m_products[position].variants();
        // The stored variant number counts over all groups' variants, the list only over this
        // group's: with a span starting at 40, variant 42 is entry 2. Entries not named here keep
        // the old product.
        for (; from != groupMembers.end() && from->first == position; ++from)
            variants[from->second - span.first] = next.m_variants[from->second];
        next.m_products[position] = groupProduct(flatOf(m_products[position]), std::move(variants));
    }
    return next;
}
