/*
 * Gives products their values from one of two forms: a JSON map, or a run of encoded bytes whose
 * keys are kept apart in a layout that products can share. A Product asks its data object for a
 * key and gets a ProductValue, which points into a map, views text in the encoded bytes or owns a
 * decoded value; the typed getters turn that into strings, numbers and flags. In the compact form
 * the layout turns a key into a slot, and the bytes are walked from the first value to that slot.
 * The bytes therefore have to hold one value per layout key, in the layout's order. A compact
 * product's full JSON map is made at the first request and then kept.
 */
#include "features/products/data/product.h"

#include "core/utils/fmt.h"
#include "features/products/data/flat_encoding.h"
#include "features/products/data/held_blocks.h"
#include "features/products/data/product_data.h"

#include <QMutex>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Lets a function that returns a reference answer "no map" without the caller having to test for
// null.
const json::object &emptyObject()
{
    static const json::object empty;
    return empty;
}

QString utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// JSON null and a missing key both become nullopt; an empty text is still a value.
std::optional<QString> textOptOf(const ProductValue &value)
{
    return value.isNullOrAbsent() ? std::nullopt : std::optional<QString>(value.text());
}

// The map a value holds (an empty one for anything else); it lives as long as `held`.
const json::object &mapIn(const ProductValue &held)
{
    // Text held in place is first made into a JSON string by get(), which is no object, so it ends
    // in the empty map too.
    const json::value *value = held.get();
    const json::object *map = value ? value->if_object() : nullptr;
    return map ? *map : emptyObject();
}

// Null for anything but a list. The list may lie inside `held` itself, so the caller keeps that in
// a named variable while reading it.
const json::array *listIn(const ProductValue &held)
{
    const json::value *value = held.get();
    return value ? value->if_array() : nullptr;
}

std::string_view productEntryKey(const json::key_value_pair &entry)
{
    return {entry.key().data(), entry.key().size()};
}

// A product over a map: its own, or one inside the map of the product it came from (a variant
// in its group's "variants"), which it keeps alive.
class MapProduct final : public ProductData
{
public:
    // m_map points into this very object, so a copied MapProduct would still read the map of the
    // one it was copied from. make_shared builds it in place and hands out pointers instead.
    explicit MapProduct(json::object map)
        : m_own(std::move(map)), m_map(&m_own)
    {
    }
    // `map` has to lie inside what `owner` keeps alive; m_own stays empty.
    MapProduct(std::shared_ptr<const ProductData> owner, const json::object *map)
        : m_map(map), m_owner(std::move(owner))
    {
    }

    const json::value *find(std::string_view key) const override { return Json::find(*m_map, key); }
    const json::object &map() const override { return *m_map; }

    // A missing list and an empty one both mean that this is no group.
    bool isGroup() const override
    {
        const json::array *list = Json::arrayAt(*m_map, ProductKey::variants);
        return list && !list->empty();
    }

    // `self` is the shared pointer to this same object. Each variant stores it, so a variant stays
    // readable after the group's last Product is gone.
    QList<Product> variants(const std::shared_ptr<const ProductData> &self) const override
    {
        QList<Product> out;
        if (const json::array *list = Json::arrayAt(*m_map, ProductKey::variants)) {
            out.reserve(static_cast<qsizetype>(list->size()));
            // A variant shares its group's map instead of copying its own part of it.
            for (const json::value &entry : *list) {
                // An entry that is no object becomes an empty product rather than being dropped,
                // so positions match those in the JSON list.
                const json::object *map = entry.if_object();
                out.append(map ? Product(std::make_shared<const MapProduct>(self, map)) : Product());
            }
        }
        return out;
    }

    // The address of the map, not of this object: variants() makes new objects at each call, and
    // those over the same entry have to compare as the same.
    const void *identity() const override { return m_map; }

private:
    json::object m_own;
    const json::object *m_map;
    // Null when the map is m_own.
    std::shared_ptr<const ProductData> m_owner;
};

// The empty map is shared by every product built without one; nothing frees it.
const std::shared_ptr<const ProductData> &emptyShared()
{
    // Left allocated so that products destroyed while the program shuts down still find it.
    static const auto *empty = new std::shared_ptr<const ProductData>(std::make_shared<const MapProduct>(json::object()));
    return *empty;
}

