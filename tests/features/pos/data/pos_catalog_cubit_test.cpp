/*
 * Feeds product, category and stock rows through a local database and a CatalogStore into a
 * PosCatalogCubit, then reads the tiles, the full product list and the filtered items from its
 * state. Changed rows reach that state through an awaited load or, as the burst test shows, a
 * reload after 600 ms without further changes. The fake clock drives that wait, and a counter of
 * change signals shows when the cubit publishes. Several tests compare addresses as well as
 * values, to prove that lists and search keys were kept and not built again.
 */
#include "features/pos/data/pos_catalog_cubit.h"

#include "features/products/data/catalog_store.h"
#include "support/await_task.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::await;

namespace {

// Keeps the order of the list, so comparing the names checks the sorting as well as the matches.
QStringList namesOf(const QList<Product> &products)
{
    QStringList names;
    for (const Product &product : products)
        names << product.name();
    return names;
}

// A corner shop: two categories, one favourite, codes of every kind.
class PosCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        db = LocalDb::open(m_dir.path());
        catalog = std::make_unique<CatalogStore>(*db);
        // The seed rows go in under one transaction, committed before the cubit exists, so its
        // first load finds them all.
        LocalDb::Transaction tx(*db);
        db->putRow(LocalDb::categories, {{"id", 1}, {"name", "Drinks"}, {"icon", "drinks"}});
        db->putRow(LocalDb::categories, {{"id", 2}, {"name", "Snacks"}, {"icon", nullptr}});
        db->putRow(LocalDb::products, {{"id", 10}, {"name", "Apple Juice"}, {"sku", "AJ-1"}, {"category_id", 1},
                                       {"barcodes", json::array{json::object{{"barcode", "6221000000011"}}}}});
        // The category id is text here and a number in the other rows; both must count for the
        // same category. Dates below has no category at all.
        db->putRow(LocalDb::products, {{"id", 11}, {"name", "Black Tea"}, {"category_id", "1"}});
        db->putRow(LocalDb::products, {{"id", 12}, {"name", "Chips"}, {"category_id", 2}});
        db->putRow(LocalDb::products, {{"id", 13}, {"name", "Dates"}});
        tx.commit();
        cubit = std::make_unique<PosCatalogCubit>(*catalog, clock);
        QObject::connect(cubit.get(), &CubitBase::changed, [this] { ++published; });
    }

    // Writes the whole row, with no category, sku or barcode. Used on a product that already
    // exists, it replaces what was stored, which is why the name has to be given again.
    void makeFavourite(qint64 id, const char *name)
    {
        db->putRow(LocalDb::products, {{"id", id}, {"name", name}, {"is_favorite", true}});
    }

    // Refers to the cubit's current state. A test that compares before and after has to take a
    // copy.
    const PosCatalogState &state() const { return cubit->state(); }

    // Members are destroyed in reverse order, so the cubit goes before the catalogue, the database
    // and the clock it was built on. Keep this order when adding fields.
    FakeClock clock;
    // Counts from the connection on, the first load included; tests set it to 0 before the step
    // they measure.
    int published = 0;
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<CatalogStore> catalog;
    std::unique_ptr<PosCatalogCubit> cubit;

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PosCatalogTest, TilesCountEveryProductAndEachCategory)
{
    await(cubit->load());
    ASSERT_TRUE(state().browsing());
    const QList<CatalogTile> &tiles = state().tiles();
    ASSERT_EQ(tiles.size(), 3) << "no favourites, no favourites tile";
    EXPECT_EQ(std::get<QString>(tiles[0].key), "all");
    // The four include Dates, which has no category, so the category counts of 2 and 1 add up to
    // less.
    EXPECT_EQ(tiles[0].count, 4);
    EXPECT_FALSE(tiles[0].name);
    // Category tiles hold a number as key, the built-in ones a text; std::get throws if the key is
    // of the other kind.
    EXPECT_EQ(std::get<qint64>(tiles[1].key), 1);
    EXPECT_EQ(tiles[1].name, "Drinks");
    EXPECT_EQ(tiles[1].count, 2) << "a category id given as text counts too";
    EXPECT_EQ(tiles[1].icon, "drinks");
    EXPECT_EQ(tiles[2].count, 1);
    EXPECT_TRUE(tiles[2].icon.is_null());
}

