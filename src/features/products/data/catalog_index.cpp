#include "features/products/data/catalog_index.h"

#include "core/utils/fmt.h"
#include "features/products/data/batch_arena.h"
#include "features/products/data/catalog_workers.h"
#include "features/products/data/product_data.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parser.hpp>

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QFuture>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <string>

namespace {

// Pointers to the fields the index reads, found in one pass over a product map.
struct Fields
{
    const json::value *id = nullptr;
    const json::value *name = nullptr;
    const json::value *sku = nullptr;
    const json::value *parentId = nullptr;
    const json::value *categoryId = nullptr;
    const json::value *barcodes = nullptr;
};

constexpr QChar kNameEnd = QChar(u'\0');
constexpr double kNoPrice = std::numeric_limits<double>::quiet_NaN();

Fields scan(const Product &product)
{
    Fields fields;
    fields.id = product.find(ProductKey::id);
    fields.name = product.find(ProductKey::name);
    fields.sku = product.find(ProductKey::sku);
    fields.parentId = product.find(ProductKey::parentId);
    fields.categoryId = product.find(ProductKey::categoryId);
    fields.barcodes = product.find(ProductKey::barcodes);
    return fields;
}

std::optional<qint64> optionalInt(const json::value *value)
{
    return !value || value->is_null() ? std::nullopt : std::optional<qint64>(Fmt::toInt(*value));
}

void foldInPlace(QChar *begin, QChar *end)
{
    for (QChar *c = begin; c < end; ++c) {
        const char16_t unit = c->unicode();
        if (unit < 0x80) {
            if (unit >= u'A' && unit <= u'Z')
                *c = QChar(char16_t(unit + 32));
            continue;
        }
        if (QChar::isHighSurrogate(unit) && c + 1 < end && c[1].isLowSurrogate()) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(unit, c[1].unicode()));
            if (QChar::requiresSurrogates(lower)) {
                c[0] = QChar(QChar::highSurrogate(lower));
                c[1] = QChar(QChar::lowSurrogate(lower));
            }
            ++c;
            continue;
        }
        const char32_t lower = QChar::toLower(char32_t(unit));
        if (lower <= 0xFFFF)
            *c = QChar(char16_t(lower));
    }
}

// The folded UTF-8 form of a stored code, written into `key`; plain ASCII codes (nearly all
// barcodes) never leave UTF-8 on the way.
void foldedKey(const json::value &value, std::string &key)
{
    const std::string_view utf8 = value.is_string() ? Json::sv(value.get_string()) : std::string_view();
    if (value.is_string()
        && std::all_of(utf8.begin(), utf8.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        key.assign(utf8);
        for (char &ch : key)
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch + 32);
        return;
    }
    key = CatalogIndex::folded(Json::text(value)).toStdString();
}

// One stock record: product id, warehouse id as text, the stored quantity.
struct StockRow
{
    qint64 productId;
    std::string warehouse;
    json::value quantity;
};

// A stock key read as "<product id>:<warehouse id>"; none for any other shape.
struct StockKey
{
    qint64 productId;
    std::string warehouse;
};

std::optional<StockKey> readStockKey(QStringView key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0 || key.indexOf(QLatin1Char(':'), colon + 1) >= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 productId = key.left(colon).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return StockKey{productId, key.mid(colon + 1).toUtf8().toStdString()};
}

using Slice = std::pair<std::size_t, std::size_t>;

// [0, count) cut into slices for the index's workers: a large catalogue is read on every core
// they have, a small one in one go on the calling thread.
std::vector<Slice> slicesOf(std::size_t count)
{
    constexpr std::size_t kSmallest = 4096;
    const std::size_t threads = std::size_t(CatalogWorkers::parts().maxThreadCount() + 1);
    const std::size_t parts = std::clamp<std::size_t>(count / kSmallest, 1, threads * 2);
    std::vector<Slice> slices;
    for (std::size_t p = 0; p < parts; ++p)
        slices.emplace_back(count * p / parts, count * (p + 1) / parts);
    return slices;
}

