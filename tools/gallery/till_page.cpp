/*
 * Fills a temporary database with a small shop in one of two languages, then shows a products pane
 * and a cart list over it. The constructor writes the rows in one transaction, builds the
 * catalogue and cart holders on top, and hands both to the two views. Loading the catalogue
 * finishes through a continuation, and only there is the cart filled, since its lines need
 * products from the loaded state. Teardown runs the other way: views, then holders, then storage.
 */
#include "till_page.h"

#include "core/storage/local_db.h"
#include "core/theme/app_colors.h"
#include "core/utils/clock.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/pos_catalog_cubit.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/products_pane.h"
#include "features/products/data/catalog_store.h"

#include <QHBoxLayout>
#include <QPointer>

#include <cmath>
#include <limits>

namespace Gallery {

namespace {

struct Sample
{
    qint64 id;
    const char *en;
    const char *ar;
    qint64 category;
    double price;
    double stock; // NaN: keeps no stock
    // JSON object text that the row starts from; "{}" when there is nothing to add. The fixed
    // fields are written over it afterwards.
    const char *extra;
};

// Zero and negative stock are real samples here (0 and -2), so neither can mark a missing figure.
// NaN never equals itself, so test it with std::isnan.
const double kNoStock = std::numeric_limits<double>::quiet_NaN();

const Sample kSamples[] = {
    {1, "Full cream milk 1 L", "لبن كامل الدسم ١ لتر", 1, 38.5, 24, R"({"is_favorite":true,"reorder_level":5})"},
    {2, "Greek yoghurt", "زبادي يوناني", 1, 17, 4, R"({"reorder_level":5})"},
    {3, "Roumy cheese", "جبنة رومي", 1, 420, 3.375, R"({"type":"weighted"})"},
    {4, "White feta cheese", "جبنة بيضا", 1, 160, 0, R"({"type":"weighted"})"},
    {5, "Mango juice 1 L", "عصير مانجو ١ لتر", 2, 45, 60, R"({"is_favorite":true})"},
    {6, "Sparkling water", "مياه فوارة", 2, 12, -2, "{}"},
    {7, "Black tea 100 bags", "شاي أسود ١٠٠ فتلة", 2, 95, 12, R"({"reorder_level":20})"},
    {8, "Baladi bread", "عيش بلدي", 3, 5, kNoStock, R"({"track_stock":false})"},
    {9, "Croissant", "كرواسون", 3, 25, 8, "{}"},
    {10, "Smartphone X2", "موبايل إكس ٢", 4, 8999, 2, R"({"track_serials":true})"},
    {11, "Dish soap 750 ml", "صابون أطباق ٧٥٠ مل", 5, 42, 15, "{}"},
    {12, "Laundry powder 3 kg", "مسحوق غسيل ٣ كيلو", 5, 180, 6, "{}"},
};

// Kept clear of the sample ids 1 to 12; its variants take 41 to 45.
const qint64 kTee = 40;

// Stock sits inside the variant, keyed by the same 1 that the stock records and the cart's
// warehouse use.
json::object teeVariant(qint64 id, const char *color, const char *size, double stock)
{
    return {{"id", id}, {"name", "T-shirt"}, {"sell_price", 250}, {"specs", json::object{{"color", color}, {"size", size}}},
            {"stock", json::object{{"1", stock}}}};
}

} // namespace

TillPage::TillPage(bool english, QWidget *parent) : QWidget(parent), m_clock(Clock::makeSystem())
{
    m_db = LocalDb::open(m_dir.path());
    m_store = std::make_unique<CatalogStore>(*m_db);
    const auto name = [english](const char *en, const char *ar) { return english ? en : ar; };
    {
        LocalDb::Transaction tx(*m_db);
        const char *icons[] = {"dairy", "drinks", "bakery", "phones", "cleaning", "clothes"};
        const char *categoriesEn[] = {"Dairy", "Drinks", "Bakery", "Phones", "Cleaning", "Clothes"};
        const char *categoriesAr[] = {"ألبان", "مشروبات", "مخبوزات", "موبايلات", "منظفات", "ملابس"};
        // Ids run from 1 to 6 in array order, and the category numbers in the samples rely on it:
        // 3 is index 2, the bakery. The three arrays must stay in step.
        for (int i = 0; i < 6; ++i)
            m_db->putRow(LocalDb::categories,
                         {{"id", i + 1}, {"name", name(categoriesEn[i], categoriesAr[i])}, {"icon", icons[i]}});
        for (const Sample &s : kSamples) {
            json::object row = Json::parse(QByteArray(s.extra)).as_object();
            row["id"] = s.id;
            row["name"] = name(s.en, s.ar);
            row["category_id"] = s.category;
            row["sell_price"] = s.price;
            row["cost_price"] = s.price * 0.7;
            row["sku"] = "SKU-" + std::to_string(s.id);
            // Ids 3, 6, 9 and 12 go without a barcode, so both cases appear; id 1 gets
            // 6221000000001.
            if (s.id % 3 != 0)
                row["barcodes"] = json::array{json::object{{"barcode", std::to_string(6221000000000LL + s.id)}}};
            m_db->putRow(LocalDb::products, row);
            // Baladi bread gets no stock record at all, while the feta gets one that says 0.
            if (!std::isnan(s.stock))
                m_db->put(LocalDb::stock, LocalDb::stockKey(s.id, 1), LocalDb::stockRecord(s.stock));
        }
        // The grid has a gap on purpose of the data: Red has no S, and Red L exists with 0 in
        // stock.
        json::array variants{teeVariant(41, "Red", "M", 4), teeVariant(42, "Red", "L", 0),
                             teeVariant(43, "Blue", "S", 2), teeVariant(44, "Blue", "M", 6),
                             teeVariant(45, "Blue", "L", 1)};
        m_db->putRow(LocalDb::products, {{"id", kTee}, {"name", name("T-shirt", "تيشيرت")}, {"category_id", 6},
                                         {"sell_price", 250}, {"variants", variants}});
        tx.commit();
    }
    m_catalog = std::make_unique<PosCatalogCubit>(*m_store, *m_clock);
    m_cart = std::make_unique<CartCubit>(nullptr, false, *m_clock);
    m_cart->setWarehouseId(1);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    m_pane = new ProductsPane(*m_catalog, *m_cart, this);
    m_cartList = new CartList(*m_cart, this);
    // A plain child widget doesn't paint its own background, so the white Window colour set below
    // needs this flag to show.
    m_cartList->setAutoFillBackground(true);
    QPalette palette = m_cartList->palette();
    palette.setColor(QPalette::Window, AppColors::white);
    m_cartList->setPalette(palette);
    row->addWidget(m_pane, 5);
    row->addWidget(m_cartList, 4);

    // A cart as a busy afternoon leaves it: a weighed line, a discount, a phone waiting for its
    // serials and more water than the shelf holds.
    const auto productOf = [this](qint64 id) {
        for (const Product &p : m_catalog->state().products())
            if (p.id() == id)
                return p;
        return Product();
    };
    // The page may be gone when loading ends. productOf holds a bare this, so the check on self
    // must come before any call to it.
    QPointer<TillPage> self(this);
    m_catalog->load().then([self, productOf] {
        if (!self)
            return;
        const QList<CartLine> lines{
            CartLine(productOf(6), {.quantity = 3, .unitPrice = 12}),
            CartLine(productOf(10), {.quantity = 2, .unitPrice = 8999}),
            CartLine(productOf(3), {.quantity = 0.375, .unitPrice = 420}),
            CartLine(productOf(1), {.quantity = 2, .unitPrice = 38.5, .discount = 5}),
        };
        self->m_cart->restore(CartState(CartState::Fields{.lines = lines}));
    });
}

// Left to QWidget, the child views would be deleted in its destructor, after this class's members
// are already destroyed.
TillPage::~TillPage()
{
    // The views read the holders below: they go first.
    delete m_pane;
    delete m_cartList;
    // Both holders close while the store and database still exist; the members then go in reverse
    // order of declaration, the temporary directory last.
    m_catalog->close();
    m_cart->close();
}

// Gives a default Product until the catalogue has loaded, so callers need to wait for that.
Product TillPage::tee() const
{
    for (const Product &p : m_catalog->state().products())
        if (p.id() == kTee)
            return p;
    return Product();
}

} // namespace Gallery
