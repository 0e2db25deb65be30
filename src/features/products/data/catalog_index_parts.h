#pragma once

// What the catalogue index's own sources share: building, the stock changes, search and code
// look-up each live in a file of their own and meet here. Nothing outside the index includes it.

#include "features/products/data/catalog_index.h"
#include "features/products/data/catalog_workers.h"
#include "features/products/data/held_blocks.h"
#include "features/products/data/product_data.h"
#include "features/products/data/stock_record_reader.h"


#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace CatalogIndexParts {

// Where the fields the index reads lie in a product's layout (-1 where it has no such key).
struct Fields
{
    const FlatProduct *product = nullptr;
    int id = -1;
    int name = -1;
    int sku = -1;
    int parentId = -1;
    int categoryId = -1;
    int barcodes = -1;

    // The value in a slot; a text points into the product.
    ProductValue at(int slot) const { return slot < 0 ? ProductValue() : product->valueAt(std::size_t(slot)); }
};

// One stock record: product id, then the entry it makes in the product's "stock" map as the
// product writes it (FlatProduct::encode): the warehouse id as a text, then the stored quantity.
// Most entries fit in the row itself, so the rows are sorted and merged without calls into the
// JSON library or the allocator, and a product's map is written by joining its rows' entries.
struct StockRow
{
    qint64 productId;
    std::string entry;

    std::string_view warehouse() const;
    // The quantity's bytes (FlatProduct::decode reads them).
    std::string_view quantity() const;
};

// A stock key read as "<product id>:<warehouse id>"; none for any other shape.
struct StockKey
{
    qint64 productId;
    std::string warehouse;
};

// The key's two parts, or none when it is not of that shape.
std::optional<StockKey> readStockKey(QStringView key);

using Slice = std::pair<std::size_t, std::size_t>;

// [0, count) cut into slices for the index's workers: a large catalogue is read on every core
// they have, a small one in one go on the calling thread.
std::vector<Slice> slicesOf(std::size_t count);

// Where each range of a merge lies in the merged list, from where it begins in every sorted
// part: cuts[r][p] for r from 0 to ranges.size(), the last row holding the parts' ends.
void placeRanges(std::vector<Slice> &ranges, const std::vector<std::vector<std::size_t>> &cuts);

// Runs `job(slice number, first, last)` for every slice and waits for all of them; the first
// failure of any slice is rethrown here.
template<typename Job>
void runSlices(std::vector<Slice> &slices, const Job &job)
{
    std::vector<std::exception_ptr> failures(slices.size());
    // Each thread takes the next slice nobody has taken, until none is left. The calling thread
    // takes slices too and keeps its own priority: waiting on a map of the pool would leave it
    // asleep, and on two cores the pool has a single thread.
    const QThread *const caller = QThread::currentThread();
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        if (QThread::currentThread() != caller)
            CatalogWorkers::lowerThisThread();
        for (std::size_t part; (part = next.fetch_add(1, std::memory_order_relaxed)) < slices.size();) {
            try {
                job(part, slices[part].first, slices[part].second);
            } catch (...) {
                failures[part] = std::current_exception();
            }
        }
    };
    QThreadPool &pool = CatalogWorkers::parts();
    const std::size_t helpers =
        slices.size() > 1 ? std::min(slices.size() - 1, std::size_t(std::max(1, pool.maxThreadCount()))) : 0;
    // The helpers work on this frame: they are waited for however it is left. One the pool has
    // not started yet is run here and finds nothing left.
    struct Helpers
    {
        std::vector<QFuture<void>> jobs;
        ~Helpers()
        {
            for (QFuture<void> &job : jobs)
                job.waitForFinished();
        }
    } helping;
    helping.jobs.reserve(helpers);
    for (std::size_t h = 0; h < helpers; ++h)
        helping.jobs.push_back(QtConcurrent::run(&pool, work));
    work();
    for (QFuture<void> &helper : helping.jobs)
        helper.waitForFinished();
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