// Runs `job(slice number, first, last)` for every slice and waits for all of them; the first
// failure of any slice is rethrown here.
template<typename Job>
void runSlices(std::vector<Slice> &slices, const Job &job)
{
    std::vector<std::exception_ptr> failures(slices.size());
    // The calling thread takes slices too and keeps its own priority.
    const QThread *const caller = QThread::currentThread();
    const auto run = [&](const Slice &slice) {
        if (QThread::currentThread() != caller)
            CatalogWorkers::lowerThisThread();
        const std::size_t part = std::size_t(&slice - slices.data());
        try {
            job(part, slice.first, slice.second);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    if (slices.size() == 1)
        run(slices.front());
    else
        QtConcurrent::blockingMap(&CatalogWorkers::parts(), slices, run);
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// Runs `job(i)` for i in [0, count), spread over the pool.
template<typename Job>
void runEach(std::size_t count, const Job &job)
{
    std::vector<Slice> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        items.emplace_back(i, i + 1);
    runSlices(items, [&](std::size_t, std::size_t first, std::size_t) { job(first); });
}

// The parts, each in its own order, as one list in the order `less` gives: each part sorted and
// then merged pairwise, all spread over the pool. Stable: equal items keep the order of their
// parts and, within a part, their own.
template<typename T, typename Less>
std::vector<T> sortedTogether(std::vector<std::vector<T>> parts, const Less &less)
{
    runEach(parts.size(), [&](std::size_t p) { std::stable_sort(parts[p].begin(), parts[p].end(), less); });
    while (parts.size() > 1) {
        std::vector<std::vector<T>> merged((parts.size() + 1) / 2);
        runEach(merged.size(), [&](std::size_t m) {
            std::vector<T> &left = parts[2 * m];
            if (2 * m + 1 == parts.size()) {
                merged[m] = std::move(left);
                return;
            }
            std::vector<T> &right = parts[2 * m + 1];
            merged[m].reserve(left.size() + right.size());
            std::merge(std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()),
                       std::make_move_iterator(right.begin()), std::make_move_iterator(right.end()),
                       std::back_inserter(merged[m]), less);
            left = {};
            right = {};
        });
        parts = std::move(merged);
    }
    return parts.empty() ? std::vector<T>() : std::move(parts.front());
}

// The "stock" store by product id, store order kept within a product. A record that does not
// read as "<product id>:<warehouse id>" holding a map is counted in `skipped` and left out.
std::vector<StockRow> stockRows(const std::vector<StoredText<QString>> &records, int &skipped)
{
    std::vector<Slice> slices = slicesOf(records.size());
    std::vector<std::vector<StockRow>> parts(slices.size());
    std::vector<int> bad(slices.size(), 0);
    runSlices(slices, [&](std::size_t part, std::size_t first, std::size_t last) {
        std::vector<StockRow> &rows = parts[part];
        rows.reserve(last - first);
        for (std::size_t r = first; r < last; ++r) {
            std::optional<StockKey> key = readStockKey(records[r].key);
            json::value record;
            if (key) {
                try {
                    record = Json::parse(records[r].text);
                } catch (const Json::FormatError &) {
                }
            }
            if (!key || !record.is_object()) {
                ++bad[part];
                continue;
            }
            json::value *quantity = record.get_object().if_contains(LocalDb::kQuantityKey);
            rows.push_back({key->productId, std::move(key->warehouse),
                            quantity ? std::move(*quantity) : json::value(nullptr)});
        }
    });
    for (const int count : bad)
        skipped += count;
    return sortedTogether(std::move(parts),
                          [](const StockRow &a, const StockRow &b) { return a.productId < b.productId; });
}

using StockRange = std::pair<std::vector<StockRow>::const_iterator, std::vector<StockRow>::const_iterator>;

// The stock of products asked for in ascending key order, as a store hands them over: each
// search starts where the last one ended. A key out of that order is searched afresh.
class StockWalk
{
public:
    explicit StockWalk(const std::vector<StockRow> &rows)
        : m_rows(rows), m_at(rows.begin())
    {
    }

    StockRange of(qint64 productId)
    {
        const auto byId = [](const StockRow &r, qint64 id) { return r.productId < id; };
        const auto begin = m_rows.begin();
        const auto end = m_rows.end();
        if (m_at != begin && std::prev(m_at)->productId >= productId) {
            m_at = std::lower_bound(begin, m_at, productId, byId);
        } else {
            // Doubling steps from the last place, then a search within the last step.
            auto from = m_at;
            std::size_t step = 1;
            while (std::size_t(end - from) > step && (from + std::ptrdiff_t(step))->productId < productId) {
                from += std::ptrdiff_t(step);
                step *= 2;
            }
            const auto to = std::size_t(end - from) > step ? from + std::ptrdiff_t(step) + 1 : end;
            m_at = std::lower_bound(from, to, productId, byId);
        }
        auto last = m_at;
        while (last != end && last->productId == productId)
            ++last;
        const StockRange range{m_at, last};
        m_at = last;
        return range;
    }

private:
    const std::vector<StockRow> &m_rows;
    std::vector<StockRow>::const_iterator m_at;
};

// {warehouse id text: quantity} of one product; a warehouse met twice keeps its last record.
json::object stockOf(StockRange range, json::storage_ptr storage = {})
{
    json::object stock(std::move(storage));
    for (auto row = range.first; row != range.second; ++row)
        stock.insert_or_assign(row->warehouse, row->quantity);
    return stock;
}

std::string_view keyOf(const json::key_value_pair &entry)
{
    return {entry.key().data(), entry.key().size()};
}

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
    if (a.size() != b.size())
        return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (x->key() != y->key() || x->value() != y->value())
            return false;
    return true;
}

// Whether a product's stock rows make exactly the map it holds, checked without making one.
bool stockMatches(StockRange range, const json::object &held)
{
    if (std::size_t(range.second - range.first) != held.size())
        return false;
    auto entry = held.begin();
    for (auto row = range.first; row != range.second; ++row, ++entry)
        if (keyOf(*entry) != row->warehouse || entry->value() != row->quantity)
            return false;
    return true;
}

// A group's stock: its variants' stock summed per warehouse, in the order warehouses are met.
json::object summedStock(const QList<Product> &variants)
{
    json::object summed;
    for (const Product &variant : variants) {
        const json::value *value = variant.find(ProductKey::stock);
        const json::object *stock = value ? value->if_object() : nullptr;
        if (!stock)
            continue;
        for (const auto &held : *stock) {
            json::value &total = summed[held.key()];
            total = Fmt::toDouble(total) + Fmt::toDouble(held.value());
        }
    }
    return summed;
}

const json::object &stockMapOf(const Product &product)
{
    static const json::object empty;
    const json::value *value = product.find(ProductKey::stock);
    const json::object *stock = value ? value->if_object() : nullptr;
    return stock ? *stock : empty;
}

// The compact form of a product the index made (every product it holds).
const FlatProduct &flatOf(const Product &product)
{
    const auto *flat = dynamic_cast<const FlatProduct *>(&productData(product));
    Q_ASSERT(flat);
    return *flat;
}

// The product with another "stock", all else as it was.
Product withStockValue(const Product &before, json::object stock)
{
    const FlatProduct &from = flatOf(before);
    const std::size_t stockSlot = std::size_t(from.layout().slotOf(ProductKey::stock));
    return Product(std::make_shared<FlatProduct>(
        from.sharedLayout(), json::storage_ptr(), [&](std::size_t slot, json::value *at) {
            if (slot == stockSlot)
                new (at) json::value(std::move(stock));
            else
                new (at) json::value(from.valueAt(slot), json::storage_ptr());
        }));
}

// A group as the index lists it: the values of `from` (its parent product, or the group as it
// was), its variants under "variants", their stock summed (the parent's own stock records
// describe nothing on the shelf), and always tracked. Keys the parent lacks come after its own,
// in that order.
Product groupProduct(const FlatProduct &from, QList<Product> variants)
{
    std::shared_ptr<const ProductLayout> layout =
        from.layout().with({ProductKey::variants, ProductKey::stock, ProductKey::trackStock});
    const std::size_t stockSlot = std::size_t(layout->slotOf(ProductKey::stock));
    const std::size_t trackSlot = std::size_t(layout->slotOf(ProductKey::trackStock));
    json::object summed = summedStock(variants);
    return Product(std::make_shared<FlatGroup>(
        layout, json::storage_ptr(), std::move(variants), [&](std::size_t slot, json::value *at) {
            if (slot == stockSlot)
                new (at) json::value(std::move(summed));
            else if (slot == trackSlot)
                new (at) json::value(true);
            else if (slot < from.layout().size())
                new (at) json::value(from.valueAt(slot), json::storage_ptr());
            else
                new (at) json::value(); // "variants": made from the variants
        }));
}

// The product code read as a number the way a scale label reads it (ScaleBarcode::codeNumber).
// Plain digits and texts that plainly are no number (most codes: "SKU-0001") are settled
// without leaving UTF-8; anything else goes the label's own way.
std::optional<qint64> skuNumber(const json::value *sku)
{
    if (!sku || !(sku->is_string() || sku->is_number()))
        return std::nullopt;
    if (sku->is_string()) {
        const std::string_view text = Json::sv(sku->get_string());
        const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
        if (!text.empty() && std::all_of(text.begin(), text.end(), digit)) {
            qint64 value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size())
                return value;
        }
        // Only digits, a sign and blanks can make a number.
        const auto possible = [&](char ch) {
            return digit(ch) || ch == '+' || ch == '-' || ch == ' ' || (ch >= '\t' && ch <= '\r')
                || static_cast<unsigned char>(ch) >= 0x80;
        };
        if (!std::all_of(text.begin(), text.end(), possible))
            return std::nullopt;
    }
    return ScaleBarcode::codeNumber(Json::text(*sku));
}