// The layouts in use, so that the products of different batches and builds share theirs. Few
// distinct key lists exist in practice; past this many a layout is simply not shared.
constexpr std::size_t kMostSharedLayouts = 64;

QMutex &layoutsMutex()
{
    static QMutex mutex;
    return mutex;
}

// To be used with layoutsMutex() held, as ProductLayout::of does.
std::vector<std::shared_ptr<const ProductLayout>> &sharedLayouts()
{
    static auto *layouts = new std::vector<std::shared_ptr<const ProductLayout>>;
    return *layouts;
}

} // namespace

// --- ProductLayout

ProductLayout::ProductLayout(const std::vector<std::string_view> &keys)
{
    m_keys.reserve(keys.size());
    for (const std::string_view key : keys)
        m_keys.emplace_back(key);
    // An open-addressed table in which -1 marks a free place. Its size is a power of two, so that
    // the mask can stand in for a division, and at least twice the number of keys, so that a free
    // place exists to end each search. 3 keys give max(8, 6) = 8 places; 5 keys give 10, rounded
    // up to 16.
    m_table.assign(std::bit_ceil(std::max<std::size_t>(8, keys.size() * 2)), -1);
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t slot = 0; slot < m_keys.size(); ++slot) {
        // A taken place sends the key on to the next one, wrapping at the end. slotOf walks the
        // same way, so the two must change together. For a key listed twice, the search meets the
        // earlier slot first.
        std::size_t i = hashOf(m_keys[slot]) & mask;
        while (m_table[i] >= 0)
            i = (i + 1) & mask;
        m_table[i] = std::int32_t(slot);
    }
}

std::size_t ProductLayout::hashOf(std::string_view key)
{
    // Product keys are short and differ in length and at their ends: these few bytes spread
    // them well enough, at a fraction of a full hash's cost.
    if (key.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return std::size_t(static_cast<unsigned char>(key[i])); };
    // Keys with the same length and the same first, middle and last bytes collide; slotOf still
    // tells them apart because it compares the whole key. For "id" the middle and the last byte
    // are the same one, at index 1.
    return key.size() * 0x9E3779B1u ^ byte(0) * 31 ^ byte(key.size() - 1) * 131 ^ byte(key.size() / 2) * 7;
}

// Gives -1 for a key the layout lacks. The search ends at the first free place, which the
// constructor's table size guarantees.
int ProductLayout::slotOf(std::string_view key) const
{
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
        const std::int32_t slot = m_table[i];
        if (slot < 0)
            return -1;
        if (m_keys[std::size_t(slot)] == key)
            return slot;
    }
}

// Order counts: the same keys in another order put the values in other slots.
bool ProductLayout::sameKeys(const std::vector<std::string_view> &keys) const
{
    return std::equal(m_keys.begin(), m_keys.end(), keys.begin(), keys.end());
}

// Tells whether this layout fits the map's keys followed by `last`, without building a key list.
// For a map with id and name and `last` = variants, the layout id, name, variants fits; id, name
// alone does not, because it has no slot for variants.
bool ProductLayout::describes(const json::object &map, std::string_view last) const
{
    // Only these two sizes can fit. The check also keeps the iterator below from running past the
    // end of m_keys.
    if (m_keys.size() != map.size() && m_keys.size() != map.size() + 1)
        return false;
    auto key = m_keys.begin();
    for (const json::key_value_pair &entry : map)
        if (*key++ != productEntryKey(entry))
            return false;
    // Either the map ends the list, holding `last` itself, or `last` follows it.
    return key == m_keys.end() ? slotOf(last) >= 0 : *key == last;
}

// The same test for a plain list of keys.
bool ProductLayout::describes(const std::vector<std::string_view> &keys, std::string_view last) const
{
    if (m_keys.size() != keys.size() && m_keys.size() != keys.size() + 1)
        return false;
    // Reads as many layout keys as `keys` has, which the size check above makes sure exist.
    if (!std::equal(keys.begin(), keys.end(), m_keys.begin()))
        return false;
    return m_keys.size() == keys.size() ? slotOf(last) >= 0 : m_keys.back() == last;
}

