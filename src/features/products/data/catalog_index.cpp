// Building an index from the two stores: reading the records on the pool, putting them in name
// order, making the groups, the folded names and the code tables.
#include "features/products/data/catalog_index_parts.h"

#include "core/utils/fmt.h"
#include "features/products/data/held_blocks.h"
#include "features/products/data/product_record_reader.h"

#include <boost/json/monotonic_resource.hpp>

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QFuture>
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
#include <mutex>
#include <new>
#include <string>

namespace CatalogIndexParts {

namespace {

constexpr QChar kNameEnd = QChar(u'\0');
constexpr double kNoPrice = std::numeric_limits<double>::quiet_NaN();

Fields scan(const Product &product)
{
    // The products of a catalogue share a few layouts: each thread remembers the last one's slots.
    thread_local std::shared_ptr<const ProductLayout> lastLayout;
    thread_local Fields lastSlots;
    const FlatProduct &flat = flatOf(product);
    if (flat.sharedLayout() != lastLayout) {
        const ProductLayout &layout = flat.layout();
        lastSlots.id = layout.slotOf(ProductKey::id);
        lastSlots.name = layout.slotOf(ProductKey::name);
        lastSlots.sku = layout.slotOf(ProductKey::sku);
        lastSlots.parentId = layout.slotOf(ProductKey::parentId);
        lastSlots.categoryId = layout.slotOf(ProductKey::categoryId);
        lastSlots.barcodes = layout.slotOf(ProductKey::barcodes);
        lastLayout = flat.sharedLayout();
    }
    Fields fields = lastSlots;
    fields.product = &flat;
    return fields;
}

std::optional<qint64> optionalInt(const ProductValue &value)
{
    return value.isNullOrAbsent() ? std::nullopt : std::optional<qint64>(value.toInt());
}

// The folded UTF-8 form of a stored code, written into `key`; plain ASCII codes (nearly all
// barcodes) never leave UTF-8 on the way.
void foldedKey(const ProductValue &value, std::string &key)
{
    const std::string_view utf8 = value.textView();
    if (value.isText()
        && std::all_of(utf8.begin(), utf8.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        key.assign(utf8);
        for (char &ch : key)
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch + 32);
        return;
    }
    key = CatalogIndex::folded(value.text()).toStdString();
}

} // namespace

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

void placeRanges(std::vector<Slice> &ranges, const std::vector<std::vector<std::size_t>> &cuts)
{
    std::size_t at = 0;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        ranges[r].first = at;
        for (std::size_t p = 0; p < cuts[r].size(); ++p)
            at += cuts[r + 1][p] - cuts[r][p];
        ranges[r].second = at;
    }
}