// A code as the index files it, worked out before it goes into the table.
struct CodeItem
{
    std::string key; // folded
    std::size_t hash;
    std::int32_t product; // browsable position, or -1 - the position in the variants
    double quantity;
    double price; // NaN: the product's own price
};

// The product's SKU and barcodes, in that order, as code items handed to `take`.
template<typename Take>
void collectCodes(const Fields &fields, std::int32_t product, const Take &take)
{
    std::string key;
    const auto add = [&](double quantity, double price) {
        const std::size_t hash = std::hash<std::string_view>{}(key);
        take(CodeItem{key, hash, product, quantity, price});
    };
    if (fields.sku && (fields.sku->is_string() || fields.sku->is_number())) {
        foldedKey(*fields.sku, key);
        if (!key.empty())
            add(1, kNoPrice);
    }
    const json::array *barcodes = fields.barcodes ? fields.barcodes->if_array() : nullptr;
    if (!barcodes)
        return;
    for (const json::value &value : *barcodes) {
        const json::object *entry = value.if_object();
        const json::value *barcode = entry ? Json::find(*entry, ProductKey::barcode) : nullptr;
        // An entry without a barcode is no code: it must not make an empty scan match.
        if (!barcode)
            continue;
        foldedKey(*barcode, key);
        if (key.empty())
            continue;
        // A null multiplier is an absent one, as a null price is: read as 0 it would make a
        // scan that adds nothing and says nothing.
        const json::value *multiplier = Json::find(*entry, ProductKey::multiplier);
        const json::value *price = Json::find(*entry, ProductKey::price);
        const double quantity = multiplier && !multiplier->is_null() ? Fmt::toDouble(*multiplier) : 1.0;
        // A price that reads as no number at all is 0, never "none": NaN stands only for none.
        add(quantity, price && !price->is_null() ? Fmt::toDouble(*price) : kNoPrice);
    }
}

// Reads one record after another, as Json::parse reads: same depth limit, invalid UTF-8
// refused. One parser and one scratch area serve the whole batch, so their memory is taken once
// and stays warm; a record read here lives until the next one is read.
class RecordParser
{
public:
    RecordParser()
        : m_scratch(m_first, sizeof m_first), m_parser({}, options())
    {
    }

    const json::value &parse(const QByteArray &text)
    {
        m_value = nullptr;
        m_scratch.release();
        m_parser.reset(json::storage_ptr(&m_scratch));
        std::error_code error;
        m_parser.write(text.constData(), std::size_t(text.size()), error);
        if (error)
            throw Json::FormatError("Invalid JSON: " + error.message());
        m_value = m_parser.release();
        return m_value;
    }

private:
    static json::parse_options options()
    {
        json::parse_options options;
        options.max_depth = 256;
        options.allow_invalid_utf8 = false;
        return options;
    }

    alignas(std::max_align_t) unsigned char m_first[16 * 1024];
    json::monotonic_resource m_scratch;
    json::parser m_parser;
    json::value m_value;
};

// The product the index keeps: the record's values in their order and its stock, with one key
// list for all the records that have the same keys (nearly all of them). Keeping each record's
// map, keys and all, took most of the memory a catalogue held; this takes a third of it.
class KeptProducts
{
public:
    explicit KeptProducts(json::storage_ptr storage)
        : m_storage(std::move(storage))
    {
    }

    Product make(const json::object &parsed, json::object stock)
    {
        if (!m_layout || !m_layout->describes(parsed, ProductKey::stock))
            m_layout = ProductLayout::of(parsed, ProductKey::stock);
        // In its place when the record has one, else after the others.
        const std::size_t stockSlot = std::size_t(m_layout->slotOf(ProductKey::stock));
        auto entry = parsed.begin();
        return Product(std::make_shared<FlatProduct>(m_layout, m_storage, [&](std::size_t slot, json::value *at) {
            if (slot == stockSlot)
                new (at) json::value(std::move(stock));
            else
                new (at) json::value(entry->value(), m_storage);
            if (entry != parsed.end())
                ++entry;
        }));
    }

private:
    json::storage_ptr m_storage;
    std::shared_ptr<const ProductLayout> m_layout;
};

struct Entry
{
    qint64 key = 0; // the record's key in the "products" store, which its stock records name
    Product product;
    Fields fields;
    // Read once, where the product is read.
    qint64 id = 0;
    std::optional<qint64> parentId;
};