std::shared_ptr<const ProductLayout> ProductLayout::of(const std::vector<std::string_view> &keys)
{
    // Held over the search, the making and the adding, so that two threads bringing the same new
    // keys cannot both add a layout for them.
    const QMutexLocker lock(&layoutsMutex());
    std::vector<std::shared_ptr<const ProductLayout>> &layouts = sharedLayouts();
    for (const std::shared_ptr<const ProductLayout> &layout : layouts)
        if (layout->sameKeys(keys))
            return layout;
    auto layout = std::make_shared<const ProductLayout>(keys);
    if (layouts.size() < kMostSharedLayouts)
        layouts.push_back(layout);
    // Once the list is full, a layout made here belongs to its callers alone, and the same keys
    // asked for again get another one. Equal keys therefore do not imply the same pointer.
    return layout;
}

std::shared_ptr<const ProductLayout> ProductLayout::of(const json::object &map, std::string_view last)
{
    std::vector<std::string_view> keys;
    keys.reserve(map.size() + 1);
    for (const json::key_value_pair &entry : map)
        keys.push_back(productEntryKey(entry));
    // A map that already holds `last` keeps it where it stands, which need not be the end.
    if (!map.contains(last))
        keys.push_back(last);
    return of(keys);
}

// The existing keys keep their slot numbers and the new ones follow, so values already encoded can
// be copied over in order. A key already present, or given twice in `added`, gets one slot.
std::shared_ptr<const ProductLayout> ProductLayout::with(const std::vector<std::string_view> &added) const
{
    std::vector<std::string_view> keys(m_keys.begin(), m_keys.end());
    for (const std::string_view key : added)
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    return of(keys);
}

// --- FlatProduct (its encoding: flat_encoding.h)

namespace {

using FlatTag = FlatEncoding::Tag;
using FlatEncoding::putCount;

// Reverses putCount: seven bits per byte, lowest first, with the high bit set while more follow.
// 300 is stored as AC 02 and read as 0x2C + (2 << 7) = 44 + 256. Leaves `p` just past the number;
// the bytes carry no end mark, so a complete number has to be there.
std::uint64_t takeCount(const std::byte *&p)
{
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = std::to_integer<std::uint64_t>(*p++);
        n |= (byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return n;
    }
}

// The view lies in the encoded bytes and lasts as long as they do.
std::string_view takeText(const std::byte *&p)
{
    const std::size_t length = std::size_t(takeCount(p));
    const std::string_view text(reinterpret_cast<const char *>(p), length);
    p += length;
    return text;
}

double takeReal(const std::byte *&p)
{
    double d;
    // Values are packed without padding, so a double can start at any address; memcpy reads it
    // where a cast pointer would need alignment. The bytes are in the machine's own order, as
    // Writer put them.
    std::memcpy(&d, p, sizeof d);
    p += sizeof d;
    return d;
}

// The lowest bit carries the sign: 4 gives 2, and 3 gives 1 ^ -1 = -2.
std::int64_t unzigzag(std::uint64_t n)
{
    return std::int64_t(n >> 1) ^ -std::int64_t(n & 1);
}

// Past one value.
void skipFlat(const std::byte *&p)
{
    // The tag alone tells how far to go. Lists and maps recurse, as their elements have no stored
    // byte length to jump over.
    switch (FlatTag(*p++)) {
    case FlatTag::null:
    case FlatTag::no:
    case FlatTag::yes: return;
    case FlatTag::integer:
    case FlatTag::unsignedInteger: takeCount(p); return;
    case FlatTag::real: p += sizeof(double); return;
    case FlatTag::text: takeText(p); return;
    case FlatTag::list:
        for (std::uint64_t n = takeCount(p); n > 0; --n)
            skipFlat(p);
        return;
    case FlatTag::map:
        for (std::uint64_t n = takeCount(p); n > 0; --n) {
            takeText(p);
            skipFlat(p);
        }
        return;
    }
    // Tags outside the enum are ruled out by precondition: `p` has to stand on a tag that this
    // encoding wrote.
    Q_UNREACHABLE();
}

// Reads one value and leaves `p` on the next one's tag.
json::value decodeFlat(const std::byte *&p, const json::storage_ptr &storage)
{
    switch (FlatTag(*p++)) {
    case FlatTag::null: return json::value(nullptr, storage);
    case FlatTag::no: return json::value(false, storage);
    case FlatTag::yes: return json::value(true, storage);
    case FlatTag::integer: return json::value(unzigzag(takeCount(p)), storage);
    case FlatTag::unsignedInteger: return json::value(takeCount(p), storage);
    case FlatTag::real: return json::value(takeReal(p), storage);
    case FlatTag::text: return json::value(json::string_view(takeText(p)), storage);
    case FlatTag::list: {
        // List and elements share one storage, which lets push_back move each element in; between
        // different storages the JSON library would copy it.
        json::array list(storage);
        const std::uint64_t n = takeCount(p);
        list.reserve(std::size_t(n));
        for (std::uint64_t i = 0; i < n; ++i)
            list.push_back(decodeFlat(p, storage));
        return list;
    }
    case FlatTag::map: {
        json::object map(storage);
        const std::uint64_t n = takeCount(p);
        map.reserve(std::size_t(n));
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::string_view key = takeText(p);
            // A key met twice keeps its last value, as the map it was written from did.
            map.insert_or_assign(key, decodeFlat(p, storage));
        }
        return map;
    }
    }
    Q_UNREACHABLE();
}

} // namespace

