/*
 * Times how long the products pane takes to filter and repaint its list, and to scroll it. The
 * benchmarks share one lazily built shop: a temporary database filled with generated rows, a store
 * and cubits over it, and a shown window holding the pane. main() makes the QApplication before
 * any benchmark runs, which the widgets in that shop need. Since the pane keeps its state from one
 * benchmark to the next, each sets its own query first.
 */
#include "bench_main.h"

#include "core/storage/local_db.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/context.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/pos_catalog_cubit.h"
#include "features/pos/ui/product_list_view.h"
#include "features/pos/ui/products_pane.h"
#include "features/products/data/catalog_store.h"

#include <QApplication>
#include <QCoroTask>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <random>

// The till's products pane over 100,000 cached products: one letter typed into the search field
// until the list under it has been painted. A frame is 16 ms; the typing must fit in one.
namespace {

constexpr int kProducts = 100000;
constexpr int kCategories = 40;

const char *const kWords[] = {"Milk",  "Cheese", "Juice", "Bread", "Rice",  "Pasta", "Coffee", "Tea",  "Sugar", "Oil",
                              "لبن",   "جبنة",   "عصير",  "عيش",   "أرز",   "مكرونة", "قهوة",   "شاي",  "سكر",   "زيت"};

// Members are declared after the ones they are built on, so destruction in reverse order would
// take the window first and the database's folder last. The pane is a plain pointer because its
// parent window owns it.
struct Shop
{
    QTemporaryDir dir;
    std::unique_ptr<Clock> clock = Clock::makeSystem();
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<CatalogStore> store;
    std::unique_ptr<PosCatalogCubit> catalog;
    std::unique_ptr<CartCubit> cart;
    std::unique_ptr<QWidget> window;
    ProductsPane *pane = nullptr;
};

Shop &shop()
{
    // Built on the first call and never deleted, so no widget is destroyed after main()'s
    // QApplication has gone.
    static Shop *made = [] {
        auto *s = new Shop;
        s->db = LocalDb::open(s->dir.path());
        // The fixed seed gives the same names on every run, which keeps the number of matches
        // comparable.
        std::mt19937 random(20240611);
        {
            LocalDb::Transaction tx(*s->db);
            for (qint64 id = 0; id < kCategories; ++id)
                s->db->putRow(LocalDb::categories,
                              {{"id", id}, {"name", "Category " + std::to_string(id)}, {"icon", "food"}});
            // Product 12345, for example, gets category 25, price 45.5, barcode 6220000012345 and
            // a stock of 45 in warehouse 1, the warehouse the cart is set to below.
            for (qint64 id = 1; id <= kProducts; ++id) {
                const std::string name = std::string(kWords[random() % std::size(kWords)]) + " " + std::to_string(id);
                s->db->putRow(LocalDb::products,
                              {{"id", id},
                               {"name", name},
                               {"sku", "SKU-" + std::to_string(id)},
                               {"category_id", id % kCategories},
                               {"sell_price", double(id % 300) + 0.5},
                               {"is_favorite", id % 500 == 0},
                               {"barcodes", json::array{json::object{{"barcode", std::to_string(6220000000000LL + id)}}}}});
                s->db->put(LocalDb::stock, LocalDb::stockKey(id, 1), LocalDb::stockRecord(double(id % 50)));
            }
            tx.commit();
        }
        s->store = std::make_unique<CatalogStore>(*s->db);
        s->catalog = std::make_unique<PosCatalogCubit>(*s->store, *s->clock);
        s->cart = std::make_unique<CartCubit>(nullptr, false, *s->clock);
        s->cart->setWarehouseId(1);
        AppTheme::apply(true);
        s->window = std::make_unique<QWidget>();
        applyLanguage(s->window.get(), QLocale(QLocale::English));
        s->window->resize(1440, 900);
        auto *box = new QVBoxLayout(s->window.get());
        s->pane = new ProductsPane(*s->catalog, *s->cart, s->window.get());
        box->addWidget(s->pane);
        s->window->show();
        // Waits until the load has finished, then handles the events it left, so that the first
        // timed pass does not pay for them.
        QCoro::waitFor(s->catalog->load());
        QApplication::processEvents();
        return s;
    }();
    return *made;
}

void typeAndPaint(benchmark::State &state, const QString &letter)
{
    Shop &s = shop();
    qsizetype listed = 0;
    for (auto _ : state) {
        // Going back to the empty query is untimed; without it, later passes would start from a
        // list already filtered by the same letter.
        state.PauseTiming();
        s.pane->changed(QString());
        QApplication::processEvents();
        state.ResumeTiming();
        s.pane->field()->setText(letter);
        s.pane->changed(letter);
        // repaint() paints at once, whereas update() would only post the work and let it fall
        // outside the timing.
        s.pane->list()->viewport()->repaint();
        listed = s.pane->items().size();
    }
    state.counters["listed"] = double(listed);
}

void BM_PaneOneLetterToPaintedList(benchmark::State &state)
{
    typeAndPaint(state, QStringLiteral("m"));
}
BENCHMARK(BM_PaneOneLetterToPaintedList)->Unit(benchmark::kMillisecond);

void BM_PaneOneArabicLetterToPaintedList(benchmark::State &state)
{
    typeAndPaint(state, QStringLiteral("ش"));
}
BENCHMARK(BM_PaneOneArabicLetterToPaintedList)->Unit(benchmark::kMillisecond);

// A scroll by one screen of the 100,000-row list: only the rows in view are painted.
void BM_PaneScrollAScreen(benchmark::State &state)
{
    Shop &s = shop();
    s.pane->changed(QStringLiteral("a"));
    QApplication::processEvents();
    ProductListView *list = s.pane->list();
    int top = 0;
    for (auto _ : state) {
        // Wraps round at the end of the range: with a height of 700 and a maximum of 1500, top
        // goes 700, 1400, 600. The lower bound of 1 prevents a division by zero when there is
        // nothing to scroll.
        top = (top + list->viewport()->height()) % std::max(1, list->verticalScrollBar()->maximum());
        list->verticalScrollBar()->setValue(top);
        list->viewport()->repaint();
    }
}
BENCHMARK(BM_PaneScrollAScreen)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, whose constructor picks the platform plug-in. An unset or
    // empty variable becomes offscreen, which needs no display; another value is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