Entry entryOf(qint64 key, Product product)
{
    Entry entry;
    entry.key = key;
    entry.product = std::move(product);
    entry.fields = scan(entry.product);
    entry.id = Fmt::toInt(entry.fields.id);
    entry.parentId = optionalInt(entry.fields.parentId);
    return entry;
}

// What ordering a product by name needs, and the product. The first bytes of a name are kept
// here, so that most comparisons settle without reaching into the product's map.
struct SortKey
{
    static constexpr std::size_t kHeadWords = 3;
    std::array<std::uint64_t, kHeadWords> head; // the text's first bytes, most significant first
    int rank;               // absent and null, booleans, numbers, texts, the rest
    double number;
    std::string_view text;  // into the product's own map
    const Entry *entry;
};

SortKey sortKeyOf(const Entry &entry)
{
    SortKey key{{}, 4, 0, {}, &entry};
    const json::value *name = entry.fields.name;
    if (!name || name->is_null()) {
        key.rank = 0;
    } else if (name->is_bool()) {
        key.rank = 1;
        key.number = name->get_bool() ? 1 : 0;
    } else if (name->is_number()) {
        key.rank = 2;
        key.number = name->to_number<double>();
    } else if (name->is_string()) {
        key.rank = 3;
        key.text = Json::sv(name->get_string());
        for (std::size_t b = 0; b < SortKey::kHeadWords * 8; ++b) {
            std::uint64_t &word = key.head[b / 8];
            word = (word << 8) | (b < key.text.size() ? static_cast<unsigned char>(key.text[b]) : 0u);
        }
    }
    return key;
}

// Ascending "name" as the local database sorts a field: absent and null first, then booleans,
// numbers and texts by code point (UTF-8 byte order).
bool beforeByName(const SortKey &a, const SortKey &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.rank == 3) {
        if (a.head != b.head)
            return a.head < b.head;
        // Equal heads: the texts are equal that far, or one ended there (its head is padded
        // with zeros, which a longer text may hold too; comparing the texts settles both).
        return a.text < b.text;
    }
    return a.number < b.number;
}

// Runs, each in order, merged pairwise until one is left, the merges of a round side by side.
// `runs` holds the boundaries of the runs in `items`. Stable: of equal items, those of an
// earlier run come first.
template<typename T, typename Less>
void mergeRuns(std::vector<T> &items, std::vector<std::size_t> runs, const Less &less)
{
    std::vector<T> spare(items.size());
    while (runs.size() > 2) {
        std::vector<std::size_t> merged;
        for (std::size_t r = 0; r < runs.size(); r += 2)
            merged.push_back(runs[r]);
        if (merged.back() != runs.back())
            merged.push_back(runs.back());
        runEach(merged.size() - 1, [&](std::size_t m) {
            const std::size_t first = runs[2 * m];
            const std::size_t middle = 2 * m + 1 < runs.size() ? runs[2 * m + 1] : runs.back();
            const std::size_t last = 2 * m + 2 < runs.size() ? runs[2 * m + 2] : runs.back();
            std::merge(items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(middle),
                       items.begin() + std::ptrdiff_t(middle), items.begin() + std::ptrdiff_t(last),
                       spare.begin() + std::ptrdiff_t(first), less);
        });
        items.swap(spare);
        runs = std::move(merged);
    }
}

} // namespace

struct CatalogIndex::CodeEntry
{
    std::uint32_t keyStart;  // the folded UTF-8 key in its table's text
    std::uint32_t keyLength;
    std::int32_t product;    // browsable position, or -1 - the position in the variants
    double quantity;
    double price;            // NaN: the product's own price
};

struct CatalogIndex::Shape
{
    // Where a product record's own map, and so its own stock, shows in an index: as a browsable
    // product, as a variant, inside a group's "variants" (the group's position; its stock is their
    // sum). -1 where it does not.
    struct Place
    {
        qint64 key;
        std::int32_t browsable = -1;
        std::int32_t variant = -1;
        std::int32_t group = -1;
    };

    // A group's variants: variants()[first, first + count) in the order of its "variants" list.
    struct GroupSpan
    {
        std::int32_t position;
        std::int32_t first;
        std::int32_t count;
    };

    // The folded names of the browsable products one after another, each followed by a NUL;
    // nameStart[i] is where the name of browsable()[i] begins, and one entry more marks the end.
    QString nameText;
    std::vector<qsizetype> nameStart;
    std::vector<std::optional<qint64>> categoryIds;

    // Open addressing over folded codes: small slots and entries, every key in one buffer, no
    // allocation per code. An entry names its product by position, so a search finds the very
    // entry that carries a code and not a variant sharing its map. The codes are spread over
    // tables by their hash, so that the tables are filled side by side.
    struct CodeTable
    {
        struct Slot
        {
            std::int32_t entry = -1; // into codes; -1 for an empty slot
            std::uint32_t hash = 0;  // the key's hash, so most mismatches skip the key itself
        };
        std::vector<Slot> slots;
        std::vector<CodeEntry> codes;
        std::string text;

        void reserve(std::size_t count, std::size_t textBytes);
        void put(const CodeItem &item);
        const CodeEntry *find(std::string_view key, std::size_t hash) const;
        std::string_view keyOf(const CodeEntry &entry) const;
        void place(std::int32_t entry, std::size_t hash);
    };
    static constexpr int kCodeTableBits = 4;
    static std::size_t tableOf(std::size_t hash) { return hash >> (std::numeric_limits<std::size_t>::digits - kCodeTableBits); }
    std::array<CodeTable, std::size_t(1) << kCodeTableBits> codeTables;

    // The first browsable product (name order) for each SKU that reads as a number, so a scale
    // label needs no walk through the whole list.
    QHash<qint64, qsizetype> scaleByNumber;

    // By record key, for the products whose stock shows in the index.
    std::vector<Place> places;
    // By position.
    std::vector<GroupSpan> groups;

    const CodeEntry *findCode(std::string_view key) const;
    std::optional<qsizetype> scaleProduct(const ScaleBarcode &label) const;
    const Place *placeOf(qint64 key) const;
    const GroupSpan &groupAt(std::int32_t position) const;
};

// A record's own stock as it now stands, for the index to take in.
struct CatalogIndex::OwnStock
{
    const Shape::Place *place;
    json::object stock;
};

