#include "features/products/data/catalog_index.h"

#include "core/utils/fmt.h"

#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

// Pointers to the fields the index reads, found in one pass over a product map.
struct CatalogIndex::Fields
{
    const json::value *id = nullptr;
    const json::value *name = nullptr;
    const json::value *sku = nullptr;
    const json::value *parentId = nullptr;
    const json::value *categoryId = nullptr;
    const json::value *barcodes = nullptr;
};

namespace {

using Fields = CatalogIndex::Fields;

constexpr QChar kNameEnd = QChar(u'\0');

Fields scan(const json::object &map)
{
    Fields fields;
    for (const json::key_value_pair &entry : map) {
        const std::string_view key(entry.key().data(), entry.key().size());
        const json::value *value = &entry.value();
        if (key == ProductKey::id)
            fields.id = value;
        else if (key == ProductKey::name)
            fields.name = value;
        else if (key == ProductKey::sku)
            fields.sku = value;
        else if (key == ProductKey::parentId)
            fields.parentId = value;
        else if (key == ProductKey::categoryId)
            fields.categoryId = value;
        else if (key == ProductKey::barcodes)
            fields.barcodes = value;
    }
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

constexpr double kNoPrice = std::numeric_limits<double>::quiet_NaN();

// One stock record: product id, warehouse id as text, the stored quantity.
struct StockRow
{
    qint64 productId;
    std::string warehouse;
    json::value quantity;
};

using Slice = std::pair<std::size_t, std::size_t>;

// [0, count) cut into slices for the shared thread pool: a large catalogue is read on every
// core, a small one in one go on the calling thread.
std::vector<Slice> slicesOf(std::size_t count)
{
    constexpr std::size_t kSmallest = 4096;
    const std::size_t threads = std::size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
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
    const auto run = [&](const Slice &slice) {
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
        QtConcurrent::blockingMap(slices, run);
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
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
            const QStringView key = records[r].key;
            const qsizetype colon = key.indexOf(QLatin1Char(':'));
            bool ok = false;
            const qint64 productId = colon < 0 ? 0 : key.left(colon).toLongLong(&ok);
            json::value record;
            if (ok && key.indexOf(QLatin1Char(':'), colon + 1) < 0) {
                try {
                    record = Json::parse(records[r].text);
                } catch (const Json::FormatError &) {
                    ok = false;
                }
            }
            if (!ok || !record.is_object()) {
                ++bad[part];
                continue;
            }
            json::value *quantity = record.get_object().if_contains(LocalDb::kQuantityKey);
            rows.push_back({productId, key.mid(colon + 1).toUtf8().toStdString(),
                            quantity ? std::move(*quantity) : json::value(nullptr)});
        }
    });
    std::vector<StockRow> rows;
    rows.reserve(records.size());
    for (std::size_t p = 0; p < slices.size(); ++p) {
        skipped += bad[p];
        std::move(parts[p].begin(), parts[p].end(), std::back_inserter(rows));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StockRow &a, const StockRow &b) { return a.productId < b.productId; });
    return rows;
}

// {warehouse id text: quantity} of one product.
json::object stockOf(const std::vector<StockRow> &rows, qint64 productId)
{
    json::object stock;
    auto row = std::lower_bound(rows.begin(), rows.end(), productId,
                                [](const StockRow &r, qint64 id) { return r.productId < id; });
    for (; row != rows.end() && row->productId == productId; ++row)
        stock.insert_or_assign(row->warehouse, row->quantity);
    return stock;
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

struct Entry
{
    Product product;
    Fields fields;
};

// An active product as read, with what ordering it by name needs.
struct ReadProduct
{
    Entry entry;
    int rank;           // absent and null, booleans, numbers, texts, the rest
    double number;
    std::string_view text; // into the product's own map
    std::uint64_t head; // the text's first eight bytes, most significant first
};

ReadProduct readProduct(Product product)
{
    const Fields fields = scan(product.json());
    ReadProduct read{{std::move(product), fields}, 4, 0, {}, 0};
    const json::value *name = fields.name;
    if (!name || name->is_null()) {
        read.rank = 0;
    } else if (name->is_bool()) {
        read.rank = 1;
        read.number = name->get_bool() ? 1 : 0;
    } else if (name->is_number()) {
        read.rank = 2;
        read.number = name->to_number<double>();
    } else if (name->is_string()) {
        read.rank = 3;
        read.text = Json::sv(name->get_string());
        for (std::size_t b = 0; b < 8; ++b)
            read.head = (read.head << 8) | (b < read.text.size() ? static_cast<unsigned char>(read.text[b]) : 0u);
    }
    return read;
}

// Ascending "name" as the local database sorts a field: absent and null first, then booleans,
// numbers and texts by code point (UTF-8 byte order); ties keep the store's key order.
bool beforeByName(const ReadProduct &a, const ReadProduct &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.rank == 3)
        return a.head != b.head ? a.head < b.head : a.text < b.text;
    return a.number < b.number;
}

} // namespace