void FlatProduct::Writer::count(std::uint64_t n)
{
    putCount(m_out, n);
}

// Signed and unsigned integers get tags of their own, so that decoding gives back the same JSON
// kind.
void FlatProduct::Writer::value(const json::value &value)
{
    switch (value.kind()) {
    case json::kind::null: m_out.push_back(char(FlatTag::null)); return;
    case json::kind::bool_: m_out.push_back(char(value.get_bool() ? FlatTag::yes : FlatTag::no)); return;
    case json::kind::int64: {
        const std::int64_t n = value.get_int64();
        m_out.push_back(char(FlatTag::integer));
        // Zigzag keeps small negative numbers short: -1 becomes 1 and takes one byte, where its
        // plain 64-bit pattern would take ten.
        count(FlatEncoding::zigzag(n));
        return;
    }
    case json::kind::uint64:
        m_out.push_back(char(FlatTag::unsignedInteger));
        count(value.get_uint64());
        return;
    case json::kind::double_: {
        const double d = value.get_double();
        m_out.push_back(char(FlatTag::real));
        m_out.append(reinterpret_cast<const char *>(&d), sizeof d);
        return;
    }
    case json::kind::string:
        m_out.push_back(char(FlatTag::text));
        text(Json::sv(value.get_string()));
        return;
    case json::kind::array:
        m_out.push_back(char(FlatTag::list));
        count(value.get_array().size());
        // The parameter hides the method of the same name, hence the explicit this.
        for (const json::value &element : value.get_array())
            this->value(element);
        return;
    case json::kind::object: map(value.get_object()); return;
    }
}

// Keys are written as length and text without a tag, which is how decodeFlat and skipFlat read
// them.
void FlatProduct::Writer::map(const json::object &map)
{
    m_out.push_back(char(FlatTag::map));
    count(map.size());
    for (const json::key_value_pair &entry : map) {
        text(productEntryKey(entry));
        value(entry.value());
    }
}

// Takes bytes that are already encoded, tag included, such as encodedAt gives; they are appended
// unchecked.
void FlatProduct::Writer::encoded(std::string_view bytes)
{
    m_out.append(bytes);
}

// Writes no tag, since it serves both text values, whose tag is already out, and map keys, which
// have none.
void FlatProduct::Writer::text(std::string_view text)
{
    count(text.size());
    m_out.append(text);
}

// Copies the encoded bytes of one slot without decoding them. `from` has to stay alive between
// copies, as the place reached is remembered as a pointer into its bytes.
void FlatProduct::Writer::copy(const FlatProduct &from, std::size_t slot)
{
    const std::byte *begin = nullptr;
    // Copies from one product in rising slot order go on from where the last one ended: after
    // slots 0 and 1, slot 4 skips just 2 and 3. An earlier slot or another product starts again
    // from the first value.
    if (m_from == &from && m_fromSlot <= slot) {
        begin = m_fromAt;
        for (std::size_t s = m_fromSlot; s < slot; ++s)
            skipFlat(begin);
    } else {
        begin = from.at(slot);
    }
    const std::byte *end = begin;
    skipFlat(end);
    m_out.append(reinterpret_cast<const char *>(begin), std::size_t(end - begin));
    m_from = &from;
    m_fromSlot = slot + 1;
    m_fromAt = end;
}

