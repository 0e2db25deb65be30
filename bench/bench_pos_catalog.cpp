#include "features/pos/data/pos_catalog_cubit.h"

#include <benchmark/benchmark.h>

#include <random>

// The till's catalogue pane over 100,000 products in 40 categories: what a reload costs once
// the catalogue changed (search keys folded once), and what a key press in the search field
// and the browsing tiles cost afterwards.
namespace {

constexpr int kProducts = 100000;
constexpr int kCategories = 40;

const char *const kWords[] = {"Milk",  "Cheese", "Juice", "Bread", "Rice",  "Pasta", "Coffee", "Tea",  "Sugar", "Oil",
                              "لبن",   "جبنة",   "عصير",  "عيش",   "أرز",   "مكرونة", "قهوة",   "شاي",  "سكر",   "زيت"};

const QList<Product> &products()
{
    static const QList<Product> list = [] {
        std::mt19937 random(20240611);
        QList<Product> out;
        out.reserve(kProducts);
        for (qint64 id = 1; id <= kProducts; ++id) {
            const std::string name = std::string(kWords[random() % std::size(kWords)]) + " " + std::to_string(id);
            out.append(Product(json::object{
                {"id", id},
                {"name", name},
                {"sku", "SKU-" + std::to_string(id)},
                {"category_id", id % kCategories},
                {"is_favorite", id % 500 == 0},
                {"barcodes", json::array{json::object{{"barcode", std::to_string(6220000000000LL + id)}}}},
                {"stock", json::object{{"1", double(id % 50)}}}}));
        }
        return out;
    }();
    return list;
}

QList<json::object> categories()
{
    QList<json::object> out;
    for (qint64 id = 0; id < kCategories; ++id)
        out.append(json::object{{"id", id}, {"name", "Category " + std::to_string(id)}, {"icon", "food"}});
    return out;
}

void BM_PosCatalogReload(benchmark::State &state)
{
    const QList<Product> &all = products();
    const QList<json::object> cats = categories();
    for (auto _ : state) {
        PosCatalogState loaded(all, cats, std::nullopt, QString());
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_PosCatalogReload)->Unit(benchmark::kMillisecond);

// The reload after a sale: five products come back as new objects with their new stock, every
// other one is the very same, so their search keys, the order and the tiles are taken over.
void BM_PosCatalogStockRefresh(benchmark::State &state)
{
    const QList<Product> &all = products();
    const QList<json::object> cats = categories();
    const PosCatalogState before(all, cats, std::nullopt, QString());
    before.tiles();
    QList<Product> after = all;
    for (const qsizetype at : {qsizetype(7), qsizetype(12000), qsizetype(30000), qsizetype(64000), qsizetype(99500)}) {
        json::object map = after[at].json();
        map["stock"] = json::object{{"1", 1}};
        after[at] = Product(std::move(map));
    }
    for (auto _ : state) {
        PosCatalogState refreshed(after, cats, std::nullopt, QString(), &before);
        benchmark::DoNotOptimize(refreshed.tiles().size());
    }
}
BENCHMARK(BM_PosCatalogStockRefresh)->Unit(benchmark::kMillisecond);

// One key press: a new state with the text, its matching products worked out.
void search(benchmark::State &state, const QString &text, std::optional<CatalogKey> category)
{
    const PosCatalogState loaded(products(), categories(), std::move(category), QString());
    qsizetype found = 0;
    for (auto _ : state) {
        const PosCatalogState typed = loaded.withQuery(text);
        found = typed.items().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

void BM_PosCatalogSearchName(benchmark::State &state)
{
    search(state, QStringLiteral("coffee 12"), std::nullopt);
}
BENCHMARK(BM_PosCatalogSearchName)->Unit(benchmark::kMillisecond);

void BM_PosCatalogSearchBarcode(benchmark::State &state)
{
    search(state, QStringLiteral("6220000054321"), std::nullopt);
}
BENCHMARK(BM_PosCatalogSearchBarcode)->Unit(benchmark::kMillisecond);

void BM_PosCatalogSearchInCategory(benchmark::State &state)
{
    search(state, QStringLiteral("شاي"), CatalogKey(qint64(7)));
}
BENCHMARK(BM_PosCatalogSearchInCategory)->Unit(benchmark::kMillisecond);

void BM_PosCatalogTiles(benchmark::State &state)
{
    const PosCatalogState loaded(products(), categories(), std::nullopt, QString());
    for (auto _ : state) {
        const PosCatalogState fresh = loaded.withQuery(QString());
        benchmark::DoNotOptimize(fresh.tiles().size());
    }
}
BENCHMARK(BM_PosCatalogTiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
