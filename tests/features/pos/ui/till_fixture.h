/*
 * Gives view tests a small shop to work on: rows are written to a database in a temporary folder,
 * a store reads them, and a catalogue holder and a cart sit on top. SetUp builds these in that
 * order, since each takes the one below it. A test then calls show for a window and puts its view
 * inside. The catalogue and the cart share one fake clock.
 */
#pragma once

#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/pos_catalog_cubit.h"
#include "features/products/data/catalog_store.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A small shop behind the till's views: a cached catalogue in a real database, its catalogue
// holder and a sale cart on warehouse 1, and a window to show the views in.
class TillViewTest : public ::testing::Test
{
protected:
    // Runs before each test. A temporary folder that could not be created fails here, before the
    // database is opened in it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        db = LocalDb::open(m_dir.path());
        store = std::make_unique<CatalogStore>(*db);
        {
            // The rows are written in one transaction, committed before the catalogue holder is
            // created over the store.
            LocalDb::Transaction tx(*db);
            db->putRow(LocalDb::categories, {{"id", 1}, {"name", "Drinks"}, {"icon", "drinks"}});
            db->putRow(LocalDb::categories, {{"id", 2}, {"name", "Cheese"}, {"icon", "dairy"}});
            db->putRow(LocalDb::categories, {{"id", 3}, {"name", "Bakery"}, {"icon", "bakery"}});
            db->putRow(LocalDb::categories, {{"id", 4}, {"name", "Empty"}});
            for (const json::object &product : products()) {
                db->putRow(LocalDb::products, product);
                // The catalogue reads stock from its own store.
                if (const json::object *stock = Json::objectAt(product, "stock")) {
                    // The keys of a product's stock object are warehouse ids written as text, so
                    // {"1": 5} on product 10 becomes a record for product 10 in warehouse 1. A
                    // product without the object, such as Bread, gets no record.
                    for (const auto &entry : *stock)
                        db->put(LocalDb::stock, LocalDb::stockKey(product.at("id").to_number<qint64>(),
                                                                  Json::qstr(entry.key()).toLongLong()),
                                LocalDb::stockRecord(entry.value()));
                }
            }
            tx.commit();
        }
        catalog = std::make_unique<PosCatalogCubit>(*store, clock);
        cart = makeCart(false);
    }

    // The window goes first, because the views in it refer to the catalogue and the cart, which
    // are destroyed only with the fixture.
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
    }

    // A derived fixture can override this to stock another shop; SetUp runs after construction, so
    // the override is the one called. The names share fragments such as 123 for the search tests.
    virtual QList<json::object> products() const
    {
        return {
            {{"id", 10}, {"name", "Apple 1234 Juice"}, {"category_id", 1}, {"sell_price", 12}, {"cost_price", 9},
             {"stock", json::object{{"1", 5}}}, {"barcodes", json::array{json::object{{"barcode", "6221000000011"}}}}},
            {{"id", 11}, {"name", "Black Tea 123"}, {"category_id", 1}, {"sell_price", 30}, {"stock", json::object{{"1", 3}}}},
            {{"id", 12}, {"name", "Cheddar"}, {"category_id", 2}, {"type", "weighted"}, {"sell_price", 240},
             {"stock", json::object{{"1", 10}}}},
            {{"id", 13}, {"name", "Bread"}, {"category_id", 3}, {"sell_price", 5}, {"track_stock", false}},
        };
    }

    // Builds a sale or purchase cart on warehouse 1, the one the products' stock is recorded
    // under.
    std::unique_ptr<CartCubit> makeCart(bool purchase)
    {
        auto made = std::make_unique<CartCubit>(nullptr, purchase, clock);
        made->setWarehouseId(1);
        return made;
    }

    // Looks in the catalogue's current state. An id that is not there gives a default-constructed
    // product and no failure, so a mistyped id shows up only later in the test.
    Product product(qint64 id) const
    {
        for (const Product &p : catalog->state().products())
            if (p.id() == id)
                return p;
        return Product();
    }

    // The fixture keeps ownership of the window. A second call destroys the earlier window and the
    // views inside it, so pointers to them must not be used afterwards.
    QWidget *show(const QLocale &locale = TestUi::english(), QSize size = {1024, 768})
    {
        window = TestUi::window(locale, size);
        return window.get();
    }

    MotionClock motion;
    FakeClock clock;
    // Declared from the bottom layer up: members are destroyed in reverse, so the cart, the
    // catalogue and the store go before the database they rest on.
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<CatalogStore> store;
    std::unique_ptr<PosCatalogCubit> catalog;
    std::unique_ptr<CartCubit> cart;
    std::unique_ptr<QWidget> window;

private:
    QTemporaryDir m_dir;
};