// One string per thread, so its capacity is reused from product to product. It comes back with
// whatever was last written, and a second use on the same thread before keep() has copied the
// first would mix the two.
std::string &FlatProduct::scratch()
{
    thread_local std::string written;
    return written;
}

// Copies the written bytes into memory of exactly their size, leaving the scratch string free for
// the next product. Meant to run once per object, since it does not release bytes kept earlier.
void FlatProduct::keep(const std::string &written, HeldBlocks *blocks)
{
    m_size = std::uint32_t(written.size());
    m_inBlocks = blocks != nullptr;
    // An alignment of 1 is enough, because the readers go byte by byte or through memcpy.
    m_bytes = static_cast<std::byte *>(blocks ? blocks->take(written.size(), 1) : ::operator new(written.size()));
    std::memcpy(m_bytes, written.data(), written.size());
}

FlatProduct::~FlatProduct()
{
    // The memory has to go back the way it came. The filler may be gone by now: giveBack finds the
    // block from the address alone.
    if (m_inBlocks)
        HeldBlocks::giveBack(m_bytes);
    else
        ::operator delete(m_bytes);
}

// Values differ in length and have no index, so reaching a slot costs a walk over all those before
// it. Keys early in the layout are the cheap ones to read.
const std::byte *FlatProduct::at(std::size_t slot) const
{
    const std::byte *p = m_bytes;
    for (std::size_t s = 0; s < slot; ++s)
        skipFlat(p);
    return p;
}

namespace {

// One value, a text left where it lies.
ProductValue readFlat(const std::byte *&p)
{
    // Text is viewed in place without an allocation, so the ProductValue must not outlive the
    // product. Other kinds are decoded into a value of their own.
    if (FlatTag(*p) == FlatTag::text) {
        ++p;
        return ProductValue::ofText(takeText(p));
    }
    return ProductValue::ofOwn(decodeFlat(p, {}));
}

} // namespace

ProductValue FlatProduct::valueAt(std::size_t slot) const
{
    const std::byte *p = at(slot);
    return readFlat(p);
}

// Compares a stored map with one the caller has, `count` being the size of the caller's. `same`
// looks up each stored key on the caller's side; with equal counts and distinct keys, a match for
// each stored pair leaves nothing over on either side. Stops at the first difference.
bool FlatProduct::mapEquals(std::size_t slot, std::size_t count,
                            const std::function<bool(std::string_view, const ProductValue &)> &same) const
{
    const std::byte *p = at(slot);
    // A value that is no map counts as an empty one.
    if (FlatTag(*p++) != FlatTag::map)
        return count == 0;
    if (takeCount(p) != count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view key = takeText(p);
        if (!same(key, readFlat(p)))
            return false;
    }
    return true;
}

// A view of one whole value with its tag, fit for Writer::encoded or decode; it lasts as long as
// the product.
std::string_view FlatProduct::encodedAt(std::size_t slot) const
{
    const std::byte *begin = at(slot);
    const std::byte *end = begin;
    skipFlat(end);
    return {reinterpret_cast<const char *>(begin), std::size_t(end - begin)};
}

void FlatProduct::encode(std::string &out, const json::value &value)
{
    Writer(out).value(value);
}

// Reads the first value in `bytes` and ignores what follows it.
json::value FlatProduct::decode(std::string_view bytes, json::storage_ptr storage)
{
    const auto *p = reinterpret_cast<const std::byte *>(bytes.data());
    return decodeFlat(p, storage);
}

// Gives what the bytes hold, even for the derived slot; value() is the one that puts the derived
// value in its place.
json::value FlatProduct::jsonAt(std::size_t slot, json::storage_ptr storage) const
{
    const std::byte *p = at(slot);
    return decodeFlat(p, storage);
}

// A pointer needs a JSON value to point to, so this makes the whole map at first use. value()
// answers for one key without it.
const json::value *FlatProduct::find(std::string_view key) const
{
    return Json::find(map(), key);
}

ProductValue FlatProduct::value(std::string_view key) const
{
    const int slot = m_layout->slotOf(key);
    if (slot < 0)
        return {};
    // Has to come before the read below, which would give the bytes' own entry for this slot.
    if (slot == derivedSlot())
        return ProductValue::ofOwn(derivedValue());
    return valueAt(std::size_t(slot));
}