namespace {

// The product code read as a number the way a scale label reads it (ScaleBarcode::codeNumber).
// Plain digits and texts that plainly are no number (most codes: "SKU-0001") are settled
// without leaving UTF-8; anything else goes the label's own way.
std::optional<qint64> skuNumber(const ProductValue &sku)
{
    if (!sku.isText() && !(sku.get() && sku.get()->is_number()))
        return std::nullopt;
    if (sku.isText()) {
        const std::string_view text = sku.textView();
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
    return ScaleBarcode::codeNumber(sku.text());
}

// The product's SKU and barcodes, in that order, handed to `take(key, hash, quantity, price)`;
// `key` is the caller's to reuse.
template<typename Take>
void collectCodes(const Fields &fields, std::string &key, json::monotonic_resource &scratch, const Take &take)
{
    const auto add = [&](double quantity, double price) {
        take(std::string_view(key), std::hash<std::string_view>{}(key), quantity, price);
    };
    if (const ProductValue sku = fields.at(fields.sku); sku.isText() || (sku.get() && sku.get()->is_number())) {
        foldedKey(sku, key);
        if (!key.empty())
            add(1, kNoPrice);
    }
    if (fields.barcodes < 0)
        return;
    // Made in the caller's scratch memory, let go of with the next product's.
    scratch.release();
    const json::value list = fields.product->jsonAt(std::size_t(fields.barcodes), json::storage_ptr(&scratch));
    const json::array *barcodes = list.if_array();
    if (!barcodes)
        return;
    for (const json::value &value : *barcodes) {
        const json::object *entry = value.if_object();
        const json::value *barcode = entry ? Json::find(*entry, ProductKey::barcode) : nullptr;
        // An entry without a barcode is no code: it must not make an empty scan match.
        if (!barcode)
            continue;
        foldedKey(ProductValue(barcode), key);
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

// The product the index keeps: the record's values in their order and its stock in one compact
// block (see FlatProduct), with one key list for all the records that have the same keys
// (nearly all of them), written as the record's text is read.
class KeptProducts
{
public:
    // False for a record that is not active. Throws what reading a record throws.
    bool read(const QByteArray &text) { return m_reader.read(text); }

    Product make(StockRange stockRows, HeldBlocks *blocks)
    {
        writeStockOf(stockRows, m_stock);
        return m_reader.makeWithStock(m_stock, blocks);
    }

private:
    std::string m_stock; // the stock map as written, until it is
    ProductRecordReader m_reader;
};

struct Entry
{
    qint64 key = 0; // the record's key in the "products" store, which its stock records name
    std::size_t textHash = 0;
    Product product;
    Fields fields;
    // Read once, where the product is read.
    qint64 id = 0;
    std::optional<qint64> parentId;
    qsizetype nameRoom = 0; // what its folded name may take in the names' buffer, with its NUL
};

// The room a UTF-8 text takes once decoded: its UTF-16 length when it is well formed, else its
// byte count, which bounds what the decoder writes for it (a replacement at most per byte).
// Names in Arabic take two bytes a letter and one unit: counted by bytes, the names' buffer of
// an Arabic shop would be made twice its size and copied into one of the right size.
qsizetype utf16Room(std::string_view utf8)
{
    qsizetype units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        // The second byte's range where the first narrows it: no overlong forms, surrogates or
        // code points past U+10FFFF, which a decoder replaces byte by byte.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return qsizetype(utf8.size());
        }
        if (i + length > utf8.size())
            return qsizetype(utf8.size());
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = byte(i + k);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return qsizetype(utf8.size());
        }
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

Entry entryOf(qint64 key, Product product, std::size_t textHash = 0)
{
    Entry entry;
    entry.key = key;
    entry.textHash = textHash;
    entry.product = std::move(product);
    entry.fields = scan(entry.product);
    entry.id = entry.fields.at(entry.fields.id).toInt();
    entry.parentId = optionalInt(entry.fields.at(entry.fields.parentId));
    const ProductValue name = entry.fields.at(entry.fields.name);
    entry.nameRoom = (name.isText() ? utf16Room(name.textView()) : name.text().size()) + 1;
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
    std::string_view text;  // into the product itself
    const Entry *entry;
};

SortKey sortKeyOf(const Entry &entry)
{
    SortKey key{{}, 4, 0, {}, &entry};
    const ProductValue nameValue = entry.fields.at(entry.fields.name);
    const json::value *name = nameValue.isText() ? nullptr : nameValue.get();
    if (nameValue.isText()) {
        key.rank = 3;
        key.text = nameValue.textView();
        for (std::size_t b = 0; b < SortKey::kHeadWords * 8; ++b) {
            std::uint64_t &word = key.head[b / 8];
            word = (word << 8) | (b < key.text.size() ? static_cast<unsigned char>(key.text[b]) : 0u);
        }
    } else if (!name || name->is_null()) {
        key.rank = 0;
    } else if (name->is_bool()) {
        key.rank = 1;
        key.number = name->get_bool() ? 1 : 0;
    } else if (name->is_number()) {
        key.rank = 2;
        key.number = name->to_number<double>();
    }
    return key;
}

std::size_t textHashOf(const QByteArray &text)
{
    return qHashBits(text.constData(), std::size_t(text.size()), 0);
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

// The batches' name orders, each sorted, as one list of their entries in name order. The names
// are cut into ranges (where a few names of each batch show them to lie), and each range is
// merged from every batch at once into its own part of the list, the ranges side by side: no
// key is copied and no thread waits for a last merge of the whole list. Of equal names the
// earlier batch's come first, as the database's sort keeps the lower key first.
std::vector<const Entry *> inNameOrder(const std::vector<const BlockList<SortKey> *> &runs)
{
    std::size_t total = 0;
    std::vector<SortKey> samples;
    constexpr std::size_t kSamplesPerRun = 16;
    for (const BlockList<SortKey> *run : runs) {
        total += run->size();
        for (std::size_t s = 0; s < kSamplesPerRun && !run->empty(); ++s)
            samples.push_back((*run)[run->size() * s / kSamplesPerRun]);
    }
    std::sort(samples.begin(), samples.end(), beforeByName);
    std::vector<Slice> ranges = slicesOf(total);
    // Range r holds the names from bounds[r - 1] up to (and without) bounds[r]; a name equal to
    // a bound lies in the later range in every batch, so equal names never part.
    std::vector<SortKey> bounds;
    for (std::size_t r = 1; r < ranges.size(); ++r)
        bounds.push_back(samples[samples.size() * r / ranges.size()]);
    // cuts[r][k]: where range r begins in run k.
    std::vector<std::vector<std::size_t>> cuts(ranges.size() + 1, std::vector<std::size_t>(runs.size()));
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const BlockList<SortKey> &run = *runs[k];
        cuts[ranges.size()][k] = run.size();
        for (std::size_t r = 1; r < ranges.size(); ++r)
            cuts[r][k] = std::size_t(std::lower_bound(run.begin(), run.end(), bounds[r - 1], beforeByName) - run.begin());
    }
    placeRanges(ranges, cuts);
    std::vector<const Entry *> ordered(total);
    runSlices(ranges, [&](std::size_t r, std::size_t first, std::size_t) {
        // The head of each run within the range: the least name on top, of equal names the
        // earlier run's.
        struct Head
        {
            const SortKey *key;
            const SortKey *end;
            std::size_t run;
        };
        const auto later = [](const Head &a, const Head &b) {
            return beforeByName(*b.key, *a.key) || (!beforeByName(*a.key, *b.key) && a.run > b.run);
        };
        std::vector<Head> heads;
        for (std::size_t k = 0; k < runs.size(); ++k)
            if (cuts[r][k] < cuts[r + 1][k])
                heads.push_back({runs[k]->data() + cuts[r][k], runs[k]->data() + cuts[r + 1][k], k});
        std::make_heap(heads.begin(), heads.end(), later);
        const Entry **out = ordered.data() + first;
        while (!heads.empty()) {
            std::pop_heap(heads.begin(), heads.end(), later);
            Head &head = heads.back();
            *out++ = head.key->entry;
            if (++head.key != head.end)
                std::push_heap(heads.begin(), heads.end(), later);
            else
                heads.pop_back();
        }
    });
    return ordered;
}

} // namespace

} // namespace CatalogIndexParts

CatalogIndex::CatalogIndex()
    : m_shape(std::make_shared<const Shape>())
{
}

// The stock by product, and the batches of products as they are read on the pool.
struct CatalogIndex::Builder::State
{
    // The active products of a batch, and the same in name order.
    struct Batch
    {
        CatalogIndexParts::BlockList<CatalogIndexParts::Entry> entries;
        CatalogIndexParts::BlockList<CatalogIndexParts::SortKey> byName;
        std::exception_ptr error;
    };
    // The rows of a batch of stock records, in product order.
    struct StockBatch
    {
        std::vector<CatalogIndexParts::StockRow> rows;
        int skipped = 0;
        std::exception_ptr error;
    };