void CatalogIndex::Shape::CodeTable::reserve(std::size_t count, std::size_t textBytes)
{
    slots.assign(std::bit_ceil(std::max<std::size_t>(16, count * 2)), Slot{});
    codes.reserve(count);
    text.reserve(textBytes);
}

std::string_view CatalogIndex::Shape::CodeTable::keyOf(const CodeEntry &entry) const
{
    return std::string_view(text).substr(entry.keyStart, entry.keyLength);
}

void CatalogIndex::Shape::CodeTable::place(std::int32_t entry, std::size_t hash)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t i = hash & mask;
    while (slots[i].entry >= 0)
        i = (i + 1) & mask;
    slots[i] = Slot{entry, std::uint32_t(hash)};
}

void CatalogIndex::Shape::CodeTable::put(const CodeItem &item)
{
    const std::string_view key = item.key;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = item.hash & mask;; i = (i + 1) & mask) {
        const Slot slot = slots[i];
        if (slot.entry < 0)
            break;
        CodeEntry &entry = codes[std::size_t(slot.entry)];
        if (slot.hash == std::uint32_t(item.hash) && keyOf(entry) == key) {
            entry.product = item.product;
            entry.quantity = item.quantity;
            entry.price = item.price;
            return;
        }
    }
    if ((codes.size() + 1) * 2 > slots.size()) {
        slots.assign(slots.size() * 2, Slot{});
        for (std::size_t e = 0; e < codes.size(); ++e)
            place(std::int32_t(e), std::hash<std::string_view>{}(keyOf(codes[e])));
    }
    place(std::int32_t(codes.size()), item.hash);
    codes.push_back(
        CodeEntry{std::uint32_t(text.size()), std::uint32_t(key.size()), item.product, item.quantity, item.price});
    text.append(key);
}

const CatalogIndex::CodeEntry *CatalogIndex::Shape::CodeTable::find(std::string_view key, std::size_t hash) const
{
    if (slots.empty())
        return nullptr;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = slots[i];
        if (slot.entry < 0)
            return nullptr;
        const CodeEntry &entry = codes[std::size_t(slot.entry)];
        if (slot.hash == std::uint32_t(hash) && keyOf(entry) == key)
            return &entry;
    }
}

const CatalogIndex::CodeEntry *CatalogIndex::Shape::findCode(std::string_view key) const
{
    const std::size_t hash = std::hash<std::string_view>{}(key);
    return codeTables[tableOf(hash)].find(key, hash);
}

std::optional<qsizetype> CatalogIndex::Shape::scaleProduct(const ScaleBarcode &label) const
{
    const std::optional<qint64> number = ScaleBarcode::codeNumber(label.itemCode());
    if (!number)
        return std::nullopt;
    const auto hit = scaleByNumber.constFind(*number);
    if (hit == scaleByNumber.cend())
        return std::nullopt;
    return *hit;
}

const CatalogIndex::Shape::Place *CatalogIndex::Shape::placeOf(qint64 key) const
{
    const auto hit = std::lower_bound(places.begin(), places.end(), key,
                                      [](const Place &place, qint64 k) { return place.key < k; });
    return hit != places.end() && hit->key == key ? &*hit : nullptr;
}

const CatalogIndex::Shape::GroupSpan &CatalogIndex::Shape::groupAt(std::int32_t position) const
{
    const auto hit = std::lower_bound(groups.begin(), groups.end(), position,
                                      [](const GroupSpan &group, std::int32_t p) { return group.position < p; });
    Q_ASSERT(hit != groups.end() && hit->position == position);
    return *hit;
}

CatalogIndex::CatalogIndex()
    : m_shape(std::make_shared<const Shape>())
{
}

QString CatalogIndex::folded(QString text)
{
    QChar *begin = text.data();
    foldInPlace(begin, begin + text.size());
    return text;
}

// The stock by product, and the batches of products as they are read on the pool.
struct CatalogIndex::Builder::State
{
    // The active products of a batch, and the same in name order.
    struct Batch
    {
        std::vector<Entry> entries;
        std::vector<SortKey> byName;
        std::exception_ptr error;
    };

    int skippedStockRows = 0;
    std::vector<StockRow> stock;
    std::vector<std::unique_ptr<Batch>> batches;
    std::vector<QFuture<void>> reading;
};

CatalogIndex::Builder::Builder(const std::vector<StoredText<QString>> &stock)
    : m_state(std::make_unique<State>())
{
    m_state->stock = stockRows(stock, m_state->skippedStockRows);
}

CatalogIndex::Builder::~Builder()
{
    for (QFuture<void> &reading : m_state->reading)
        reading.waitForFinished();
}

void CatalogIndex::Builder::addProducts(std::vector<StoredText<qint64>> batch)
{
    if (batch.empty())
        return;
    // Active products, each with its own stock, put in name order; the batch's texts are let
    // go on the worker.
    State::Batch *into = m_state->batches.emplace_back(std::make_unique<State::Batch>()).get();
    const std::vector<StockRow> *stock = &m_state->stock;
    // The thread that finishes the build may read a batch itself while it waits; it keeps its
    // own priority.
    const QThread *const owner = QThread::currentThread();
    m_state->reading.push_back(QtConcurrent::run(&CatalogWorkers::parts(), [into, stock, owner, products = std::move(batch)] {
        if (QThread::currentThread() != owner)
            CatalogWorkers::lowerThisThread();
        // The batch's maps live in one arena, read by this thread alone and sealed before any
        // other sees them.
        auto [storage, arena] = BatchArena::make();
        try {
            auto parser = std::make_unique<RecordParser>();
            KeptProducts kept(storage);
            StockWalk stockOfProduct(*stock);
            into->entries.reserve(products.size());
            for (const StoredText<qint64> &record : products) {
                const json::value &value = parser->parse(record.text);
                if (!value.is_object())
                    throw LocalDbTypeError("A record of \"products\" is not a map");
                const json::object &parsed = value.get_object();
                const json::value *flag = Json::find(parsed, ProductKey::isActive);
                if (flag && flag->is_bool() && !flag->get_bool())
                    continue;
                Product product = kept.make(parsed, stockOf(stockOfProduct.of(record.key), storage));
                into->entries.push_back(entryOf(record.key, std::move(product)));
            }
            arena->seal();
            into->byName.reserve(into->entries.size());
            for (const Entry &entry : into->entries)
                into->byName.push_back(sortKeyOf(entry));
            // Ties keep the store's key order, as the database's sort does.
            std::stable_sort(into->byName.begin(), into->byName.end(), beforeByName);
        } catch (...) {
            arena->seal();
            into->error = std::current_exception();
        }
    }));
}

