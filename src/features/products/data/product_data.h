#pragma once

#include "features/products/data/product.h"

#include <atomic>
#include <cstdint>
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
class ProductData
{
public:
    virtual ~ProductData() = default;

    // One key's value, or null when the product has no such key; never makes the whole map.
    virtual const json::value *find(std::string_view key) const = 0;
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
    bool sameKeys(const std::vector<std::string_view> &keys) const;

private:
    static std::size_t hashOf(std::string_view key);

    std::vector<std::string> m_keys;
    std::vector<std::int32_t> m_table; // open addressing by hashOf: a slot, or -1 for none
};

// A product as the catalogue keeps it: a value for each key of its layout.
class FlatProduct : public ProductData
{
public:
    // `make(slot, at)` constructs the value of each slot at `at`, made with `storage` as the
    // values' list itself is; each is made once, in place.
    template<typename Make>
    FlatProduct(std::shared_ptr<const ProductLayout> layout, json::storage_ptr storage, const Make &make)
        : FlatProduct(std::move(layout), std::move(storage))
    {
        // Should one throw, the destructor (as the delegated constructor has finished) takes
        // back those made so far.
        for (; m_madeCount < m_layout->size(); ++m_madeCount)
            make(m_madeCount, &m_values[m_madeCount]);
    }
    ~FlatProduct() override;
    FlatProduct(const FlatProduct &) = delete;
    FlatProduct &operator=(const FlatProduct &) = delete;

    const ProductLayout &layout() const { return *m_layout; }
    const std::shared_ptr<const ProductLayout> &sharedLayout() const { return m_layout; }
    const json::value &valueAt(std::size_t slot) const { return m_values[slot]; }
    const json::storage_ptr &storage() const { return m_storage; }

    const json::value *find(std::string_view key) const override;
    const json::object &map() const override;
    json::object copyOfMap() const override;
    bool isGroup() const override;
    QList<Product> variants(const std::shared_ptr<const ProductData> &self) const override;

protected:
    // The slot whose value the map takes from elsewhere (a group's variants); -1 for none.
    virtual int derivedSlot() const { return -1; }
    virtual json::value derivedValue() const { return nullptr; }

private:
    // The values' list, not yet holding any value.
    FlatProduct(std::shared_ptr<const ProductLayout> layout, json::storage_ptr storage);
    void release();
    json::object madeMap() const;

    std::shared_ptr<const ProductLayout> m_layout;
    json::storage_ptr m_storage;
    json::value *m_values;
    std::size_t m_madeCount = 0;
    mutable std::once_flag m_made;
    mutable std::unique_ptr<const json::object> m_map;
    mutable std::atomic<const json::object *> m_ready{nullptr}; // m_map, once it is there
};

// A group as the catalogue lists it: its own values, and under "variants" the maps of its
// variants, which are the very products the catalogue holds for them.
class FlatGroup final : public FlatProduct
{
public:
    // `layout` holds "variants"; its value is made from the variants, whatever `make` puts there.
    template<typename Make>
    FlatGroup(std::shared_ptr<const ProductLayout> layout, json::storage_ptr storage, QList<Product> variants,
              const Make &make)
        : FlatProduct(std::move(layout), std::move(storage), make), m_variants(std::move(variants)),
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