TEST_F(PosCatalogTest, FavouritesComeFirstAndGetATile)
{
    // Stored in reverse alphabetical order, so Mint before Zaatar proves that favourites are
    // sorted by name among themselves and not by id.
    makeFavourite(14, "Zaatar");
    makeFavourite(15, "Mint");
    await(cubit->load());
    EXPECT_EQ(namesOf(state().products()),
              (QStringList{"Mint", "Zaatar", "Apple Juice", "Black Tea", "Chips", "Dates"}));
    // Names are kept in lower case for searching, at the same index as the product in products().
    EXPECT_EQ(state().nameAt(0), u"mint");
    ASSERT_EQ(state().tiles().size(), 4);
    EXPECT_EQ(std::get<QString>(state().tiles()[1].key), "fav");
    EXPECT_EQ(state().tiles()[1].count, 2);

    cubit->setCategory(PosCatalogState::kFavorites);
    EXPECT_FALSE(state().browsing());
    EXPECT_EQ(namesOf(state().items()), (QStringList{"Mint", "Zaatar"}));
}

TEST_F(PosCatalogTest, SearchMatchesNamePartsWholeCodesAndSku)
{
    await(cubit->load());
    struct Case
    {
        const char *query;
        QStringList found;
    };
    // Names match on any part, codes only as a whole: the barcode one digit short and "aj" out of
    // "AJ-1" find nothing. Case and outer spaces are ignored.
    const Case cases[] = {
        {"tea", {"Black Tea"}},
        {"  APPLE ", {"Apple Juice"}},
        {"6221000000011", {"Apple Juice"}},
        {"622100000001", {}},
        {"aj-1", {"Apple Juice"}},
        {"aj", {}},
        {"a", {"Apple Juice", "Black Tea", "Dates"}},
    };
    for (const Case &c : cases) {
        cubit->setQuery(QLatin1String(c.query));
        EXPECT_EQ(namesOf(state().items()), c.found) << c.query;
    }
    cubit->setQuery(QStringLiteral("   "));
    EXPECT_TRUE(state().browsing()) << "spaces alone are no search";
}

TEST_F(PosCatalogTest, KeysTakenOverFromTheLoadBeforeStillFindEveryCode)
{
    // Two barcodes and a sku give this product several keys, and it sorts after the tea, so keys
    // that were misplaced by the rename would show here.
    db->putRow(LocalDb::products, {{"id", 14}, {"name", "Rice"}, {"sku", "R-5"},
                                   {"barcodes", json::array{json::object{{"barcode", "111"}}, json::object{{"barcode", "222"}}}}});
    await(cubit->load());
    // Tea renamed: the keys are written again, those of the products that stayed taken over
    // from the state before.
    db->putRow(LocalDb::products, {{"id", 11}, {"name", "Green Tea"}, {"category_id", 1}});
    await(cubit->load());
    // "222" checks the second barcode, "black" that the old name is gone, and "11" that part of
    // "111" is no match.
    const struct
    {
        const char *query;
        QStringList found;
    } cases[] = {
        {"111", {"Rice"}}, {"222", {"Rice"}}, {"r-5", {"Rice"}}, {"6221000000011", {"Apple Juice"}},
        {"green", {"Green Tea"}}, {"black", {}}, {"11", {}},
    };
    for (const auto &c : cases) {
        cubit->setQuery(QLatin1String(c.query));
        EXPECT_EQ(namesOf(state().items()), c.found) << c.query;
    }
    // The names lie one after another in one buffer, not in a string each.
    ASSERT_EQ(state().products().size(), 5);
    // The rename moves the tea from second place to fourth: Apple Juice, Chips, Dates, Green Tea,
    // Rice.
    EXPECT_EQ(state().nameAt(3), u"green tea");
    // Each name must begin at the address where the one before it ends: "apple juice" has 11
    // characters, so "chips" starts 11 further on.
    for (qsizetype i = 1; i < state().products().size(); ++i)
        EXPECT_EQ(state().nameAt(i - 1).data() + state().nameAt(i - 1).size(), state().nameAt(i).data()) << i;
}

TEST_F(PosCatalogTest, CategoryAndSearchFilterTogether)
{
    await(cubit->load());
    cubit->setCategory(qint64(1));
    EXPECT_EQ(namesOf(state().items()), (QStringList{"Apple Juice", "Black Tea"}));
    cubit->setQuery(QStringLiteral("a"));
    EXPECT_EQ(namesOf(state().items()), (QStringList{"Apple Juice", "Black Tea"}));
    // The query stays set when the category changes, so both filters apply to the snacks.
    cubit->setCategory(qint64(2));
    EXPECT_TRUE(state().items().isEmpty()) << "Chips has no a";
    // Clearing the category leaves the search running over all products, Dates included.
    cubit->setCategory(std::nullopt);
    EXPECT_FALSE(state().browsing()) << "the text is still typed";
    EXPECT_EQ(namesOf(state().items()), (QStringList{"Apple Juice", "Black Tea", "Dates"}));
    cubit->setCategory(PosCatalogState::kAll);
    EXPECT_EQ(state().items().size(), 3);
}