CatalogIndex CatalogIndex::build(const std::vector<StoredText<qint64>> &products,
                                 const std::vector<StoredText<QString>> &stock)
{
    Builder builder(stock);
    for (std::size_t first = 0; first < products.size(); first += Builder::kBatchSize) {
        const auto from = products.begin() + std::ptrdiff_t(first);
        builder.addProducts({from, from + std::ptrdiff_t(std::min(Builder::kBatchSize, products.size() - first))});
    }
    return builder.finish();
}

CatalogIndex CatalogIndex::Builder::finish()
{
    CatalogIndex index;
    auto shape = std::make_shared<Shape>();
    index.m_skippedStockRows = m_state->skippedStockRows;

    // The batches, each in name order, merged into one list. A batch holds the records that
    // follow the previous batch's in key order, so of two equal names the lower key stays first.
    std::vector<std::size_t> runs{0};
    for (std::size_t b = 0; b < m_state->batches.size(); ++b) {
        m_state->reading[b].waitForFinished();
        if (m_state->batches[b]->error)
            std::rethrow_exception(m_state->batches[b]->error);
        runs.push_back(runs.back() + m_state->batches[b]->byName.size());
    }
    std::vector<SortKey> byName(runs.back());
    runEach(m_state->batches.size(), [&](std::size_t b) {
        const std::vector<SortKey> &part = m_state->batches[b]->byName;
        std::copy(part.begin(), part.end(), byName.begin() + std::ptrdiff_t(runs[b]));
    });
    mergeRuns(byName, std::move(runs), beforeByName);
    const std::size_t activeCount = byName.size();
    const auto active = [&](std::size_t i) -> const Entry & { return *byName[i].entry; };

    // Variants by group, in name order within a group; groups in the order first met.
    struct Group
    {
        qint64 parent;
        std::vector<std::size_t> members;
        std::int32_t position = -1; // of the group product, once it is listed
    };
    std::vector<Group> groups;
    QHash<qint64, std::size_t> groupOf;
    for (std::size_t i = 0; i < activeCount; ++i) {
        if (const std::optional<qint64> parent = active(i).parentId) {
            auto group = groupOf.find(*parent);
            if (group == groupOf.end()) {
                group = groupOf.insert(*parent, groups.size());
                groups.push_back({*parent, {}});
            }
            groups[*group].members.push_back(i);
        }
    }
    // The active products that are some group's parent; a group without one leaves its
    // variants orphans.
    std::vector<std::pair<std::size_t, std::size_t>> parents; // active product, group
    std::vector<bool> parentActive(groups.size(), false);
    if (!groups.empty()) {
        for (std::size_t i = 0; i < activeCount; ++i) {
            const auto group = groupOf.constFind(active(i).id);
            if (group != groupOf.cend()) {
                parents.emplace_back(i, *group);
                parentActive[*group] = true;
            }
        }
    }

    // A group stands for its variants (see groupProduct). Each is made apart.
    std::vector<Entry> groupEntries(parents.size());
    runEach(parents.size(), [&](std::size_t g) {
        const Entry &parent = active(parents[g].first);
        const std::vector<std::size_t> &members = groups[parents[g].second].members;
        QList<Product> variants;
        variants.reserve(qsizetype(members.size()));
        for (const std::size_t v : members)
            variants.append(active(v).product);
        groupEntries[g] = entryOf(parent.key, groupProduct(flatOf(parent.product), std::move(variants)));
    });

    // Where each active record's own stock shows, filled in as the lists are made.
    std::vector<Shape::Place> places(activeCount);
    for (std::size_t i = 0; i < activeCount; ++i)
        places[i].key = active(i).key;

    std::vector<const Entry *> browsable;
    browsable.reserve(activeCount);
    for (std::size_t i = 0, p = 0; i < activeCount; ++i) {
        const Entry &entry = active(i);
        if (p < parents.size() && parents[p].first == i) {
            Group &group = groups[parents[p].second];
            // The first product with the parent's id stands for the group in its variants'
            // places; another with the same id is listed as a group too.
            if (group.position < 0)
                group.position = std::int32_t(browsable.size());
            browsable.push_back(&groupEntries[p++]);
        } else if (entry.parentId) {
            // An orphan (its group is inactive or gone) is sold as a product of its own.
            if (!parentActive[groupOf.value(*entry.parentId)]) {
                places[i].browsable = std::int32_t(browsable.size());
                browsable.push_back(&entry);
            }
        } else {
            places[i].browsable = std::int32_t(browsable.size());
            browsable.push_back(&entry);
        }
    }

    // The variants as their codes name them: a group's in its list order, an orphan as itself.
    std::vector<const Fields *> variantFields;
    for (const Group &group : groups) {
        if (group.position >= 0)
            shape->groups.push_back(
                {group.position, std::int32_t(index.m_variants.size()), std::int32_t(group.members.size())});
        for (const std::size_t member : group.members) {
            Shape::Place &place = places[member];
            place.variant = std::int32_t(index.m_variants.size());
            if (group.position >= 0)
                place.group = group.position;
            index.m_variants.append(active(member).product);
            variantFields.push_back(&active(member).fields);
        }
    }
    std::sort(shape->groups.begin(), shape->groups.end(),
              [](const Shape::GroupSpan &a, const Shape::GroupSpan &b) { return a.position < b.position; });
    std::erase_if(places, [](const Shape::Place &p) { return p.browsable < 0 && p.variant < 0; });
    std::sort(places.begin(), places.end(), [](const Shape::Place &a, const Shape::Place &b) { return a.key < b.key; });
    shape->places = std::move(places);

    // Names, codes and categories worked out slice by slice. The names go into one buffer,
    // decoded and folded in place with a NUL after each: every slice writes into a share as
    // large as its UTF-8 text could make it, and the shares are closed up afterwards.
    const std::size_t count = browsable.size();
    const std::vector<Slice> nameSlices = slicesOf(count);
    const std::vector<Slice> variantSlices = slicesOf(variantFields.size());
    constexpr std::size_t kTables = std::tuple_size_v<decltype(shape->codeTables)>;
    using Codes = std::array<std::vector<CodeItem>, kTables>;
    struct Part
    {
        qsizetype room = 0; // where its share of the names begins, then how long it is
        qsizetype used = 0;
        std::vector<qsizetype> starts;
        Codes codes;
        std::vector<std::pair<qint64, qsizetype>> scaleCodes;
    };
    std::vector<Part> named(nameSlices.size());
    std::vector<Codes> variantCodes(variantSlices.size());
    const auto nameRoom = [](const Entry &entry) {
        const json::value *name = entry.fields.name;
        return (name && name->is_string() ? qsizetype(name->get_string().size())
                                          : Json::text(name ? *name : json::value()).size())
            + 1;
    };
    qsizetype room = 0;
    for (std::size_t p = 0; p < nameSlices.size(); ++p) {
        named[p].room = room;
        for (std::size_t i = nameSlices[p].first; i < nameSlices[p].second; ++i)
            room += nameRoom(*browsable[i]);
    }
    shape->nameText.resize(room);
    shape->categoryIds.resize(count);
    std::vector<Slice> all = variantSlices;
    all.insert(all.end(), nameSlices.begin(), nameSlices.end());
    runSlices(all, [&](std::size_t job, std::size_t first, std::size_t last) {
        const auto file = [](Codes &codes, const Fields &fields, std::int32_t product) {
            collectCodes(fields, product,
                         [&](CodeItem item) { codes[Shape::tableOf(item.hash)].push_back(std::move(item)); });
        };
        if (job < variantSlices.size()) {
            for (std::size_t v = first; v < last; ++v)
                file(variantCodes[job], *variantFields[v], -1 - std::int32_t(v));
            return;
        }
        Part &part = named[job - variantSlices.size()];
        QChar *const text = shape->nameText.data() + part.room;
        QChar *out = text;
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        part.starts.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            const Entry &entry = *browsable[i];
            shape->categoryIds[i] = optionalInt(entry.fields.categoryId);
            QChar *const start = out;
            part.starts.push_back(start - text);
            if (const json::value *name = entry.fields.name; name && name->is_string()) {
                const json::string &s = name->get_string();
                out = utf8.appendToBuffer(out, QByteArrayView(s.data(), qsizetype(s.size())));
            } else if (name) {
                const QString plain = Json::text(*name);
                out = std::copy(plain.cbegin(), plain.cend(), out);
            }
            foldInPlace(start, out);
            *out++ = kNameEnd;
            file(part.codes, entry.fields, std::int32_t(i));
            // A label's item code is five digits, so it reads as a number; a product's code can
            // only match it by reading as the same number (a text of five digits reads as one).
            if (const std::optional<qint64> number = skuNumber(entry.fields.sku))
                part.scaleCodes.emplace_back(*number, qsizetype(i));
        }
        part.used = out - text;
    });

    QChar *const names = shape->nameText.data();
    qsizetype end = 0;
    shape->nameStart.reserve(count + 1);
    for (const Part &part : named) {
        std::memmove(names + end, names + part.room, std::size_t(part.used) * sizeof(QChar));
        for (const qsizetype start : part.starts)
            shape->nameStart.push_back(end + start);
        end += part.used;
    }
    shape->nameStart.push_back(end);
    shape->nameText.truncate(end);

    // Later entries replace earlier ones: a barcode its product's own SKU, a browsable product
    // a variant, and of two browsable products the later in name order. Each table takes its
    // codes in that order, the tables side by side.
    runEach(kTables, [&](std::size_t t) {
        std::size_t items = 0;
        for (const Codes &codes : variantCodes)
            items += codes[t].size();
        for (const Part &part : named)
            items += part.codes[t].size();
        Shape::CodeTable &table = shape->codeTables[t];
        table.reserve(items, items * 16);
        for (const Codes &codes : variantCodes)
            for (const CodeItem &item : codes[t])
                table.put(item);
        for (const Part &part : named)
            for (const CodeItem &item : part.codes[t])
                table.put(item);
    });
    // The first product in name order keeps a code that later ones share.
    for (const Part &part : named)
        for (const auto &[number, position] : part.scaleCodes)
            if (!shape->scaleByNumber.contains(number))
                shape->scaleByNumber.insert(number, position);

    index.m_products.reserve(qsizetype(count));
    for (const Entry *entry : browsable)
        index.m_products.append(entry->product);
    index.m_shape = std::move(shape);
    return index;
}