// The parts, each already in the order `less` gives, as one list in that order: merged
// pairwise, the merges of a round spread over the pool. Stable: equal items keep the order of
// their parts and, within a part, their own.
template<typename T, typename Less>
std::vector<T> mergedTogether(std::vector<std::vector<T>> parts, const Less &less)
{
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

// The parts, each already in ascending order of `key` (an integer), as lists in that order, made
// in one pass: the keys are cut into ranges, one per slice of the pool, and each range is
// gathered from every part at once into a list of its own; the lists, one after another, are
// the parts merged. Each item moves once, however many parts there are, and each list is
// written by the thread that fills it. Stable, as mergedTogether.
template<typename T, typename Key>
std::vector<std::vector<T>> mergedByKey(std::vector<std::vector<T>> parts, const Key &key)
{
    using K = decltype(key(std::declval<const T &>()));
    std::size_t total = 0;
    for (const std::vector<T> &part : parts)
        total += part.size();
    // Where the ranges meet: keys spread through the parts, as evenly as a few of each show.
    std::vector<K> samples;
    constexpr std::size_t kSamplesPerPart = 8;
    for (const std::vector<T> &part : parts)
        for (std::size_t s = 0; s < kSamplesPerPart && !part.empty(); ++s)
            samples.push_back(key(part[part.size() * s / kSamplesPerPart]));
    std::sort(samples.begin(), samples.end());
    std::vector<Slice> ranges = slicesOf(total);
    std::vector<K> bounds; // ranges[r] holds the keys in [bounds[r - 1], bounds[r])
    for (std::size_t r = 1; r < ranges.size(); ++r)
        bounds.push_back(samples[samples.size() * r / ranges.size()]);
    const auto cut = [&](const std::vector<T> &part, std::size_t r) {
        if (r == 0)
            return std::size_t(0);
        if (r == ranges.size())
            return part.size();
        return std::size_t(std::lower_bound(part.begin(), part.end(), bounds[r - 1],
                                            [&](const T &item, const K &bound) { return key(item) < bound; })
                           - part.begin());
    };
    // cuts[r][p]: where range r begins in part p.
    std::vector<std::vector<std::size_t>> cuts(ranges.size() + 1, std::vector<std::size_t>(parts.size()));
    for (std::size_t r = 0; r <= ranges.size(); ++r)
        for (std::size_t p = 0; p < parts.size(); ++p)
            cuts[r][p] = cut(parts[p], r);
    placeRanges(ranges, cuts);
    std::vector<std::vector<T>> merged(ranges.size());
    runSlices(ranges, [&](std::size_t r, std::size_t first, std::size_t last) {
        // The head of each part within the range, the smallest key first and of equal keys the
        // earlier part.
        using Head = std::pair<K, std::size_t>;
        std::vector<Head> heads;
        std::vector<std::size_t> next(cuts[r]);
        for (std::size_t p = 0; p < parts.size(); ++p)
            if (next[p] < cuts[r + 1][p])
                heads.emplace_back(key(parts[p][next[p]]), p);
        const auto later = [](const Head &a, const Head &b) { return a > b; };
        std::make_heap(heads.begin(), heads.end(), later);
        std::vector<T> &out = merged[r];
        out.reserve(last - first);
        while (!heads.empty()) {
            std::pop_heap(heads.begin(), heads.end(), later);
            const std::size_t p = heads.back().second;
            out.push_back(std::move(parts[p][next[p]++]));
            if (next[p] < cuts[r + 1][p]) {
                heads.back().first = key(parts[p][next[p]]);
                std::push_heap(heads.begin(), heads.end(), later);
            } else {
                heads.pop_back();
            }
        }
    });
    return merged;
}

// The parts, each in its own order, as one list in the order `less` gives: each part sorted and
// then merged pairwise, all spread over the pool. Stable, as mergedTogether.
template<typename T, typename Less>
std::vector<T> sortedTogether(std::vector<std::vector<T>> parts, const Less &less)
{
    runEach(parts.size(), [&](std::size_t p) { std::stable_sort(parts[p].begin(), parts[p].end(), less); });
    return mergedTogether(std::move(parts), less);
}

// The "stock" store by product id, store order kept within a product. A record that does not
// read as "<product id>:<warehouse id>" holding a map is counted in `skipped` and left out.
std::vector<StockRow> stockRows(const std::vector<StoredText<QString>> &records, int &skipped);
// The records [first, last) as rows appended to `rows`, in their order; those left out are
// counted in `skipped`.
void appendStockRows(const std::vector<StoredText<QString>> &records, std::size_t first, std::size_t last,
                     StockRecordReader &reader, std::vector<StockRow> &rows, int &skipped);
// Store order kept within a product.
inline bool beforeByProduct(const StockRow &a, const StockRow &b)
{
    return a.productId < b.productId;
}

using StockRange = std::pair<std::vector<StockRow>::const_iterator, std::vector<StockRow>::const_iterator>;

// The stock of products asked for in ascending key order, as a store hands them over: each
// search starts where the last one ended. A key out of that order is searched afresh. The rows
// are one list by product id, or several lists each holding the ids of one range, the ranges
// in ascending order (as mergedByKey makes them).
class StockWalk
{
public:
    using Rows = std::vector<StockRow>;

    explicit StockWalk(const Rows &rows)
    {
        if (!rows.empty())
            m_lists.push_back(&rows);
        startList(0);
    }
    explicit StockWalk(const std::vector<Rows> &lists)
    {
        for (const Rows &rows : lists)
            if (!rows.empty())
                m_lists.push_back(&rows);
        startList(0);
    }

    StockRange of(qint64 productId)
    {
        static const Rows kNone;
        if (m_lists.empty())
            return {kNone.begin(), kNone.end()};
        // The only list that can hold the id: the first whose last id is not below it.
        const bool here = !(m_lists[m_list]->back().productId < productId)
            && (m_list == 0 || m_lists[m_list - 1]->back().productId < productId);
        if (!here) {
            const auto list = std::lower_bound(m_lists.begin(), m_lists.end(), productId,
                                               [](const Rows *rows, qint64 id) { return rows->back().productId < id; });
            if (list == m_lists.end())
                return {kNone.begin(), kNone.end()};
            startList(std::size_t(list - m_lists.begin()));
        }
        const auto byId = [](const StockRow &r, qint64 id) { return r.productId < id; };
        const auto begin = m_lists[m_list]->begin();
        const auto end = m_lists[m_list]->end();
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
    void startList(std::size_t list)
    {
        m_list = list;
        if (list < m_lists.size())
            m_at = m_lists[list]->begin();
    }

    std::vector<const Rows *> m_lists;
    std::size_t m_list = 0;
    Rows::const_iterator m_at;
};

// Whether a product's stock rows make exactly the map it holds, checked without making one.
bool stockMatches(StockRange range, const Product &product);
// The "stock" map a product holds (an empty one when it holds none).
json::object stockMapOf(const Product &product);
// The product with another "stock", all else as it was.
Product withStockValue(const Product &before, json::object stock);

// {warehouse id text: quantity} of one product; a warehouse met twice keeps its last record.
json::object stockOf(StockRange range, json::storage_ptr storage = {});
// The same map written onto `out` (emptied first) as a product's slot holds it.
void writeStockOf(StockRange range, std::string &out);

std::string_view keyOf(const json::key_value_pair &entry);

// The compact form of a product the index made (every product it holds).
const FlatProduct &flatOf(const Product &product);

// A group as the index lists it: the values of `from` (its parent product, or the group as it
// was), its variants under "variants", their stock summed (the parent's own stock records
// describe nothing on the shelf), and always tracked. Keys the parent lacks come after its own,
// in that order.
Product groupProduct(const FlatProduct &from, QList<Product> variants);

// A code as the index files it, worked out before it goes into the table.
struct CodeItem
{
    std::size_t hash;
    std::uint32_t keyStart; // the folded key in the text of the codes it was gathered with
    std::uint32_t keyLength;
    std::int32_t product; // browsable position, or -1 - the position in the variants
    double quantity;
    double price; // NaN: the product's own price
};

// The codes one slice of the products gathers, a list for each code table and their keys one
// after another in one text: no allocation per code, and each list sized once for what a slice
// of its size carries.
// A list whose memory comes from shared blocks when its allocator names them (see reserve below).
template<typename T>
using BlockList = std::vector<T, SharedBlocks::Allocator<T>>;
using BlockText = std::basic_string<char, std::char_traits<char>, SharedBlocks::Allocator<char>>;

template<std::size_t kTables>
struct GatheredCodes
{
    std::array<std::vector<CodeItem>, kTables> lists;
    std::string text;

    // Room for `products` products of about as many codes as a till's products carry: reserved
    // memory is only paid for where it is written (on the heap; in a block of large pages it
    // would be paid whole).
    void reserve(std::size_t products)
    {
        constexpr std::size_t kCodesPerProduct = 4;
        constexpr std::size_t kKeyBytes = 16;
        for (std::vector<CodeItem> &list : lists)
            list.reserve(products * kCodesPerProduct / kTables + 16);
        text.reserve(products * kCodesPerProduct * kKeyBytes);
    }
    void add(std::string_view key, std::size_t hash, std::size_t table, std::int32_t product, double quantity,
             double price)
    {
        lists[table].push_back(CodeItem{hash, std::uint32_t(text.size()), std::uint32_t(key.size()), product,
                                        quantity, price});
        text.append(key);
    }
    std::string_view keyOf(const CodeItem &item) const
    {
        return std::string_view(text).substr(item.keyStart, item.keyLength);
    }
};

// Folds letter case in place, one code point at a time (see CatalogIndex).
void foldInPlace(QChar *begin, QChar *end);

} // namespace CatalogIndexParts

// What a code stands for: its product, how many one scan adds and at what price.
struct CatalogIndex::CodeHit
{
    std::int32_t product; // browsable position, or -1 - the position in the variants
    double quantity;
    double price;         // NaN: the product's own price
};

struct CatalogIndex::Shape
{
    // Where a product record's own map, and so its own stock, shows in an index: as a browsable
    // product, as a variant, inside a group's "variants" (the group's position; its stock is their
    // sum). -1 where it does not.
    struct Place
    {
        qint64 key;
        // The record's stored text as hashed when it was read: a build that meets the same text
        // under the same key takes this index's product instead of reading it again.
        std::size_t textHash = 0;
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
        // Nearly every code adds one of its product at the product's own price: only the others
        // (packs, priced codes) keep a quantity and a price, apart, so that an entry takes half
        // the room. A catalogue holds two of these tables while it is built again.
        struct Entry
        {
            std::uint32_t keyStart; // the folded UTF-8 key in the table's text
            std::uint32_t keyLength;
            std::int32_t product;   // as CodeHit's
            std::uint32_t pack;     // 0: one at the product's price; else 1 + its place in packs
        };
        struct Pack
        {
            double quantity;
            double price;
        };
        CatalogIndexParts::BlockList<Slot> slots;
        CatalogIndexParts::BlockList<Entry> codes;
        CatalogIndexParts::BlockList<Pack> packs;
        CatalogIndexParts::BlockText text;

        // Room for `count` codes of `textBytes` in all, `packCount` of them with a pack of their
        // own, in `blocks` (the tables' own, which go with them).
        void reserve(std::size_t count, std::size_t textBytes, std::size_t packCount,
                     const std::shared_ptr<SharedBlocks> &blocks);
        void put(const CatalogIndexParts::CodeItem &item, std::string_view key);
        std::optional<CodeHit> find(std::string_view key, std::size_t hash) const;
        std::string_view keyOf(const Entry &entry) const;
        void place(std::int32_t entry, std::size_t hash);
        // Whether a code adds one of its product at the product's own price.
        static bool isPlain(double quantity, double price) { return quantity == 1 && std::isnan(price); }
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

    std::optional<CodeHit> findCode(std::string_view key) const;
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