QString CatalogIndex::folded(QString text)
{
    QChar *begin = text.data();
    foldInPlace(begin, begin + text.size());
    return text;
}

CatalogIndex CatalogIndex::build(const std::vector<StoredText<qint64>> &products,
                                 const std::vector<StoredText<QString>> &stock)
{
    CatalogIndex index;
    const std::vector<StockRow> stockByProduct = stockRows(stock, index.m_skippedStockRows);

    // Active products, each with its own stock, read slice by slice in key order.
    std::vector<Slice> slices = slicesOf(products.size());
    std::vector<std::vector<ReadProduct>> parts(slices.size());
    runSlices(slices, [&](std::size_t part, std::size_t first, std::size_t last) {
        std::vector<ReadProduct> &read = parts[part];
        read.reserve(last - first);
        for (std::size_t r = first; r < last; ++r) {
            json::value record = Json::parse(products[r].text);
            if (!record.is_object())
                throw LocalDbTypeError("A record of \"products\" is not a map");
            json::object &map = record.get_object();
            const json::value *flag = Json::find(map, ProductKey::isActive);
            if (flag && flag->is_bool() && !flag->get_bool())
                continue;
            map.insert_or_assign(ProductKey::stock, stockOf(stockByProduct, products[r].key));
            read.push_back(readProduct(Product(std::move(map))));
        }
    });
    std::vector<ReadProduct> byName;
    byName.reserve(products.size());
    for (std::size_t p = 0; p < slices.size(); ++p)
        std::move(parts[p].begin(), parts[p].end(), std::back_inserter(byName));
    parts.clear();
    std::stable_sort(byName.begin(), byName.end(), beforeByName);
    std::vector<Entry> active;
    active.reserve(byName.size());
    for (ReadProduct &read : byName)
        active.push_back(std::move(read.entry));
    byName.clear();

    // Variants by group, in name order within a group; groups in the order first met.
    QHash<qint64, QList<qsizetype>> groups;
    QList<qint64> groupOrder;
    QSet<qint64> activeIds;
    activeIds.reserve(qsizetype(active.size()));
    for (std::size_t i = 0; i < active.size(); ++i) {
        activeIds.insert(Fmt::toInt(active[i].fields.id));
        if (const std::optional<qint64> parent = optionalInt(active[i].fields.parentId)) {
            auto group = groups.find(*parent);
            if (group == groups.end()) {
                groupOrder.append(*parent);
                group = groups.insert(*parent, {});
            }
            group->append(qsizetype(i));
        }
    }

    std::vector<Entry> browsable;
    browsable.reserve(active.size());
    QHash<qint64, Product> groupProducts;
    for (const Entry &entry : active) {
        const qint64 id = Fmt::toInt(entry.fields.id);
        const auto group = groups.constFind(id);
        if (group != groups.cend()) {
            // A group stands for its variants: their maps, their stock summed per warehouse
            // (its own stock records describe nothing on the shelf), and always tracked.
            json::object map = entry.product.json();
            json::array variants;
            variants.reserve(std::size_t(group->size()));
            json::object summed;
            for (const qsizetype i : *group) {
                const json::object &variant = active[std::size_t(i)].product.json();
                variants.push_back(variant);
                if (const json::object *variantStock = Json::objectAt(variant, ProductKey::stock)) {
                    for (const auto &held : *variantStock) {
                        json::value &total = summed[held.key()];
                        total = Fmt::toDouble(total) + Fmt::toDouble(held.value());
                    }
                }
            }
            map.insert_or_assign(ProductKey::variants, std::move(variants));
            map.insert_or_assign(ProductKey::stock, std::move(summed));
            map.insert_or_assign(ProductKey::trackStock, true);
            Product groupProduct(std::move(map));
            groupProducts.insert(id, groupProduct);
            const Fields fields = scan(groupProduct.json());
            browsable.push_back({std::move(groupProduct), fields});
        } else if (const std::optional<qint64> parent = optionalInt(entry.fields.parentId)) {
            // An orphan (its group is inactive or gone) is sold as a product of its own.
            if (!activeIds.contains(*parent))
                browsable.push_back(entry);
        } else {
            browsable.push_back(entry);
        }
    }

    std::vector<Fields> variantFields;
    for (const qint64 parent : std::as_const(groupOrder)) {
        const auto group = groupProducts.constFind(parent);
        if (group != groupProducts.cend()) {
            for (const Product &variant : group->variants()) {
                index.m_variants.append(variant);
                variantFields.push_back(scan(variant.json()));
            }
        } else {
            for (const qsizetype i : groups.value(parent)) {
                index.m_variants.append(active[std::size_t(i)].product);
                variantFields.push_back(active[std::size_t(i)].fields);
            }
        }
    }
    active.clear();

    // Room for a SKU and a barcode each; a catalogue with more codes grows the table once.
    index.reserveCodes((variantFields.size() + browsable.size()) * 2,
                       (variantFields.size() + browsable.size()) * 24);
    // Later entries replace earlier ones: a barcode its product's own SKU, a browsable product
    // a variant, and of two browsable products the later in name order.
    for (std::size_t v = 0; v < variantFields.size(); ++v)
        index.addCodes(variantFields[v], -1 - std::int32_t(v));

    // Names go into one buffer, decoded and folded in place, NUL after each.
    qsizetype nameBytes = 0;
    for (const Entry &entry : browsable)
        nameBytes += (entry.fields.name && entry.fields.name->is_string()
                          ? qsizetype(entry.fields.name->get_string().size())
                          : Json::text(entry.fields.name ? *entry.fields.name : json::value()).size())
            + 1;
    index.m_nameText.resize(nameBytes);
    QChar *const text = index.m_nameText.data();
    QChar *out = text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);

    const qsizetype count = qsizetype(browsable.size());
    index.m_products.reserve(count);
    index.m_nameStart.reserve(std::size_t(count) + 1);
    index.m_categoryIds.reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const Entry &entry = browsable[std::size_t(i)];
        index.m_products.append(entry.product);
        index.m_categoryIds.push_back(optionalInt(entry.fields.categoryId));

        QChar *const start = out;
        index.m_nameStart.push_back(start - text);
        if (const json::value *name = entry.fields.name; name && name->is_string()) {
            const json::string &s = name->get_string();
            out = utf8.appendToBuffer(out, QByteArrayView(s.data(), qsizetype(s.size())));
        } else if (name) {
            const QString plain = Json::text(*name);
            out = std::copy(plain.cbegin(), plain.cend(), out);
        }
        foldInPlace(start, out);
        *out++ = kNameEnd;

        index.addCodes(entry.fields, std::int32_t(i));
        index.addScaleCode(i, entry.fields);
    }
    index.m_nameStart.push_back(out - text);
    index.m_nameText.truncate(out - text);
    return index;
}