    // Waits for the jobs handed to the pool, taking those not yet started itself: the pool's
    // threads take the first ones, so the waiting thread starts from the last and the two meet
    // part way instead of the waiting thread sleeping through each job in turn.
    static void finishAll(std::vector<QFuture<void>> &jobs)
    {
        for (auto job = jobs.rbegin(); job != jobs.rend(); ++job)
            job->waitForFinished();
    }

    // The most batches handed over and not yet started: a reader faster than the pool would
    // otherwise hold the texts of half the store at once. Past it the thread handing them over
    // reads the newest itself, which the pool would only have reached after the others.
    static constexpr std::size_t kMostWaiting = 3;
    static void keepFewWaiting(std::vector<QFuture<void>> &jobs, const std::atomic<std::size_t> &begun)
    {
        if (jobs.size() - begun.load(std::memory_order_relaxed) > kMostWaiting)
            jobs.back().waitForFinished();
    }

    // The stock batches in one list by product: a product batch reads its stock from it.
    void settleStock()
    {
        if (stockSettled)
            return;
        finishAll(stockReading);
        stockReading.clear();
        std::vector<std::vector<CatalogIndexParts::StockRow>> parts;
        parts.reserve(stockBatches.size());
        for (const std::unique_ptr<StockBatch> &batch : stockBatches) {
            if (batch->error)
                std::rethrow_exception(batch->error);
            skippedStockRows += batch->skipped;
            parts.push_back(std::move(batch->rows));
        }
        stockBatches.clear();
        stock = CatalogIndexParts::mergedByKey(std::move(parts),
                                               [](const CatalogIndexParts::StockRow &row) { return row.productId; });
        stockSettled = true;
    }