// The pane sets its search after every scan, mostly to what it already is: the listing stays
// the one already filtered, and nothing is published for the screen to redraw.
TEST_F(PosCatalogTest, TheSameSearchAgainKeepsItsListing)
{
    await(cubit->load());
    cubit->setQuery(QStringLiteral("a"));
    // Held for its address: an equal list built anew would pass a comparison by value but not the
    // one below.
    const QList<Product> &listed = state().items();
    published = 0;
    cubit->setQuery(QStringLiteral("a"));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(&state().items(), &listed) << "not filtered again";
    cubit->setQuery(QStringLiteral("a "));
    EXPECT_EQ(published, 1) << "another text is published, even where it searches alike";
    EXPECT_EQ(namesOf(state().items()), (QStringList{"Apple Juice", "Black Tea", "Dates"}));
}

TEST_F(PosCatalogTest, BurstOfCatalogueChangesCostsOneReloadThatKeepsTheFilters)
{
    await(cubit->load());
    cubit->setCategory(qint64(1));
    cubit->setQuery(QStringLiteral("juice"));
    published = 0;

    // Fifty stock moves over two seconds, 40 ms apart.
    for (int i = 0; i < 50; ++i) {
        // Each change starts the wait again. Counted from the first change, the 600 ms would have
        // run out within the burst, which lasts 2000 ms.
        db->put(LocalDb::stock, LocalDb::stockKey(10, 1), LocalDb::stockRecord(i));
        clock.advance(40);
    }
    EXPECT_EQ(published, 0);
    // The last step of the loop already let 40 ms pass after the final change, so this makes 599
    // and the next millisecond completes 600.
    clock.advance(559);
    EXPECT_EQ(published, 0);
    clock.advance(1);
    // The reload waits for the catalogue, which builds on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return published > 0; }, 5000));
    // Gives a second publication, if one were queued, the chance to arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(published, 1);
    EXPECT_EQ(std::get<qint64>(*state().category()), 1);
    EXPECT_EQ(state().query(), "juice");
    ASSERT_EQ(state().items().size(), 1);
    // The loop wrote the stock values 0 to 49, so 49 shows that the reload read the last one.
    EXPECT_EQ(state().items()[0].stockIn(1), 49) << "the products carry the current stock";
}

TEST_F(PosCatalogTest, ClosedHolderNeitherReloadsNorPublishes)
{
    await(cubit->load());
    published = 0;
    // This change leaves a reload waiting when the holder closes; the one after close() checks
    // that no new wait begins. The explicit load at the end must finish without publishing either.
    db->put(LocalDb::stock, LocalDb::stockKey(10, 1), LocalDb::stockRecord(3));
    cubit->close();
    clock.advance(600);
    db->put(LocalDb::stock, LocalDb::stockKey(10, 1), LocalDb::stockRecord(4));
    clock.advance(600);
    await(cubit->load());
    EXPECT_EQ(published, 0);
}

TEST_F(PosCatalogTest, AStockMoveKeepsWhatTheProductsDecideAndAProductChangeDoesNot)
{
    await(cubit->load());
    cubit->setQuery(QStringLiteral("a"));
    // A copy, so the old lists stay alive while the cubit moves on, and equal addresses below can
    // only mean shared data, not memory used again.
    const PosCatalogState before = state();
    ASSERT_EQ(namesOf(before.items()), (QStringList{"Apple Juice", "Black Tea", "Dates"}));
    ASSERT_EQ(before.tiles()[1].count, 2);

    // A sale of juice: the pane's products carry the new stock, and nothing else is worked out
    // again.
    await(catalog->adjustStock(10, 1, -2));
    await(cubit->load());
    EXPECT_EQ(state().query(), "a");
    ASSERT_EQ(namesOf(state().items()), (QStringList{"Apple Juice", "Black Tea", "Dates"}));
    // No stock was stored for the juice, so the adjustment counts from 0 and ends at -2.
    EXPECT_DOUBLE_EQ(state().items()[0].stockIn(1), -2);
    // The same address means the tile list was carried over whole; the line after it checks this
    // for the buffer of names.
    EXPECT_EQ(state().tiles().constData(), before.tiles().constData());
    EXPECT_EQ(state().nameAt(1).data(), before.nameAt(1).data());

    // Tea renamed and moved to the snacks: its keys and the counts follow.
    db->putRow(LocalDb::products, {{"id", 11}, {"name", "Green Tea"}, {"category_id", 2}});
    await(cubit->load());
    // The new name still contains an "a" but now sorts after Dates. Drinks keeps only the juice,
    // and snacks holds Chips and the tea.
    EXPECT_EQ(namesOf(state().items()), (QStringList{"Apple Juice", "Dates", "Green Tea"}));
    EXPECT_EQ(state().tiles()[1].count, 1);
    EXPECT_EQ(state().tiles()[2].count, 2);
    cubit->setQuery(QStringLiteral("black"));
    EXPECT_TRUE(state().items().isEmpty());
}