QStringView CatalogIndex::nameAt(qsizetype position) const
{
    const std::size_t i = std::size_t(position);
    return QStringView(m_nameText).mid(m_nameStart[i], m_nameStart[i + 1] - m_nameStart[i] - 1);
}

qsizetype CatalogIndex::positionAt(qsizetype textOffset) const
{
    const auto after = std::upper_bound(m_nameStart.begin(), m_nameStart.end(), textOffset);
    return qsizetype(after - m_nameStart.begin()) - 1;
}

void CatalogIndex::reserveCodes(std::size_t count, std::size_t textBytes)
{
    m_codeSlots.assign(std::bit_ceil(std::max<std::size_t>(16, count * 2)), CodeSlot{});
    m_codes.reserve(count);
    m_codeText.reserve(textBytes);
}

std::string_view CatalogIndex::keyOf(const CodeEntry &entry) const
{
    return std::string_view(m_codeText).substr(entry.keyStart, entry.keyLength);
}

void CatalogIndex::placeSlot(std::int32_t entry, std::size_t hash)
{
    const std::size_t mask = m_codeSlots.size() - 1;
    std::size_t i = hash & mask;
    while (m_codeSlots[i].entry >= 0)
        i = (i + 1) & mask;
    m_codeSlots[i] = CodeSlot{entry, std::uint32_t(hash)};
}