    // Where a batch read on a thread makes its products when nothing is taken from a previous
    // index: a few fillers, each used by one batch at a time and handed on to the next, so that a
    // build of a whole catalogue fills large blocks and a short one no more than it needs. Built
    // beside a previous index, the products read again are the few whose records changed, and
    // stay on the heap: a block kept alive by one of them would hold memory for good.
    std::unique_ptr<HeldBlocks> takeBlocks()
    {
        const std::lock_guard lock(fillersMutex);
        if (fillers.empty())
            return std::make_unique<HeldBlocks>();
        std::unique_ptr<HeldBlocks> blocks = std::move(fillers.back());
        fillers.pop_back();
        return blocks;
    }
    void handBack(std::unique_ptr<HeldBlocks> blocks)
    {
        const std::lock_guard lock(fillersMutex);
        fillers.push_back(std::move(blocks));
    }
    // Once every batch is read: what the fillers' last blocks have left goes with them.
    void dropFillers()
    {
        const std::lock_guard lock(fillersMutex);
        fillers.clear();
    }
    std::mutex fillersMutex;
    std::vector<std::unique_ptr<HeldBlocks>> fillers;
    // The build's working lists, which go before it ends: apart from the products, so that
    // nothing the index keeps holds a block of them. The keys that put the products in name
    // order have blocks of their own, which go as soon as the order is made.
    const std::shared_ptr<SharedBlocks> scratch = std::make_shared<SharedBlocks>();
    const std::shared_ptr<SharedBlocks> sortScratch = std::make_shared<SharedBlocks>();