CatalogIndex CatalogIndex::withStock(const std::vector<StoredText<QString>> &stock) const
{
    int skipped = 0;
    const std::vector<StockRow> rows = stockRows(stock, skipped);
    std::vector<OwnStock> changed;
    StockWalk stockOfProduct(rows); // the places are in key order
    for (const Shape::Place &place : m_shape->places) {
        const Product &own = place.variant >= 0 ? m_variants[place.variant] : m_products[place.browsable];
        const json::object &held = stockMapOf(own);
        const StockRange range = stockOfProduct.of(place.key);
        if (stockMatches(range, held))
            continue;
        json::object fresh = stockOf(range); // a warehouse met twice can still come out equal
        if (!sameInOrder(fresh, held))
            changed.push_back({&place, std::move(fresh)});
    }
    CatalogIndex next = withOwnStock(std::move(changed));
    next.m_skippedStockRows = skipped;
    return next;
}

CatalogIndex CatalogIndex::withStockRecords(const std::vector<StockRecord> &records) const
{
    // The records of each product together, in the order given.
    std::vector<std::pair<StockKey, const StockRecord *>> keyed;
    for (const StockRecord &record : records)
        if (std::optional<StockKey> key = readStockKey(record.key))
            keyed.emplace_back(std::move(*key), &record);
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
        const json::object &held = stockMapOf(own);
        json::object stock = held;
        for (auto it = from; it != to; ++it) {
            const std::string &warehouse = it->first.warehouse;
            const std::optional<json::object> &value = it->second->value;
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
        if (!sameInOrder(stock, held))
            changed.push_back({place, std::move(stock)});
        from = to;
    }
    return withOwnStock(std::move(changed));
}