void CatalogIndex::putCode(std::string_view key, std::int32_t product, double quantity, double price)
{
    const std::size_t hash = std::hash<std::string_view>{}(key);
    const std::size_t mask = m_codeSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const CodeSlot slot = m_codeSlots[i];
        if (slot.entry < 0)
            break;
        CodeEntry &entry = m_codes[std::size_t(slot.entry)];
        if (slot.hash == std::uint32_t(hash) && keyOf(entry) == key) {
            entry.product = product;
            entry.quantity = quantity;
            entry.price = price;
            return;
        }
    }
    if ((m_codes.size() + 1) * 2 > m_codeSlots.size()) {
        m_codeSlots.assign(m_codeSlots.size() * 2, CodeSlot{});
        for (std::size_t e = 0; e < m_codes.size(); ++e)
            placeSlot(std::int32_t(e), std::hash<std::string_view>{}(keyOf(m_codes[e])));
    }
    placeSlot(std::int32_t(m_codes.size()), hash);
    m_codes.push_back(CodeEntry{std::uint32_t(m_codeText.size()), std::uint32_t(key.size()), product, quantity, price});
    m_codeText.append(key);
}

const CatalogIndex::CodeEntry *CatalogIndex::findCode(std::string_view key) const
{
    if (m_codeSlots.empty())
        return nullptr;
    const std::size_t hash = std::hash<std::string_view>{}(key);
    const std::size_t mask = m_codeSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const CodeSlot &slot = m_codeSlots[i];
        if (slot.entry < 0)
            return nullptr;
        const CodeEntry &entry = m_codes[std::size_t(slot.entry)];
        if (slot.hash == std::uint32_t(hash) && keyOf(entry) == key)
            return &entry;
    }
}

CodeMatch CatalogIndex::matchOf(const CodeEntry &entry) const
{
    const Product &product = entry.product >= 0 ? m_products[entry.product] : m_variants[-1 - entry.product];
    return CodeMatch{product, entry.quantity,
                     std::isnan(entry.price) ? std::nullopt : std::optional<double>(entry.price)};
}

void CatalogIndex::addCodes(const Fields &fields, std::int32_t product)
{
    std::string key;
    if (fields.sku && (fields.sku->is_string() || fields.sku->is_number())) {
        foldedKey(*fields.sku, key);
        if (!key.empty())
            putCode(key, product, 1, kNoPrice);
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
        const json::value *multiplier = Json::find(*entry, ProductKey::multiplier);
        const json::value *price = Json::find(*entry, ProductKey::price);
        // A price that reads as no number at all is 0, never "none": NaN stands only for none.
        const double amount = price && !price->is_null() ? Fmt::toDouble(*price) : kNoPrice;
        putCode(key, product, multiplier ? Fmt::toDouble(*multiplier) : 1.0, amount);
    }
}

void CatalogIndex::addScaleCode(qsizetype position, const Fields &fields)
{
    // A label's item code is five digits, so it reads as a number; a product's code can only
    // match it by reading as the same number (a text equal to five digits reads as one too).
    const std::optional<qint64> number = skuNumber(fields.sku);
    // The first product in name order keeps a code that later ones share.
    if (number && !m_scaleByNumber.contains(*number))
        m_scaleByNumber.insert(*number, position);
}

std::optional<qsizetype> CatalogIndex::scaleProduct(const ScaleBarcode &label) const
{
    const std::optional<qint64> number = ScaleBarcode::codeNumber(label.itemCode());
    if (!number)
        return std::nullopt;
    const auto hit = m_scaleByNumber.constFind(*number);
    if (hit == m_scaleByNumber.cend())
        return std::nullopt;
    return *hit;
}

std::optional<CodeMatch> CatalogIndex::code(const QString &code) const
{
    const CodeEntry *entry = findCode(folded(code).toStdString());
    return entry ? std::optional<CodeMatch>(matchOf(*entry)) : std::nullopt;
}

QList<Product> CatalogIndex::products(qint64 limit, std::optional<qint64> categoryId,
                                      const std::optional<QString> &search) const
{
    QList<Product> found;
    if (limit <= 0)
        return found;
    const auto wanted = [&](qsizetype i) { return !categoryId || m_categoryIds[std::size_t(i)] == categoryId; };
    const QString key = search ? folded(search->trimmed()) : QString();
    if (key.isEmpty()) {
        for (qsizetype i = 0; i < m_products.size() && found.size() < limit; ++i)
            if (wanted(i))
                found.append(m_products[i]);
        return found;
    }

    // The browsable entry that carries the text as its own code, listed in its name-order place.
    qsizetype coded = -1;
    if (const CodeEntry *entry = findCode(key.toStdString()))
        coded = entry->product; // -1 or below for a variant: none of the browsable entries

    // One pass over all names: each hit names its product, and the search goes on after it.
    const QStringView names(m_nameText);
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
        const qsizetype end = m_nameStart[std::size_t(i) + 1] - 1;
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
    const std::optional<qsizetype> position = scaleProduct(*label);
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