    int skippedStockRows = 0;
    const CatalogIndex *previous = nullptr;
    std::vector<std::unique_ptr<StockBatch>> stockBatches;
    std::vector<QFuture<void>> stockReading;
    std::atomic<std::size_t> stockBegun{0}; // batches of stockReading under way or done
    bool stockSettled = false;
    std::vector<std::vector<CatalogIndexParts::StockRow>> stock; // see StockWalk
    std::vector<std::unique_ptr<Batch>> batches;
    std::vector<QFuture<void>> reading;
    std::atomic<std::size_t> productsBegun{0};
};

CatalogIndex::Builder::Builder(const CatalogIndex *previous)
    : m_state(std::make_unique<State>())
{
    m_state->previous = previous;
}

CatalogIndex::Builder::Builder(const std::vector<StoredText<QString>> &stock, const CatalogIndex *previous)
    : Builder(previous)
{
    m_state->stock.push_back(CatalogIndexParts::stockRows(stock, m_state->skippedStockRows));
    m_state->stockSettled = true;
}

CatalogIndex::Builder::~Builder()
{
    for (QFuture<void> &reading : m_state->stockReading)
        reading.waitForFinished();
    for (QFuture<void> &reading : m_state->reading)
        reading.waitForFinished();
}

void CatalogIndex::Builder::addStock(std::vector<StoredText<QString>> batch, std::shared_ptr<const void> texts)
{
    using namespace CatalogIndexParts;
    Q_ASSERT(!m_state->stockSettled);
    if (batch.empty())
        return;
    State::StockBatch *into = m_state->stockBatches.emplace_back(std::make_unique<State::StockBatch>()).get();
    const QThread *const owner = QThread::currentThread();
    std::atomic<std::size_t> *const begun = &m_state->stockBegun;
    m_state->stockReading.push_back(QtConcurrent::run(&CatalogWorkers::parts(), [into, owner, begun, records = std::move(batch), texts = std::move(texts)] {
        begun->fetch_add(1, std::memory_order_relaxed);
        if (QThread::currentThread() != owner)
            CatalogWorkers::lowerThisThread();
        try {
            StockRecordReader reader;
            into->rows.reserve(records.size());
            appendStockRows(records, 0, records.size(), reader, into->rows, into->skipped);
            std::stable_sort(into->rows.begin(), into->rows.end(), beforeByProduct);
        } catch (...) {
            into->error = std::current_exception();
        }
    }));
    State::keepFewWaiting(m_state->stockReading, m_state->stockBegun);
}

void CatalogIndex::Builder::addProducts(std::vector<StoredText<qint64>> batch, std::shared_ptr<const void> texts)
{
    using namespace CatalogIndexParts;
    if (batch.empty())
        return;
    // Every product batch reads the whole stock: the stock batches are put together first.
    m_state->settleStock();
    // Active products, each with its own stock, put in name order; the batch's texts are let
    // go on the worker.
    State::Batch *into = m_state->batches.emplace_back(std::make_unique<State::Batch>()).get();
    const std::vector<std::vector<StockRow>> *stock = &m_state->stock;
    const CatalogIndex *previous = m_state->previous;
    // The thread that finishes the build reads the batches not yet started itself while it
    // waits; it keeps its own priority.
    const QThread *const owner = QThread::currentThread();
    State *const state = m_state.get();
    std::atomic<std::size_t> *const begun = &m_state->productsBegun;
    m_state->reading.push_back(QtConcurrent::run(&CatalogWorkers::parts(), [into, state, stock, previous, owner, begun, products = std::move(batch), texts = std::move(texts)] {
        begun->fetch_add(1, std::memory_order_relaxed);
        if (QThread::currentThread() != owner)
            CatalogWorkers::lowerThisThread();
        try {
            auto kept = std::make_unique<KeptProducts>();
            struct Filler
            {
                State *state;
                std::unique_ptr<HeldBlocks> blocks;
                ~Filler()
                {
                    if (blocks)
                        state->handBack(std::move(blocks));
                }
            } filler{state, previous ? nullptr : state->takeBlocks()};
            StockWalk stockOfProduct(*stock);
            const SharedBlocks::Allocator<char> scratch(state->scratch);
            into->entries = BlockList<Entry>(scratch);
            into->entries.reserve(products.size());
            for (const StoredText<qint64> &record : products) {
                const std::size_t textHash = textHashOf(record.text);
                if (const Product *same = previous ? previous->productOfText(record.key, textHash) : nullptr) {
                    const StockRange range = stockOfProduct.of(record.key);
                    Product product = stockMatches(range, *same) ? *same : withStockValue(*same, stockOf(range));
                    into->entries.push_back(entryOf(record.key, std::move(product), textHash));
                    continue;
                }
                if (!kept->read(record.text))
                    continue;
                Product product = kept->make(stockOfProduct.of(record.key), filler.blocks.get());
                into->entries.push_back(entryOf(record.key, std::move(product), textHash));
            }
            into->byName = BlockList<SortKey>(SharedBlocks::Allocator<char>(state->sortScratch));
            into->byName.reserve(into->entries.size());
            for (const Entry &entry : into->entries)
                into->byName.push_back(sortKeyOf(entry));
            // Ties keep the store's key order, as the database's sort does.
            std::stable_sort(into->byName.begin(), into->byName.end(), beforeByName);
        } catch (...) {
            into->error = std::current_exception();
        }
    }));
    State::keepFewWaiting(m_state->reading, m_state->productsBegun);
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
    using namespace CatalogIndexParts;
    CatalogIndex index;
    auto shape = std::make_shared<Shape>();

    m_state->settleStock();
    // Counted as the stock is put together: here when no product came.
    index.m_skippedStockRows = m_state->skippedStockRows;
    // The batches, each in name order, merged into one list once every one is read.
    State::finishAll(m_state->reading);
    m_state->dropFillers();
    std::vector<const BlockList<SortKey> *> runs;
    for (const std::unique_ptr<State::Batch> &batch : m_state->batches) {
        if (batch->error)
            std::rethrow_exception(batch->error);
        runs.push_back(&batch->byName);
    }
    // Every batch has taken its stock: the rows go before the lists below are made.
    m_state->stock = {};
    // A batch holds the records that follow the previous batch's in key order, so of two equal
    // names the lower key stays first.
    const std::vector<const Entry *> ordered = inNameOrder(runs);
    // The order is all that is kept of the keys: the rest of the build runs beside the index
    // the till still holds, so what it keeps meanwhile is kept small.
    for (const std::unique_ptr<State::Batch> &batch : m_state->batches)
        batch->byName = BlockList<SortKey>();
    m_state->sortScratch->close();
    const std::size_t activeCount = ordered.size();
    const auto active = [&](std::size_t i) -> const Entry & { return *ordered[i]; };

    // Variants by group, in name order within a group; groups in the order first met.
    struct Group
    {
        qint64 parent;
        std::vector<std::size_t> members;
        std::int32_t position = -1; // of the group product, once it is listed
    };
    std::vector<Group> groups;
    QHash<qint64, std::size_t> groupOf;
    // The entries are looked at slice by slice (each a miss of the cache), the variants and each
    // product's id gathered; the groups are then made in the order met.
    std::vector<Slice> activeSlices = slicesOf(activeCount);
    std::vector<std::vector<std::pair<std::size_t, qint64>>> variantsOf(activeSlices.size()); // product, parent
    std::vector<qint64> ids(activeCount);
    runSlices(activeSlices, [&](std::size_t part, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const Entry &entry = active(i);
            ids[i] = entry.id;
            if (entry.parentId)
                variantsOf[part].emplace_back(i, *entry.parentId);
        }
    });
    for (const auto &part : variantsOf) {
        for (const auto &[i, parent] : part) {
            auto group = groupOf.find(parent);
            if (group == groupOf.end()) {
                group = groupOf.insert(parent, groups.size());
                groups.push_back({parent, {}});
            }
            groups[*group].members.push_back(i);
        }
    }
    // The active products that are some group's parent; a group without one leaves its
    // variants orphans.
    std::vector<std::pair<std::size_t, std::size_t>> parents; // active product, group
    std::vector<bool> parentActive(groups.size(), false);
    if (!groups.empty()) {
        std::vector<std::vector<std::pair<std::size_t, std::size_t>>> parentsOf(activeSlices.size());
        const QHash<qint64, std::size_t> &groupOfId = groupOf;
        runSlices(activeSlices, [&](std::size_t part, std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                const auto group = groupOfId.constFind(ids[i]);
                if (group != groupOfId.cend())
                    parentsOf[part].emplace_back(i, *group);
            }
        });
        for (const auto &part : parentsOf) {
            for (const auto &[i, group] : part) {
                parents.emplace_back(i, group);
                parentActive[group] = true;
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
    for (std::size_t i = 0; i < activeCount; ++i) {
        places[i].key = active(i).key;
        places[i].textHash = active(i).textHash;
    }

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
    std::vector<Fields> variantFields;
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
            variantFields.push_back(active(member).fields);
        }
    }
    std::sort(shape->groups.begin(), shape->groups.end(),
              [](const Shape::GroupSpan &a, const Shape::GroupSpan &b) { return a.position < b.position; });
    // The places in key order and the product list are made beside the names and codes, by
    // whichever thread is free first.
    const QThread *const builder = QThread::currentThread();
    std::exception_ptr placesFailure;
    QFuture<void> placesAndList = QtConcurrent::run(&CatalogWorkers::parts(), [&] {
        if (QThread::currentThread() != builder)
            CatalogWorkers::lowerThisThread();
        try {
            std::erase_if(places, [](const Shape::Place &p) { return p.browsable < 0 && p.variant < 0; });
            std::sort(places.begin(), places.end(),
                      [](const Shape::Place &a, const Shape::Place &b) { return a.key < b.key; });
            index.m_products.reserve(qsizetype(browsable.size()));
            for (const Entry *entry : browsable)
                index.m_products.append(entry->product);
        } catch (...) {
            placesFailure = std::current_exception();
        }
    });
    // It works on this frame's lists: it is waited for however the frame is left.
    struct Awaited
    {
        QFuture<void> &job;
        ~Awaited() { job.waitForFinished(); }
    } placesAwaited{placesAndList};