json::object FlatProduct::madeMap() const
{
    json::object made(m_layout->size());
    const int derived = derivedSlot();
    // One pass over the bytes; calling at() for each slot would walk the earlier values again
    // every time.
    const std::byte *p = m_bytes;
    for (std::size_t slot = 0; slot < m_layout->size(); ++slot) {
        const std::string_view key = m_layout->keyAt(slot);
        // The derived slot is read as well although its result is dropped: `p` has to move past
        // it, or the following keys would get the wrong values.
        json::value value = decodeFlat(p, made.storage());
        made.emplace(key, int(slot) == derived ? derivedValue() : std::move(value));
    }
    return made;
}

const json::object &FlatProduct::map() const
{
    // Two threads asking at once get one map; the second waits for the first to make it.
    std::call_once(m_made, [this] {
        m_map = std::make_unique<const json::object>(madeMap());
        // Published only when the map is complete. The release pairs with the acquire in
        // copyOfMap, which looks without going through call_once and so sees either null or a
        // finished map.
        m_ready.store(m_map.get(), std::memory_order_release);
    });
    return *m_map;
}

json::object FlatProduct::copyOfMap() const
{
    // A map already made is copied as it stands; otherwise one is made for the caller alone,
    // so that a group's map does not leave a map behind in every one of its variants.
    const json::object *made = m_ready.load(std::memory_order_acquire);
    return made ? *made : madeMap();
}

// Decided from the tag and the count alone, without decoding a variant.
bool FlatProduct::isGroup() const
{
    const int slot = m_layout->slotOf(ProductKey::variants);
    if (slot < 0)
        return false;
    const std::byte *p = at(std::size_t(slot));
    if (FlatTag(*p++) != FlatTag::list)
        return false;
    return takeCount(p) > 0;
}

QList<Product> FlatProduct::variants(const std::shared_ptr<const ProductData> &self) const
{
    // A record that carries its own list (none the catalogue lists does): over the whole map.
    if (!isGroup())
        return {};
    QList<Product> out;
    // The list lies in the map this object keeps, and each variant holds `self`, so their pointers
    // into it stay good.
    const json::array &list = map().at(ProductKey::variants).get_array();
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const json::value &entry : list) {
        const json::object *map = entry.if_object();
        out.append(map ? Product(std::make_shared<const MapProduct>(self, map)) : Product());
    }
    return out;
}

// Copies the map of each variant at every call. value() on this key pays that each time, while
// map() pays once and keeps the result.
json::value FlatGroup::derivedValue() const
{
    json::array list;
    list.reserve(std::size_t(m_variants.size()));
    for (const Product &variant : m_variants)
        list.push_back(productData(variant).copyOfMap());
    return list;
}

// --- ProductValue

ProductValue::ProductValue(const json::value *held)
    : m_form(held ? Form::held : Form::absent), m_held(held)
{
}

// The value lives inside the ProductValue, so a pointer from get() ends with it.
ProductValue ProductValue::ofOwn(json::value value)
{
    ProductValue made;
    made.m_form = Form::own;
    made.m_own = std::move(value);
    return made;
}

// Keeps the view only; the bytes behind it have to outlive the ProductValue.
ProductValue ProductValue::ofText(std::string_view utf8)
{
    ProductValue made;
    made.m_form = Form::text;
    made.m_text = utf8;
    return made;
}

const json::value *ProductValue::get() const
{
    switch (m_form) {
    case Form::absent: return nullptr;
    case Form::held: return m_held;
    case Form::text:
        // The JSON string is made at the first call and kept for later ones. This writes to the
        // object although the method is const, so a ProductValue should not be shared between
        // threads.
        if (!m_own.is_string())
            m_own = json::string(json::string_view(m_text));
        return &m_own;
    case Form::own: return &m_own;
    }
    Q_UNREACHABLE();
}

bool ProductValue::isNullOrAbsent() const
{
    switch (m_form) {
    case Form::absent: return true;
    case Form::held: return m_held->is_null();
    case Form::own: return m_own.is_null();
    case Form::text: return false;
    }
    Q_UNREACHABLE();
}

// Only a real boolean matches. For null, a missing key, the text "true" or the number 1, both
// isExactly(true) and isExactly(false) are false, which lets each flag getter choose its own
// default.
bool ProductValue::isExactly(bool wanted) const
{
    if (m_form == Form::text || m_form == Form::absent)
        return false;
    const json::value *value = get();
    return value->is_bool() && value->get_bool() == wanted;
}

