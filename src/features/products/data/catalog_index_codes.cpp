// The code tables and what a scan or typed code finds in them, scale labels included.
#include "features/products/data/catalog_index_parts.h"

#include "core/utils/fmt.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

// Product codes are filed in open-addressing hash tables and turned back into products when one is
// scanned or typed. A table must be reserved before the first put, since probing masks the hash
// with the slot count. For a look-up, findByCode normalises the text, code folds its case, the
// hash picks one table and the probe there yields a hit that matchOf turns into a product. Only
// when no code matches is the text tried as a scale label.
void CatalogIndex::Shape::CodeTable::reserve(std::size_t count, std::size_t textBytes, std::size_t packCount,
                                             const std::shared_ptr<SharedBlocks> &blocks)
{
    using namespace CatalogIndexParts;
    const SharedBlocks::Allocator<char> in(blocks);
    // The size is a power of two so that a mask can replace a modulo, and at least twice the count
    // so that probes meet an empty slot: 100 codes give 200, rounded up to 256.
    slots = BlockList<Slot>(std::bit_ceil(std::max<std::size_t>(16, count * 2)), Slot{}, in);
    codes = BlockList<Entry>(in);
    codes.reserve(count);
    packs = BlockList<Pack>(in);
    packs.reserve(packCount);
    text = BlockText(in);
    text.reserve(textBytes);
}

std::string_view CatalogIndex::Shape::CodeTable::keyOf(const Entry &entry) const
{
    return std::string_view(text).substr(entry.keyStart, entry.keyLength);
}

// Compares no keys, so the caller must know the key is absent and that a slot is free.
void CatalogIndex::Shape::CodeTable::place(std::int32_t entry, std::size_t hash)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t i = hash & mask;
    while (slots[i].entry >= 0)
        i = (i + 1) & mask;
    slots[i] = Slot{entry, std::uint32_t(hash)};
}

// A key already filed keeps its entry and text but takes the new product, quantity and price, so
// the last put wins.
void CatalogIndex::Shape::CodeTable::put(const CatalogIndexParts::CodeItem &item, std::string_view key)
{
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = item.hash & mask;; i = (i + 1) & mask) {
        const Slot slot = slots[i];
        if (slot.entry < 0)
            break;
        Entry &entry = codes[std::size_t(slot.entry)];
        if (slot.hash == std::uint32_t(item.hash) && keyOf(entry) == key) {
            entry.product = item.product;
            if (isPlain(item.quantity, item.price)) {
                entry.pack = 0;
            } else if (entry.pack > 0) {
                packs[entry.pack - 1] = Pack{item.quantity, item.price};
            } else {
                packs.push_back(Pack{item.quantity, item.price});
                entry.pack = std::uint32_t(packs.size());
            }
            return;
        }
    }
    // Growing before the insert keeps at least half the slots empty: with 16 slots, the ninth code
    // makes 18 > 16 and doubles them to 32. Slots keep only 32 bits of the hash, so each key is
    // hashed again, which requires item.hash to be std::hash of the same key.
    if ((codes.size() + 1) * 2 > slots.size()) {
        slots.assign(slots.size() * 2, Slot{});
        for (std::size_t e = 0; e < codes.size(); ++e)
            place(std::int32_t(e), std::hash<std::string_view>{}(keyOf(codes[e])));
    }
    // The entry is appended below, so the current size is the index it will get.
    place(std::int32_t(codes.size()), item.hash);
    std::uint32_t pack = 0;
    if (!isPlain(item.quantity, item.price)) {
        packs.push_back(Pack{item.quantity, item.price});
        pack = std::uint32_t(packs.size());
    }
    codes.push_back(Entry{std::uint32_t(text.size()), std::uint32_t(key.size()), item.product, pack});
    text.append(key);
}

std::optional<CatalogIndex::CodeHit> CatalogIndex::Shape::CodeTable::find(std::string_view key, std::size_t hash) const
{
    // Without slots the mask would wrap round to the largest value and index out of range.
    if (slots.empty())
        return std::nullopt;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = slots[i];
        if (slot.entry < 0)
            return std::nullopt;
        const Entry &entry = codes[std::size_t(slot.entry)];
        if (slot.hash == std::uint32_t(hash) && keyOf(entry) == key) {
            if (entry.pack == 0)
                return CodeHit{entry.product, 1, std::numeric_limits<double>::quiet_NaN()};
            const Pack &pack = packs[entry.pack - 1];
            return CodeHit{entry.product, pack.quantity, pack.price};
        }
    }
}

std::optional<CatalogIndex::CodeHit> CatalogIndex::Shape::findCode(std::string_view key) const
{
    // The top four bits choose the table and the low bits the slot, so codes sharing a table still
    // spread within it.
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

CodeMatch CatalogIndex::matchOf(const CodeHit &hit) const
{
    // Negative numbers name variants: -1 is variant 0, -3 is variant 2.
    const Product &product = hit.product >= 0 ? m_products[hit.product] : m_variants[-1 - hit.product];
    return CodeMatch{product, hit.quantity, std::isnan(hit.price) ? std::nullopt : std::optional<double>(hit.price)};
}

std::optional<CodeMatch> CatalogIndex::code(const QString &code) const
{
    const std::optional<CodeHit> hit = m_shape->findCode(folded(code).toStdString());
    return hit ? std::optional<CodeMatch>(matchOf(*hit)) : std::nullopt;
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
    // Written as a negation so that NaN is refused along with zero and negative prices, before the
    // division.
    if (!(sellPrice > 0))
        return std::nullopt;
    // Rounded to thousandths: a label of 5 at a unit price of 3 gives 1.667.
    const double quantity = std::round(label->amount() / sellPrice * 1000) / 1000;
    // The label's amount is what the customer pays: it travels as the price of the quantity, so
    // the line costs exactly that and not the rounded quantity times the unit price. A label
    // too small to weigh a thousandth of a unit cannot be sold by quantity at all.
    if (!(quantity > 0))
        return std::nullopt;
    return CodeMatch{product, quantity, label->amount()};
}