    // Names, codes and categories worked out slice by slice. The names go into one buffer,
    // decoded and folded in place with a NUL after each: every slice writes into a share as
    // large as its UTF-8 text could make it, and the shares are closed up afterwards.
    const std::size_t count = browsable.size();
    const std::vector<Slice> nameSlices = slicesOf(count);
    const std::vector<Slice> variantSlices = slicesOf(variantFields.size());
    constexpr std::size_t kTables = std::tuple_size_v<decltype(shape->codeTables)>;
    using Codes = GatheredCodes<kTables>;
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
    qsizetype room = 0;
    for (std::size_t p = 0; p < nameSlices.size(); ++p) {
        named[p].room = room;
        for (std::size_t i = nameSlices[p].first; i < nameSlices[p].second; ++i)
            room += browsable[i]->nameRoom;
    }
    // Exactly the room asked for: grown as a string grows, it would be copied again to be kept.
    shape->nameText = QString(room, Qt::Uninitialized);
    shape->categoryIds.resize(count);
    std::vector<Slice> all = variantSlices;
    all.insert(all.end(), nameSlices.begin(), nameSlices.end());
    runSlices(all, [&](std::size_t job, std::size_t first, std::size_t last) {
        alignas(std::max_align_t) unsigned char scratchRoom[4096];
        json::monotonic_resource scratch(scratchRoom, sizeof scratchRoom);
        std::string key;
        const auto file = [&scratch, &key](Codes &codes, const Fields &fields, std::int32_t product) {
            collectCodes(fields, key, scratch,
                         [&](std::string_view code, std::size_t hash, double quantity, double price) {
                             codes.add(code, hash, Shape::tableOf(hash), product, quantity, price);
                         });
        };
        if (job < variantSlices.size()) {
            variantCodes[job].reserve(last - first);
            for (std::size_t v = first; v < last; ++v)
                file(variantCodes[job], variantFields[v], -1 - std::int32_t(v));
            return;
        }
        Part &part = named[job - variantSlices.size()];
        QChar *const text = shape->nameText.data() + part.room;
        QChar *out = text;
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        part.starts.reserve(last - first);
        part.codes.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            const Entry &entry = *browsable[i];
            shape->categoryIds[i] = optionalInt(entry.fields.at(entry.fields.categoryId));
            QChar *const start = out;
            part.starts.push_back(start - text);
            if (const ProductValue name = entry.fields.at(entry.fields.name); name.isText()) {
                const std::string_view s = name.textView();
                out = utf8.appendToBuffer(out, QByteArrayView(s.data(), qsizetype(s.size())));
            } else if (!name.absent()) {
                const QString plain = name.text();
                out = std::copy(plain.cbegin(), plain.cend(), out);
            }
            foldInPlace(start, out);
            *out++ = kNameEnd;
            file(part.codes, entry.fields, std::int32_t(i));
            // A label's item code is five digits, so it reads as a number; a product's code can
            // only match it by reading as the same number (a text of five digits reads as one).
            if (const std::optional<qint64> number = skuNumber(entry.fields.at(entry.fields.sku)))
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
    // The room is the names' length but where a text was not well formed UTF-8: what is left
    // over then goes.
    shape->nameText.truncate(end);
    shape->nameText.squeeze();

    // Every product is in the lists now and every name and code gathered: what the build read of
    // each record goes before the code tables are made, or the tables would come on top of it
    // beside the index the till still holds. The product list is made of the entries too.
    placesAndList.waitForFinished();
    if (placesFailure)
        std::rethrow_exception(placesFailure);
    browsable = {};
    groupEntries = {};
    m_state->batches.clear();
    m_state->scratch->close();

    // Later entries replace earlier ones: a barcode its product's own SKU, a browsable product
    // a variant, and of two browsable products the later in name order. Each table takes its
    // codes in that order, the tables side by side.
    // The tables' memory goes with them.
    const auto tableBlocks = std::make_shared<SharedBlocks>();
    runEach(kTables, [&](std::size_t t) {
        std::size_t items = 0;
        std::size_t textBytes = 0;
        std::size_t packs = 0;
        const auto count = [&](const Codes &codes) {
            items += codes.lists[t].size();
            for (const CodeItem &item : codes.lists[t]) {
                textBytes += item.keyLength;
                packs += Shape::CodeTable::isPlain(item.quantity, item.price) ? 0 : 1;
            }
        };
        for (const Codes &codes : variantCodes)
            count(codes);
        for (const Part &part : named)
            count(part.codes);
        Shape::CodeTable &table = shape->codeTables[t];
        table.reserve(items, textBytes, packs, tableBlocks);
        // Each list goes once the table holds it, so that the lists and the tables are not all
        // held at once.
        const auto take = [&](Codes &codes) {
            for (const CodeItem &item : codes.lists[t])
                table.put(item, codes.keyOf(item));
            // Assigning {} would keep the list's memory.
            codes.lists[t] = std::vector<CodeItem>();
        };
        for (Codes &codes : variantCodes)
            take(codes);
        for (Part &part : named)
            take(part.codes);
    });
    tableBlocks->close();
    // The first product in name order keeps a code that later ones share.
    for (const Part &part : named)
        for (const auto &[number, position] : part.scaleCodes)
            if (!shape->scaleByNumber.contains(number))
                shape->scaleByNumber.insert(number, position);

    shape->places = std::move(places);
    index.m_shape = std::move(shape);
    return index;
}