// Gives text that lies outside this object, in a map or in encoded bytes. Everything else reads as
// empty, so the result does not tell an empty text from no text.
std::string_view ProductValue::textView() const
{
    if (m_form == Form::text)
        return m_text;
    if (m_form == Form::held && m_held->is_string())
        return Json::sv(m_held->get_string());
    return {};
}

QString ProductValue::text() const
{
    // Converts straight from the stored bytes, sparing the JSON string that get() would make.
    if (m_form == Form::text)
        return utf8(m_text);
    const json::value *value = get();
    return value ? Json::text(*value) : QString();
}

qint64 ProductValue::toInt() const
{
    if (m_form == Form::text)
        return Fmt::toInt(utf8(m_text));
    return Fmt::toInt(get());
}

double ProductValue::toDouble() const
{
    // A number held as text reads as the JSON reading of it does.
    return Fmt::toDouble(get());
}

// --- Product

const ProductData &productData(const Product &product)
{
    return *product.m_data;
}

Product::Product()
    : m_data(emptyShared())
{
}

Product::Product(json::object map)
    : m_data(std::make_shared<const MapProduct>(std::move(map)))
{
}

// Copies the object into a map of its own; a value of another kind gives an empty product.
Product::Product(const json::value &value)
    : m_data(value.is_object() ? std::make_shared<const MapProduct>(value.get_object()) : emptyShared())
{
}

// Null is replaced by the shared empty data, so that m_data can be used everywhere without a test.
Product::Product(std::shared_ptr<const ProductData> data)
    : m_data(data ? std::move(data) : emptyShared())
{
}

const json::object &Product::json() const
{
    return m_data->map();
}

const json::value *Product::find(std::string_view key) const
{
    return m_data->find(key);
}

ProductValue Product::value(std::string_view key) const
{
    return m_data->value(key);
}

// Compares which data is behind the two, not their contents: equal values in separate maps are not
// the same, while two default-made products are.
bool Product::sameMapAs(const Product &other) const
{
    // Variants taken from one map-form group twice are two objects over the same map.
    return m_data->identity() == other.m_data->identity();
}

// A missing or null type counts as standard; an empty text is returned as it is.
QString Product::typeOf() const
{
    const ProductValue type = value(ProductKey::type);
    return type.isNullOrAbsent() ? utf8(ProductType::standard) : type.text();
}

qint64 Product::id() const
{
    return value(ProductKey::id).toInt();
}

QString Product::name() const
{
    return value(ProductKey::name).text();
}

std::optional<QString> Product::sku() const
{
    return textOptOf(value(ProductKey::sku));
}

// Nullopt means no category is set; a stored 0 comes back as 0.
std::optional<qint64> Product::categoryId() const
{
    const ProductValue id = value(ProductKey::categoryId);
    return id.isNullOrAbsent() ? std::nullopt : std::optional<qint64>(id.toInt());
}

std::optional<qint64> Product::parentId() const
{
    const ProductValue id = value(ProductKey::parentId);
    return id.isNullOrAbsent() ? std::nullopt : std::optional<qint64>(id.toInt());
}

// On unless the value is exactly false, so a product without the key is active. The flags after it
// work the other way round and need an exact true.
bool Product::isActive() const
{
    return !value(ProductKey::isActive).isExactly(false);
}

bool Product::isFavorite() const
{
    return value(ProductKey::isFavorite).isExactly(true);
}

bool Product::allowNegative() const
{
    return value(ProductKey::allowNegative).isExactly(true);
}

bool Product::trackExpiry() const
{
    return value(ProductKey::trackExpiry).isExactly(true);
}

bool Product::isWeighted() const
{
    return typeOf() == utf8(ProductType::weighted);
}

// Either an explicit false or the service type turns tracking off, so a service is not tracked
// even with the flag set to true. A missing flag leaves it on.
bool Product::trackStock() const
{
    if (value(ProductKey::trackStock).isExactly(false))
        return false;
    return typeOf() != utf8(ProductType::service);
}

double Product::sellPrice() const
{
    return value(ProductKey::sellPrice).toDouble();
}