CatalogIndex CatalogIndex::withOwnStock(std::vector<OwnStock> changed) const
{
    CatalogIndex next(*this);
    if (changed.empty())
        return next;
    // A changed variant changes its group's list and sum: gather them per group first.
    std::vector<std::pair<std::int32_t, std::int32_t>> groupMembers; // group position, variant
    for (OwnStock &own : changed) {
        const Shape::Place &place = *own.place;
        const Product &before = place.variant >= 0 ? m_variants[place.variant] : m_products[place.browsable];
        const Product after = withStockValue(before, std::move(own.stock));
        if (place.browsable >= 0)
            next.m_products[place.browsable] = after;
        if (place.variant >= 0)
            next.m_variants[place.variant] = after;
        if (place.group >= 0)
            groupMembers.emplace_back(place.group, place.variant);
    }
    std::sort(groupMembers.begin(), groupMembers.end());
    for (auto from = groupMembers.begin(); from != groupMembers.end();) {
        const std::int32_t position = from->first;
        const Shape::GroupSpan &span = m_shape->groupAt(position);
        QList<Product> variants = m_products[position].variants();
        for (; from != groupMembers.end() && from->first == position; ++from)
            variants[from->second - span.first] = next.m_variants[from->second];
        next.m_products[position] = groupProduct(flatOf(m_products[position]), std::move(variants));
    }
    return next;
}

QStringView CatalogIndex::nameAt(qsizetype position) const
{
    const std::size_t i = std::size_t(position);
    const std::vector<qsizetype> &starts = m_shape->nameStart;
    return QStringView(m_shape->nameText).mid(starts[i], starts[i + 1] - starts[i] - 1);
}

qsizetype CatalogIndex::positionAt(qsizetype textOffset) const
{
    const std::vector<qsizetype> &starts = m_shape->nameStart;
    const auto after = std::upper_bound(starts.begin(), starts.end(), textOffset);
    return qsizetype(after - starts.begin()) - 1;
}

CodeMatch CatalogIndex::matchOf(const CodeEntry &entry) const
{
    const Product &product = entry.product >= 0 ? m_products[entry.product] : m_variants[-1 - entry.product];
    return CodeMatch{product, entry.quantity,
                     std::isnan(entry.price) ? std::nullopt : std::optional<double>(entry.price)};
}

std::optional<CodeMatch> CatalogIndex::code(const QString &code) const
{
    const CodeEntry *entry = m_shape->findCode(folded(code).toStdString());
    return entry ? std::optional<CodeMatch>(matchOf(*entry)) : std::nullopt;
}

QList<Product> CatalogIndex::products(qint64 limit, std::optional<qint64> categoryId,
                                      const std::optional<QString> &search) const
{
    QList<Product> found;
    if (limit <= 0)
        return found;
    const Shape &shape = *m_shape;
    const auto wanted = [&](qsizetype i) { return !categoryId || shape.categoryIds[std::size_t(i)] == categoryId; };
    const QString key = search ? folded(search->trimmed()) : QString();
    // The whole list, as the till's pane asks for it: shared, not copied.
    if (key.isEmpty() && !categoryId && limit >= m_products.size())
        return m_products;
    if (key.isEmpty()) {
        for (qsizetype i = 0; i < m_products.size() && found.size() < limit; ++i)
            if (wanted(i))
                found.append(m_products[i]);
        return found;
    }

    // The browsable entry that carries the text as its own code, listed in its name-order place.
    qsizetype coded = -1;
    if (const CodeEntry *entry = shape.findCode(key.toStdString()))
        coded = entry->product; // -1 or below for a variant: none of the browsable entries

    // One pass over all names: each hit names its product, and the search goes on after it.
    const QStringView names(shape.nameText);
    qsizetype from = 0;
    while (found.size() < limit) {
        const qsizetype hit = names.indexOf(key, from);
        const qsizetype i = hit < 0 ? m_products.size() : positionAt(hit);
        if (coded >= 0 && coded < i) {
            if (wanted(coded))
                found.append(m_products[coded]);
            coded = -1;
            continue;
        }
        if (hit < 0)
            break;
        const qsizetype end = shape.nameStart[std::size_t(i) + 1] - 1;
        if (hit + key.size() > end) {
            from = hit + 1; // ran into the next name: only a text holding the separator does
            continue;
        }
        if (wanted(i))
            found.append(m_products[i]);
        if (coded == i)
            coded = -1;
        from = end + 1;
    }
    return found;
}

std::optional<CodeMatch> CatalogIndex::findByCode(const QString &code, ScaleMode scaleMode,
                                                  const QString &scalePrefix) const
{
    const QString key = Fmt::latinDigits(code.trimmed());
    if (std::optional<CodeMatch> match = this->code(key))
        return match;

    const std::optional<ScaleBarcode> label = ScaleBarcode::tryParse(key, scaleMode.divisor(), scalePrefix);
    if (!label)
        return std::nullopt;
    const std::optional<qsizetype> position = m_shape->scaleProduct(*label);
    if (!position)
        return std::nullopt;
    const Product &product = m_products[*position];

    if (scaleMode == ScaleMode::weight)
        return CodeMatch{product, label->amount(), std::nullopt};

    const double sellPrice = product.sellPrice();
    if (!(sellPrice > 0))
        return std::nullopt;
    const double quantity = std::round(label->amount() / sellPrice * 1000) / 1000;
    // The label's amount is what the customer pays: it travels as the price of the quantity, so
    // the line costs exactly that and not the rounded quantity times the unit price. A label
    // too small to weigh a thousandth of a unit cannot be sold by quantity at all.
    if (!(quantity > 0))
        return std::nullopt;
    return CodeMatch{product, quantity, label->amount()};
}