TEST_F(PosCatalogTest, AFavouriteMarkedOrClearedMovesInTheOrder)
{
    await(cubit->load());
    // The favourites filter can be set while there is no favourite. It stays set through both
    // loads below, so the items follow the mark.
    cubit->setCategory(PosCatalogState::kFavorites);
    EXPECT_TRUE(state().items().isEmpty());
    makeFavourite(13, "Dates");
    await(cubit->load());
    EXPECT_EQ(namesOf(state().products()), (QStringList{"Dates", "Apple Juice", "Black Tea", "Chips"}));
    EXPECT_EQ(namesOf(state().items()), QStringList{"Dates"});
    // Writing the row without is_favorite clears the mark, and Dates returns to its place by name.
    db->putRow(LocalDb::products, {{"id", 13}, {"name", "Dates"}});
    await(cubit->load());
    EXPECT_EQ(namesOf(state().products()), (QStringList{"Apple Juice", "Black Tea", "Chips", "Dates"}));
    EXPECT_TRUE(state().items().isEmpty());
    // The favourites tile is gone again, leaving all products and the two categories.
    EXPECT_EQ(state().tiles().size(), 3);
}

TEST_F(PosCatalogTest, ACatalogueThatGrowsOrShrinksKeepsTheKeysOfTheProductsThatStayed)
{
    makeFavourite(14, "Mint");
    await(cubit->load());
    // Products come and go (a page of a sync, a product deleted): those that stayed are the
    // same objects in a list of another length, a favourite among them.
    db->putRow(LocalDb::products, {{"id", 15}, {"name", "Bread"}, {"sku", "BR-2"},
                                   {"barcodes", json::array{json::object{{"barcode", "333"}}}}});
    // Zaatar enters at index 1 and pushes every product but Mint down, so keys taken over by their
    // old index would belong to the wrong product.
    makeFavourite(16, "Zaatar");
    await(cubit->load());
    // The list goes from five products to seven and now to six; Chips leaves from the middle, so
    // Dates moves up.
    db->remove(LocalDb::products, qint64(12));
    await(cubit->load());
    EXPECT_EQ(namesOf(state().products()),
              (QStringList{"Mint", "Zaatar", "Apple Juice", "Black Tea", "Bread", "Dates"}));
    // Checks each position, since one key out of step would make a search return a neighbouring
    // product.
    for (qsizetype i = 0; i < state().products().size(); ++i)
        EXPECT_EQ(state().nameAt(i), state().products()[i].name().toLower()) << i;
    // Bread arrived after the first load and must be found by both its codes, while the juice
    // keeps the codes it had from the start. "chips" must find nothing once the product is
    // removed.
    const struct
    {
        const char *query;
        QStringList found;
    } cases[] = {
        {"6221000000011", {"Apple Juice"}}, {"aj-1", {"Apple Juice"}}, {"333", {"Bread"}}, {"br-2", {"Bread"}},
        {"chips", {}}, {"t", {"Mint", "Zaatar", "Black Tea", "Dates"}},
    };
    for (const auto &c : cases) {
        cubit->setQuery(QLatin1String(c.query));
        EXPECT_EQ(namesOf(state().items()), c.found) << c.query;
    }
    // Ends the search left by the last case; the favourites tile must count Mint from the first
    // load and Zaatar from the second.
    cubit->setQuery(QString());
    ASSERT_GE(state().tiles().size(), 2);
    EXPECT_EQ(state().tiles()[1].count, 2) << "both favourites";
}
