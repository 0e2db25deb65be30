#pragma once

#include "features/products/data/product.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// What a Product wraps. A product read from anywhere but the catalogue keeps its map as it was
// delivered. The catalogue holds every product of the store for as long as the till runs, and
// there the map's keys (the same two dozen in every product) would cost more memory than the
// values: its products keep one shared key list and a flat list of values, and make their map
// only for a caller that asks for the whole of it.
class HeldBlocks;

class ProductData
{
public:
    virtual ~ProductData() = default;

    // One key's value, or null when the product has no such key; never makes the whole map.
    virtual const json::value *find(std::string_view key) const = 0;
    // One key's value, absent when the product has no such key; never makes the whole map.
    virtual ProductValue value(std::string_view key) const { return ProductValue(find(key)); }
    // The whole map. It lives as long as this object.
    virtual const json::object &map() const = 0;
    // A copy of the whole map, for a map that holds this one; made without keeping it here.
    virtual json::object copyOfMap() const { return map(); }
    virtual bool isGroup() const = 0;
    // `self` is the shared handle of this very object, which the variants may keep alive.
    virtual QList<Product> variants(const std::shared_ptr<const ProductData> &self) const = 0;
    // What makes two products the very same one: equal for copies of one product.
    virtual const void *identity() const { return this; }
};

// What the product wraps.
const ProductData &productData(const Product &product);

// The keys of product maps, in their order: one list shared by all the products that have them.
class ProductLayout
{
public:
    // The shared layout of these keys (which must differ from one another).
    static std::shared_ptr<const ProductLayout> of(const std::vector<std::string_view> &keys);
    // The map's keys in its order, and `last` after them when the map does not have it.
    static std::shared_ptr<const ProductLayout> of(const json::object &map, std::string_view last);
    // These keys, then those of `added` that are not among them, in the order given.
    std::shared_ptr<const ProductLayout> with(const std::vector<std::string_view> &added) const;

    explicit ProductLayout(const std::vector<std::string_view> &keys);

    std::size_t size() const { return m_keys.size(); }
    std::string_view keyAt(std::size_t slot) const { return m_keys[slot]; }
    // The key's place, or -1.
    int slotOf(std::string_view key) const;
    // Whether of(map, last) would be this layout.
    bool describes(const json::object &map, std::string_view last) const;
    // The same for a map's keys listed in its order.
    bool describes(const std::vector<std::string_view> &keys, std::string_view last) const;
    bool sameKeys(const std::vector<std::string_view> &keys) const;

private:
    static std::size_t hashOf(std::string_view key);

    std::vector<std::string> m_keys;
    std::vector<std::int32_t> m_table; // open addressing by hashOf: a slot, or -1 for none
};

// A product as the catalogue keeps it: the values of its layout's keys one after another in one
// block, numbers as numbers and texts as UTF-8, each read where it lies. A JSON value per key
// (and a map per barcode and per stock entry) took four times the memory; the whole map is made
// only for a caller that asks for it.
class FlatProduct : public ProductData
{
public:
    // Writes the values of a product, slot after slot.
    class Writer
    {
    public:
        void value(const json::value &value);
        // A map, written as a value holding it would be, without making that value.
        void map(const json::object &map);
        // A value already in this encoding (flat_encoding.h).
        void encoded(std::string_view bytes);
        // The value `from` holds in `slot`, as it is written there.
        void copy(const FlatProduct &from, std::size_t slot);

    private:
        friend class FlatProduct;
        void text(std::string_view text);
        explicit Writer(std::string &out)
            : m_out(out)
        {
        }
        void count(std::uint64_t n);
        std::string &m_out;
        // Where the last copy ended, so that copying slot after slot reads each value once.
        const FlatProduct *m_from = nullptr;
        std::size_t m_fromSlot = 0;
        const std::byte *m_fromAt = nullptr;
    };

    // `write(slot, writer)` writes the value of each slot, in slot order. The values are kept in
    // `blocks` when given (a build's products), else on the heap.
    template<typename Write>
    FlatProduct(std::shared_ptr<const ProductLayout> layout, const Write &write, HeldBlocks *blocks = nullptr)
        : m_layout(std::move(layout))
    {
        std::string &out = scratch();
        out.clear();
        Writer writer(out);
        for (std::size_t slot = 0; slot < m_layout->size(); ++slot)
            write(slot, writer);
        keep(out, blocks);
    }
    ~FlatProduct() override;
    FlatProduct(const FlatProduct &) = delete;
    FlatProduct &operator=(const FlatProduct &) = delete;

    const ProductLayout &layout() const { return *m_layout; }
    const std::shared_ptr<const ProductLayout> &sharedLayout() const { return m_layout; }
    // The value of a slot, decoded (a text points into this product).
    ProductValue valueAt(std::size_t slot) const;
    // The value of a slot made as JSON.
    json::value jsonAt(std::size_t slot, json::storage_ptr storage = {}) const;
    // Whether the slot holds a map of `count` entries for each of which, in order,
    // `same(key, value)` holds; anything but a map counts as an empty one.
    bool mapEquals(std::size_t slot, std::size_t count,
                   const std::function<bool(std::string_view, const ProductValue &)> &same) const;
    // What the product holds, in bytes (for measuring).
    std::size_t heldBytes() const { return m_size; }
    // The bytes of a slot, as they are written (flat_encoding.h).
    std::string_view encodedAt(std::size_t slot) const;

    // A value written onto `out` as a slot holds it.
    static void encode(std::string &out, const json::value &value);
    // The value of one value's bytes as a slot holds them.
    static json::value decode(std::string_view bytes, json::storage_ptr storage = {});

    const json::value *find(std::string_view key) const override;
    ProductValue value(std::string_view key) const override;
    const json::object &map() const override;
    json::object copyOfMap() const override;
    bool isGroup() const override;
    QList<Product> variants(const std::shared_ptr<const ProductData> &self) const override;

protected:
    // The slot whose value the map takes from elsewhere (a group's variants); -1 for none.
    virtual int derivedSlot() const { return -1; }
    virtual json::value derivedValue() const { return nullptr; }

private:
    static std::string &scratch();
    void keep(const std::string &written, HeldBlocks *blocks);
    const std::byte *at(std::size_t slot) const;
    json::object madeMap() const;

    std::shared_ptr<const ProductLayout> m_layout;
    std::byte *m_bytes = nullptr;
    std::uint32_t m_size = 0;
    bool m_inBlocks = false; // m_bytes came from HeldBlocks
    mutable std::once_flag m_made;
    mutable std::unique_ptr<const json::object> m_map;
    mutable std::atomic<const json::object *> m_ready{nullptr}; // m_map, once it is there
};

// A group as the catalogue lists it: its own values, and under "variants" the maps of its
// variants, which are the very products the catalogue holds for them.
class FlatGroup final : public FlatProduct
{
public:
    // `layout` holds "variants"; its value is made from the variants, whatever `write` puts there.
    template<typename Write>
    FlatGroup(std::shared_ptr<const ProductLayout> layout, QList<Product> variants, const Write &write)
        : FlatProduct(std::move(layout), write), m_variants(std::move(variants)),
          m_variantsSlot(this->layout().slotOf(ProductKey::variants))
    {
    }

    const QList<Product> &variantList() const { return m_variants; }

    bool isGroup() const override { return !m_variants.isEmpty(); }
    QList<Product> variants(const std::shared_ptr<const ProductData> &) const override { return m_variants; }

protected:
    int derivedSlot() const override { return m_variantsSlot; }
    json::value derivedValue() const override;

private:
    QList<Product> m_variants;
    int m_variantsSlot;
};