double Product::costPrice() const
{
    return value(ProductKey::costPrice).toDouble();
}

double Product::taxRate() const
{
    return value(ProductKey::taxRate).toDouble();
}

namespace {
// Keeps "not set" apart from a stored 0.
std::optional<double> optionalNumber(const ProductValue &value)
{
    return value.isNullOrAbsent() ? std::nullopt : std::optional<double>(value.toDouble());
}
} // namespace

std::optional<double> Product::wholesalePrice() const
{
    return optionalNumber(value(ProductKey::wholesalePrice));
}

std::optional<double> Product::minPrice() const
{
    return optionalNumber(value(ProductKey::minPrice));
}

std::optional<double> Product::maxDiscountPercent() const
{
    return optionalNumber(value(ProductKey::maxDiscountPercent));
}

std::optional<QString> Product::imageUrl() const
{
    return textOptOf(value(ProductKey::imageUrl));
}

QList<json::object> Product::barcodes() const
{
    QList<json::object> out;
    const ProductValue held = value(ProductKey::barcodes);
    if (const json::array *list = listIn(held)) {
        out.reserve(static_cast<qsizetype>(list->size()));
        // An entry that is no object becomes an empty one, so count and positions stay those of
        // the stored list.
        for (const json::value &entry : *list)
            out.append(entry.is_object() ? entry.get_object() : json::object());
    }
    return out;
}

std::optional<QString> Product::mainBarcode() const
{
    const ProductValue held = value(ProductKey::barcodes);
    const json::array *list = listIn(held);
    if (!list || list->empty())
        return std::nullopt;
    // The first entry decides: when it is no object there is no main barcode, and later entries
    // are not tried.
    const json::object *first = list->front().if_object();
    return first ? Json::textOpt(*first, ProductKey::barcode) : std::nullopt;
}

QList<Product> Product::variants() const
{
    // The data object gets its own shared pointer, which it needs to hand to variants that keep it
    // alive.
    return m_data->variants(m_data);
}

bool Product::isGroup() const
{
    return m_data->isGroup();
}

json::object Product::specs() const
{
    // The temporary value lasts until the return has copied the map out of it.
    return mapIn(value(ProductKey::specs));
}

// Joins the spec values in map order: "M" and "Red" give "M / Red". The keys are not shown.
QString Product::optionLabel() const
{
    QStringList parts;
    // Named on purpose: the loop reads the map inside it, and a temporary written in the loop
    // header could be gone before the first entry.
    const ProductValue specs = value(ProductKey::specs);
    for (const auto &entry : mapIn(specs)) {
        // A string as is, a number in its shortest form, a boolean as true or false; null,
        // lists and maps give nothing rather than a "null" on a receipt.
        const QString text = Json::text(entry.value());
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QStringLiteral(" / "));
}

// "Shirt" with the label "M / Red" gives "Shirt - M / Red"; a name that already contains the whole
// label is left alone, so the label is not shown twice.
QString Product::displayName() const
{
    const QString label = optionLabel();
    const QString base = name();
    if (!label.isEmpty() && !base.contains(label))
        return base + QStringLiteral(" - ") + label;
    return base;
}

json::object Product::stock() const
{
    return mapIn(value(ProductKey::stock));
}

// Stock is keyed by the warehouse id in decimal text, so 7 is looked up as "7". Without a
// warehouse the answer is 0, not the total.
double Product::stockIn(std::optional<qint64> warehouseId) const
{
    if (!warehouseId)
        return 0;
    const std::string key = std::to_string(*warehouseId);
    const ProductValue stock = value(ProductKey::stock);
    return Fmt::toDouble(Json::find(mapIn(stock), key));
}

double Product::totalStock() const
{
    double total = 0;
    const ProductValue stock = value(ProductKey::stock);
    for (const auto &entry : mapIn(stock))
        total += Fmt::toDouble(entry.value());
    return total;
}

// An empty list means all warehouses, not none. With stock 5 in "1", 3 in "2" and 4 in "9", the
// ids 1 and 2 give 8 and an empty list gives 12. An id listed twice is counted twice.
double Product::stockInBranch(const QList<qint64> &warehouseIds) const
{
    if (warehouseIds.isEmpty())
        return totalStock();
    double total = 0;
    for (qint64 id : warehouseIds)
        total += stockIn(id);
    return total;
}
