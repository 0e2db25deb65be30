#pragma once

#include "core/utils/clock.h"
#include "core/utils/cubit.h"
#include "core/utils/json.h"
#include "features/products/data/product.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <variant>

class CatalogStore;

// A filter of the till's catalogue pane: the text "all", the text "fav", or a category id.
using CatalogKey = std::variant<QString, qint64>;

// One tile of the browsing grid: every product, the favourites, or one category.
struct CatalogTile
{
    CatalogKey key;
    std::optional<QString> name;
    qint64 count = 0;
    // The category's icon value as stored; null for the first two tiles.
    json::value icon;

    bool operator==(const CatalogTile &) const = default;
};

// What the catalogue pane shows: the whole cached catalogue, favourites first, with the
// categories and the chosen filter. Immutable; the tiles and the matching products are worked
// out on first use and kept with the state, so a re-render costs nothing.
class PosCatalogState
{
public:
    static inline const QString kAll = QStringLiteral("all");
    static inline const QString kFavorites = QStringLiteral("fav");

    PosCatalogState();
    // `listed` in the catalogue's order; the favourites are put first here. Given the state
    // this one follows, what the products alone decide (search keys, order, tiles, the matching
    // products) is taken over for every product that is the very same object as before, which
    // is all but the few whose stock moved when only the stock changed.
    PosCatalogState(QList<Product> listed, QList<json::object> categories, std::optional<CatalogKey> category,
                    QString query, const PosCatalogState *previous = nullptr);

    const QList<Product> &products() const { return m_catalog->products; }
    // The lower-cased name of products()[position].
    QStringView nameAt(qsizetype position) const { return m_catalog->keys->name(std::size_t(position)); }
    const QList<json::object> &categories() const { return m_catalog->categories; }
    // None while browsing.
    const std::optional<CatalogKey> &category() const { return m_category; }
    // As typed.
    const QString &query() const { return m_query; }
    // No category and no search text: the pane shows the tiles, otherwise the items.
    bool browsing() const;

    const QList<CatalogTile> &tiles() const;
    // The products of the chosen category whose name holds the search text, or whose SKU or
    // one of whose barcodes is the search text.
    const QList<Product> &items() const;

    PosCatalogState withCategory(std::optional<CatalogKey> category) const;
    PosCatalogState withQuery(QString query) const;

private:
    // What the products alone decide, in the state's order: search keys folded once so that a
    // key press only walks the list, and where each product the catalogue listed stands. A
    // load after a stock move shares it whole with the state before.
    //
    // The texts lie one after another in two buffers rather than one string each: a string of
    // its own costs a heap block and its header, more than most names and codes themselves,
    // which for 100,000 products is tens of megabytes the till holds for as long as it runs.
    struct Keys
    {
        // The lower-cased names; the name at position p ends at nameEnds[p].
        QString names;
        std::vector<quint32> nameEnds;
        // The lower-cased codes, each product's SKU (empty when it has none) then its barcodes;
        // code k ends at codeEnds[k], and the product at position p has the codes from
        // firstCodes[p] to firstCodes[p + 1].
        QString codes;
        std::vector<quint32> codeEnds;
        std::vector<quint32> firstCodes{0};
        std::vector<std::optional<qint64>> categoryIds;
        std::vector<bool> favorites;
        std::vector<qsizetype> positionOf; // by the catalogue's position

        QStringView name(std::size_t at) const;
        QStringView code(std::size_t k) const;
        QStringView sku(std::size_t at) const { return code(firstCodes[at]); }
        std::size_t firstBarcode(std::size_t at) const { return firstCodes[at] + 1; }
        std::size_t barcodesEnd(std::size_t at) const { return firstCodes[at + 1]; }
        // Adds the keys of the product at the next position.
        void append(QStringView name, QStringView sku, const QStringList &barcodes);
        // Adds the keys of the product at `at` in `other`.
        void appendFrom(const Keys &other, std::size_t at);
    };
    // What a load read, shared by every state until the next load.
    struct Catalog
    {
        QList<Product> products;
        QList<json::object> categories;
        std::shared_ptr<const Keys> keys;
        // Worked out on first use, whatever the filter; handed on by a load that changed none
        // of what they count.
        mutable std::optional<QList<CatalogTile>> tiles;
    };
    struct Derived
    {
        // Positions in the products of those that pass the filter, and the products themselves.
        mutable std::optional<std::vector<qsizetype>> matches;
        mutable std::optional<QList<Product>> items;
    };

    PosCatalogState(std::shared_ptr<const Catalog> catalog, std::optional<CatalogKey> category, QString query);
    // Shared as every large value of the pane is, freed off the loop, but never weighed there.
    static std::shared_ptr<const Derived> shareListing(Derived derived = {});
    bool passes(qsizetype i, const QString &needle) const;

    std::shared_ptr<const Catalog> m_catalog;
    std::optional<CatalogKey> m_category;
    QString m_query;
    std::shared_ptr<const Derived> m_derived;
};

// The state behind the catalogue pane of the till and of the purchase screen. It follows the
// cached catalogue: once product or stock changes have been quiet for 600 ms it reloads, so the
// products it hands to the cart carry the current stock. A burst of changes (a pulled page
// after page, a sale moving several lines) costs one reload.
class PosCatalogCubit final : public Cubit<PosCatalogState>
{
public:
    static constexpr qint64 kReloadDelayMs = 600;
    // "Every product": the pane keeps the whole catalogue in memory.
    static constexpr qint64 kAllProducts = qint64(1) << 30;

    explicit PosCatalogCubit(CatalogStore &catalog, Clock &clock, QObject *parent = nullptr);

    // Reads the catalogue and publishes it, keeping the chosen category and the search text.
    // Fails with what the catalogue read throws; publishes nothing once the holder is closed
    // or gone.
    QCoro::Task<> load();
    void setCategory(std::optional<CatalogKey> category);
    void setQuery(QString query);
    // Stops following the catalogue and drops a pending reload.
    void close() override;

private:
    void scheduleReload();
    QCoro::Task<> reload();

    CatalogStore &m_catalog;
    std::unique_ptr<ClockTimer> m_reload;
    QMetaObject::Connection m_listening;
};
