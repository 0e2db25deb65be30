// The till's smaller views: stock pills, the product list, the category bar and the cart list.
#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/widgets/context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/fit_label.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/category_bar.h"
#include "features/pos/ui/category_grid.h"
#include "features/pos/ui/grid_cursor.h"
#include "features/pos/ui/product_list_view.h"
#include "features/pos/ui/stock_pill.h"
#include "features/products/ui/product_thumb.h"
#include "till_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <utility>

using TestSupport::await;

namespace {

const QColor kAmber = AppColors::argb(0xFFD97706);
const QColor kRed = AppColors::argb(0xFFDC2626);

TEST(StockPill, LevelsAndLooks)
{
    struct Case
    {
        double quantity;
        double threshold;
        StockLevel level;
        const char *text;
        QColor foreground;
    };
    const Case cases[] = {
        {0, 0, StockLevel::out, "0", kAmber},
        {0.0004, 0, StockLevel::out, "0", kAmber},
        {-0.0004, 0, StockLevel::out, "0", kAmber},
        {-0.0006, 0, StockLevel::negative, "\u200E-0.001", Qt::white},
        {-3, 0, StockLevel::negative, "\u200E-3", Qt::white},
        {5, 5, StockLevel::low, "5", kAmber},
        {5.001, 5, StockLevel::ok, "5.001", AppColors::argb(0xFF0F172A)},
        {0.0005, 0, StockLevel::ok, "0.001", AppColors::argb(0xFF0F172A)},
    };
    const AppLocalizations &english = AppLocalizations::forLocale(TestUi::english());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quantity);
        EXPECT_EQ(stockLevel(c.quantity, c.threshold), c.level);
        const Pill pill = stockPill(english, c.quantity, c.threshold);
        EXPECT_EQ(pill.text, QString::fromUtf8(c.text));
        EXPECT_EQ(pill.foreground, c.foreground);
        EXPECT_EQ(pill.alert, c.level == StockLevel::negative);
    }
    EXPECT_EQ(stockPill(english, 0, 0).tooltip, "Out of stock");
    EXPECT_EQ(stockPill(english, 4, 5).tooltip, "Available 4");
    EXPECT_EQ(stockPill(english, -2, 0).tooltip, "Stock is below zero (\u200E-2) — check the count");
}

class ProductListTest : public TillViewTest
{
};

TEST_F(ProductListTest, StockLeftFollowsTheCartOnASaleAndOnAPurchase)
{
    await(catalog->load());
    const Product tea = product(11); // 3 in warehouse 1
    const ProductListView::Stock sale = ProductListView::stockOf(tea, {{{11, 3}}, false, 1});
    EXPECT_EQ(sale.figure, 0);
    EXPECT_TRUE(sale.gone);
    const ProductListView::Stock purchase = ProductListView::stockOf(tea, {{{11, 3}}, true, 1});
    EXPECT_EQ(purchase.figure, 6);
    EXPECT_FALSE(purchase.gone);
    EXPECT_FALSE(ProductListView::stockOf(product(13), {{{13, 99}}, false, 1}).gone) << "bread keeps no stock";
    EXPECT_EQ(ProductListView::stockOf(tea, {{}, false, std::nullopt}).figure, 3) << "no warehouse: all of them";

    const Product group(json::object{
        {"id", 50}, {"name", "Tee"},
        {"variants", json::array{json::object{{"id", 51}, {"stock", json::object{{"1", 2}}}},
                                 json::object{{"id", 52}, {"stock", json::object{{"1", 1}}}}}}});
    const ProductListView::Stock some = ProductListView::stockOf(group, {{{51, 2}}, false, 1});
    EXPECT_EQ(some.figure, 1);
    EXPECT_FALSE(some.gone) << "one variant still sells";
    EXPECT_TRUE(ProductListView::stockOf(group, {{{51, 2}, {52, 1}}, false, 1}).gone);
}

TEST_F(ProductListTest, AGoneRowToastsInsteadOfPicking)
{
    await(catalog->load());
    QWidget *root = show();
    GridCursor cursor;
    auto *list = new ProductListView(cursor, root);
    list->resize(500, 400);
    list->show();
    QList<Product> picked;
    list->onPick = [&picked](const Product &p) { picked << p; };
    list->setProducts({product(11), product(10)});
    list->setCart({{{11, 3}}, false, 1});
    EXPECT_EQ(cursor.columns, 1);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    EXPECT_TRUE(picked.isEmpty());
    ASSERT_FALSE(Toaster::shown().isEmpty());
    EXPECT_EQ(Toaster::shown().first()->message(), "Out of stock: Black Tea 123");
    EXPECT_EQ(Toaster::shown().first()->kind(), ToastKind::error);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(1).center());
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].id(), 10);
    EXPECT_EQ(list->rowAt(QPoint(10, ProductListView::kRowHeight * 2 + 5)), -1) << "below the last row";
}

TEST_F(ProductListTest, PicturesAreFetchedOnlyForRowsInView)
{
    show();
    QList<Product> many;
    for (qint64 id = 1; id <= 2000; ++id)
        many << Product(json::object{{"id", id},
                                     {"name", "P" + std::to_string(id)},
                                     {"image_url", "http://127.0.0.1:9/p" + std::to_string(id) + ".png"}});
    ProductThumbs thumbs;
    GridCursor cursor;
    auto *list = new ProductListView(cursor, window.get(), &thumbs);
    list->resize(500, 400);
    list->show();
    list->setProducts(many);
    list->viewport()->repaint();
    const int rowsInView = 400 / ProductListView::kRowHeight + 1;
    EXPECT_GT(thumbs.fetches(), 0);
    EXPECT_LE(thumbs.fetches(), rowsInView);
    list->viewport()->repaint();
    EXPECT_LE(thumbs.fetches(), rowsInView) << "a picture on its way is not asked for again";
    list->verticalScrollBar()->setValue(ProductListView::kRowHeight * 1000);
    list->viewport()->repaint();
    EXPECT_LE(thumbs.fetches(), 2 * rowsInView);
}

TEST_F(ProductListTest, GridColumnsFollowItsWidth)
{
    await(catalog->load());
    show();
    GridCursor cursor;
    auto *grid = new CategoryGrid(cursor, window.get());
    grid->setTiles(catalog->state().tiles());
    for (const auto &[width, columns] : {std::pair{299, 2}, {449, 2}, {450, 3}, {900, 5}}) {
        grid->resize(width, 400);
        grid->show();
        QApplication::processEvents();
        EXPECT_EQ(grid->columns(), columns) << width;
        EXPECT_EQ(cursor.columns, columns) << width;
    }
    QList<CatalogKey> opened;
    grid->onOpen = [&opened](const CatalogKey &key) { opened << key; };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(1).center());
    EXPECT_EQ(opened, QList<CatalogKey>{CatalogKey(qint64(3))}) << "the categories by name: Bakery first";
}

// Counts the paint events a widget gets.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A scan tells the catalogue pane of the cart's new quantities and reloads the catalogue as it
// was: the pane is drawn again only when a figure or tile it shows now reads differently.
TEST_F(ProductListTest, ThePaneIsDrawnAgainOnlyWhenWhatItShowsChanges)
{
    await(catalog->load());
    show();
    GridCursor cursor;
    auto *grid = new CategoryGrid(cursor, window.get());
    auto *list = new ProductListView(cursor, window.get());
    grid->setTiles(catalog->state().tiles());
    list->setProducts({product(11), product(13)});
    list->setCart({{}, false, 1});
    for (QAbstractScrollArea *view : {static_cast<QAbstractScrollArea *>(grid), static_cast<QAbstractScrollArea *>(list)}) {
        view->resize(480, 400);
        view->show();
    }
    // Side by side: one over the other would hide the lower one's drawing.
    list->move(500, 0);
    PaintCounter gridPaints(grid->viewport());
    PaintCounter listPaints(list->viewport());
    const auto settled = [&] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return std::pair{std::exchange(gridPaints.paints, 0), std::exchange(listPaints.paints, 0)};
    };
    bool still = false;
    for (int round = 0; round < 20 && !still; ++round)
        still = settled() == std::pair{0, 0};
    ASSERT_TRUE(still) << "the views keep drawing on their own";

    struct Case
    {
        const char *name;
        std::function<void()> change;
        bool gridDrawn;
        bool listDrawn;
    };
    const Case cases[] = {
        {"the same tiles again", [&] { grid->setTiles(catalog->state().tiles()); grid->cursorMoved(); }, false, false},
        {"a line of a product out of view", [&] { list->setCart({{{99, 1}}, false, 1}); }, false, false},
        {"a line of tea, whose stock is in view", [&] { list->setCart({{{11, 1}}, false, 1}); }, false, true},
        {"a tile fewer", [&] { grid->setTiles(catalog->state().tiles().mid(1)); }, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const auto [gridDrawn, listDrawn] = settled();
        EXPECT_EQ(gridDrawn > 0, c.gridDrawn);
        EXPECT_EQ(listDrawn > 0, c.listDrawn);
    }
}

class CategoryBarTest : public TillViewTest
{
protected:
    QList<json::object> products() const override
    {
        QList<json::object> out = TillViewTest::products();
        if (favourite)
            out << json::object{{"id", 20}, {"name", "Honey"}, {"is_favorite", true}};
        return out;
    }
    bool favourite = false;
};

class CategoryBarWithFavouriteTest : public CategoryBarTest
{
protected:
    CategoryBarWithFavouriteTest() { favourite = true; }
};

TEST_F(CategoryBarTest, FavouritesChipOnlyWithFavourites)
{
    await(catalog->load());
    show();
    CategoryBar bar(window.get());
    bar.setChips(catalog->state().tiles(), PosCatalogState::kAll);
    QStringList labels;
    for (ChoiceChip *chip : bar.chips())
        labels << chip->text();
    EXPECT_EQ(labels, (QStringList{"All  4", "Bakery  1", "Cheese  1", "Drinks  2", "Empty  0"}));
}

TEST_F(CategoryBarWithFavouriteTest, FavouritesChipCountsThem)
{
    await(catalog->load());
    show();
    CategoryBar bar(window.get());
    bar.setChips(catalog->state().tiles(), PosCatalogState::kAll);
    ASSERT_GE(bar.chips().size(), 2);
    EXPECT_EQ(bar.chips()[1]->text(), "Favorites  1");
}

TEST_F(CategoryBarTest, TheChosenChipIsCentredAndTheWheelScrollsSideways)
{
    await(catalog->load());
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        show(arabic ? TestUi::egyptian() : TestUi::english());
        auto *bar = new CategoryBar(window.get());
        bar->resize(220, CategoryBar::kHeight);
        bar->show();
        bar->setChips(catalog->state().tiles(), CatalogKey(qint64(1)));
        QApplication::processEvents();
        motion.advance(CategoryBar::kRevealMs + 20);
        ChoiceChip *chosen = bar->selectedChip();
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(chosen->isSelected());
        const int centre = chosen->mapTo(bar->viewport(), chosen->rect().center()).x();
        EXPECT_NEAR(centre, bar->viewport()->width() / 2, 2) << "a chip beyond the edge comes to the middle";

        const int before = bar->horizontalScrollBar()->value();
        QWheelEvent wheel(QPointF(10, 10), bar->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 60),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar->viewport(), &wheel);
        EXPECT_EQ(bar->horizontalScrollBar()->value(), std::max(0, before - 60)) << "a jump, no glide";
        window.reset();
        TestUi::settle();
    }
}

TEST_F(CategoryBarTest, ASlimBarShowsUnderTheChipsOnlyWhileTheyDoNotFit)
{
    await(catalog->load());
    show();
    auto *bar = new CategoryBar(window.get());
    bar->setChips(catalog->state().tiles(), PosCatalogState::kAll);
    bar->show();
    const struct
    {
        int width;
        bool cut;
    } cases[] = {{220, true}, {1200, false}, {180, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        bar->resize(c.width, bar->height());
        QApplication::processEvents();
        EXPECT_EQ(bar->horizontalScrollBar()->isVisible(), c.cut);
        EXPECT_EQ(bar->height(), CategoryBar::kHeight + (c.cut ? ScrollBars::kStripBarRoom : 0));
        // The chips keep their whole height above the bar.
        const ChoiceChip *chip = bar->chips().first();
        EXPECT_TRUE(bar->viewport()->rect().contains(QRect(chip->mapTo(bar->viewport(), QPoint(0, 0)), chip->size())));
    }
}

class CartListTest : public TillViewTest
{
protected:
    CartList *makeList(CartCubit &on)
    {
        QWidget *root = show();
        auto *box = new QVBoxLayout(root);
        auto *list = new CartList(on, root);
        box->addWidget(list);
        list->onEdit = [this](qsizetype index, const CartLine &, bool focusPrice) {
            edits << QStringLiteral("%1%2").arg(index).arg(focusPrice ? " price" : "");
        };
        QApplication::processEvents();
        return list;
    }

    template<typename T>
    T *part(CartList *list, int row, const char *name)
    {
        return list->rows().at(row)->findChild<T *>(QString::fromLatin1(name));
    }

    QStringList edits;
};

TEST_F(CartListTest, EmptyCartShowsTheEmptyView)
{
    CartList *list = makeList(*cart);
    EXPECT_TRUE(list->emptyView()->isVisible());
    EXPECT_EQ(list->emptyView()->title(), "The invoice is empty");
}

TEST_F(CartListTest, MinusOnTheLastPieceRemovesWithoutAToast)
{
    await(catalog->load());
    cart->add(product(10), 1);
    CartList *list = makeList(*cart);
    ASSERT_EQ(list->rows().size(), 1);
    // The squares must show on the white sale column and on the grey page alike.
    for (QToolButton *button : {part<QtyStepper>(list, 0, "stepper")->minus(), part<QtyStepper>(list, 0, "stepper")->plus()}) {
        const QColor fill = button->grab().toImage().pixelColor(3, button->height() / 2);
        for (const QColor &ground : {AppColors::white, AppColors::page}) {
            const int apart = std::max({std::abs(fill.red() - ground.red()), std::abs(fill.green() - ground.green()),
                                        std::abs(fill.blue() - ground.blue())});
            EXPECT_GE(apart, 10) << fill.name().toStdString() << " on " << ground.name().toStdString();
        }
    }
    // Below its rows the list lets the white of the column that holds it show through.
    window->setObjectName(QStringLiteral("column"));
    window->setAttribute(Qt::WA_StyledBackground);
    window->setStyleSheet(QStringLiteral("#column { background: white; }"));
    const QPoint below = list->mapTo(window.get(), QPoint(list->width() / 2, list->height() - 4));
    EXPECT_EQ(window->grab().toImage().pixelColor(below).name(), AppColors::white.name());

    part<QtyStepper>(list, 0, "stepper")->minus()->click();
    TestUi::settle();
    EXPECT_TRUE(cart->state().lines().isEmpty());
    EXPECT_TRUE(Toaster::shown().isEmpty());
}

TEST_F(CartListTest, DeleteOffersUndoThatDropsLaterAdditions)
{
    await(catalog->load());
    cart->add(product(10), 1);
    cart->add(product(11), 2);
    CartList *list = makeList(*cart);
    part<QToolButton>(list, 1, "delete")->click();
    TestUi::settle();
    ASSERT_EQ(cart->state().lines().size(), 1);
    ASSERT_FALSE(Toaster::shown().isEmpty());
    ToastCard *toast = Toaster::shown().first();
    EXPECT_EQ(toast->message(), "Removed \"Apple 1234 Juice\"");
    cart->add(product(13), 1);

    QAbstractButton *undo = nullptr;
    for (QAbstractButton *button : toast->findChildren<QAbstractButton *>())
        if (button->text() == "Undo")
            undo = button;
    ASSERT_TRUE(undo);
    undo->click();
    TestUi::settle();
    QList<qint64> ids;
    for (const CartLine &line : cart->state().lines())
        ids << line.product().id();
    EXPECT_EQ(ids, (QList<qint64>{11, 10})) << "back at its place, the bread added since is gone";
    EXPECT_EQ(list->rows().size(), 2);
}

TEST_F(CartListTest, UndoAfterASaleBringsNothingBack)
{
    await(catalog->load());
    cart->add(product(10), 1);
    cart->add(product(11), 1);
    CartList *list = makeList(*cart);
    list->removeWithUndo(0);
    cart->completed(json::object{{"id", 77}});
    ToastCard *toast = Toaster::shown().first();
    for (QAbstractButton *button : toast->findChildren<QAbstractButton *>())
        if (button->text() == "Undo")
            button->click();
    TestUi::settle();
    EXPECT_TRUE(cart->state().lines().isEmpty()) << "the sold line must not come back to be sold twice";
    EXPECT_EQ(cart->state().lastInvoice()->at("id").as_int64(), 77);
}

TEST_F(CartListTest, WarningsOfALine)
{
    await(catalog->load());
    const Product phone(json::object{{"id", 30}, {"name", "Phone"}, {"track_serials", true}, {"sell_price", 100},
                                     {"stock", json::object{{"1", 3.4}}}});
    for (const bool purchase : {false, true}) {
        SCOPED_TRACE(purchase ? "purchase" : "sale");
        auto on = makeCart(purchase);
        // Lines made as they were, past the stock-room check, as a resumed cart brings them.
        on->restore(CartState(CartState::Fields{.lines = {CartLine(phone, {.quantity = 5, .unitPrice = 100}),
                                                        CartLine(phone, {.quantity = 2.6, .unitPrice = 100,
                                                                         .discount = 0.5})}}));
        CartList *list = makeList(*on);
        ASSERT_EQ(list->rows().size(), 2);
        auto *pill = part<StockPillView>(list, 0, "pill");
        if (purchase) {
            EXPECT_FALSE(pill) << "no pill on a purchase";
        } else {
            ASSERT_TRUE(pill);
            EXPECT_EQ(pill->pill().text, "3.4");
            EXPECT_EQ(pill->pill().foreground, kAmber);
        }
        EXPECT_FALSE(part<QLabel>(list, 0, "discount"));
        ASSERT_TRUE(part<QLabel>(list, 1, "discount"));
        EXPECT_EQ(part<QLabel>(list, 1, "discount")->text(), "Discount -0.5");
        ASSERT_TRUE(part<QLabel>(list, 1, "serials"));
        EXPECT_EQ(part<QLabel>(list, 1, "serials")->text(), "Type or scan 3 serials");
        window.reset();
        TestUi::settle();
    }
}

// Rows are kept across changes, so each must go on acting on its own line as lines come and go
// above it.
TEST_F(CartListTest, RowsKeepTheirOwnLinesAsTheCartChanges)
{
    await(catalog->load());
    for (const qint64 id : {10, 11, 12, 13})
        cart->add(product(id), 1);
    CartList *list = makeList(*cart);
    const auto names = [&] {
        QStringList out;
        for (int row = 0; row < list->rows().size(); ++row)
            out << part<QLabel>(list, row, "name")->text();
        return out;
    };
    const auto quantities = [&] {
        QList<double> out;
        for (const CartLine &line : cart->state().lines())
            out << line.quantity();
        return out;
    };
    ASSERT_EQ(names(), (QStringList{"Bread", "Cheddar", "Black Tea 123", "Apple 1234 Juice"}));

    const QList<QWidget *> before = list->rows();
    part<QToolButton>(list, 1, "delete")->click();
    TestUi::settle();
    EXPECT_EQ(names(), (QStringList{"Bread", "Black Tea 123", "Apple 1234 Juice"}));
    EXPECT_EQ(list->rows(), (QList<QWidget *>{before[0], before[2], before[3]})) << "the others stay as they were";
    part<QtyStepper>(list, 2, "stepper")->plus()->click();
    EXPECT_EQ(quantities(), (QList<double>{1, 1, 2}));
    EXPECT_TRUE(part<QLabel>(list, 2, "price")->text().endsWith(QStringLiteral("× 2")));
    EXPECT_EQ(part<QtyStepper>(list, 2, "stepper")->figure()->text(), "2");
    QTest::mouseClick(part<QLabel>(list, 1, "price"), Qt::LeftButton);
    EXPECT_EQ(edits, (QStringList{"1 price"}));

    cart->add(product(12), 1);
    EXPECT_EQ(names(), (QStringList{"Cheddar", "Bread", "Black Tea 123", "Apple 1234 Juice"}));
    part<QtyStepper>(list, 3, "stepper")->plus()->click();
    EXPECT_EQ(quantities(), (QList<double>{1, 1, 1, 3}));
    // A resumed cart may ask for more tea than its stock of 3: that row takes the warning, and
    // only that row, and loses it again with the quantity.
    const auto teaAt = [&](double quantity) {
        QList<CartLine> lines = cart->state().lines();
        lines[2] = lines[2].withValues({.quantity = quantity});
        ASSERT_TRUE(cart->undoTo(CartState(CartState::Fields{.lines = lines})));
        TestUi::settle();
    };
    teaAt(5);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(bool(part<StockPillView>(list, row, "pill")), row == 2) << row;
    teaAt(2);
    EXPECT_FALSE(part<StockPillView>(list, 2, "pill"));
    EXPECT_EQ(part<QtyStepper>(list, 2, "stepper")->figure()->text(), "2");
    EXPECT_EQ(names(), (QStringList{"Cheddar", "Bread", "Black Tea 123", "Apple 1234 Juice"}));

    cart->clear();
    TestUi::settle();
    EXPECT_TRUE(list->rows().isEmpty());
    EXPECT_TRUE(list->emptyView()->isVisible());
    cart->add(product(13), 1);
    TestUi::settle();
    EXPECT_EQ(names(), (QStringList{"Bread"}));
    EXPECT_TRUE(list->rows().first()->isVisible());
}

// The rows stand one under the other in the cart's order, parted by a 1-px line, 4 px from the
// list's ends. A scan puts its line on top without moving any row already there (a long cart
// costs nothing more per scan), and a removed line's gap closes.
TEST_F(CartListTest, RowsStackInOrderAndANewLineMovesNoOtherRow)
{
    await(catalog->load());
    const auto plain = [](qint64 id) {
        return Product(json::object{{"id", id}, {"name", "Item " + std::to_string(id)}, {"sell_price", 2},
                                    {"track_stock", false}});
    };
    for (qint64 id = 100; id < 130; ++id)
        cart->add(plain(id), 1);
    // A taller row: the tea asks for more than its stock of 3 and shows its pill.
    cart->add(product(11), 1);
    QList<CartLine> lines = cart->state().lines();
    lines[0] = lines[0].withValues({.quantity = 5});
    ASSERT_TRUE(cart->undoTo(CartState(CartState::Fields{.lines = lines})));
    CartList *list = makeList(*cart);
    QScrollArea *area = nullptr;
    for (QScrollArea *each : list->findChildren<QScrollArea *>())
        if (each->viewport()->isAncestorOf(list->rows().first()))
            area = each;
    ASSERT_TRUE(area);
    QWidget *viewport = area->viewport();
    const auto expectStacked = [&] {
        const QList<QWidget *> rows = list->rows();
        ASSERT_EQ(rows.size(), cart->state().lines().size());
        int top = 4 - area->verticalScrollBar()->value();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const QRect at(rows[i]->mapTo(viewport, QPoint(0, 0)), rows[i]->size());
            EXPECT_EQ(at, QRect(0, top, viewport->width(), rows[i]->sizeHint().height()));
            top = at.bottom() + 2;
        }
        EXPECT_EQ(area->widget()->height(), top - 1 + 4 + area->verticalScrollBar()->value()) << "4 px under the last";
    };
    expectStacked();
    ASSERT_TRUE(part<StockPillView>(list, 0, "pill"));
    EXPECT_GT(list->rows()[0]->height(), list->rows()[1]->height());
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "31 lines scroll in 768 px";

    // Moves of the rows already shown, counted as the new line comes in.
    struct MoveCounter : QObject
    {
        int moves = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            moves += event->type() == QEvent::Move || event->type() == QEvent::Resize;
            return false;
        }
    } counter;
    const QList<QWidget *> before = list->rows();
    QList<int> screenTops;
    for (QWidget *row : before) {
        row->installEventFilter(&counter);
        screenTops << row->mapTo(viewport, QPoint(0, 0)).y();
    }
    cart->add(plain(200), 1);
    ASSERT_EQ(list->rows().size(), before.size() + 1);
    EXPECT_TRUE(list->rows().first()->isVisible());
    EXPECT_EQ(counter.moves, 0);
    const int pushed = list->rows().first()->height() + 1;
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i]->mapTo(viewport, QPoint(0, 0)).y(), screenTops[i] + pushed) << i;
    expectStacked();

    // Removed from the middle; the last line's quantity, then the list scrolled to its end.
    part<QToolButton>(list, 10, "delete")->click();
    TestUi::settle();
    expectStacked();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    expectStacked();
    EXPECT_EQ(list->rows().last()->mapTo(viewport, QPoint(0, 0)).y() + list->rows().last()->height() + 4,
              viewport->height())
        << "the last row shows whole at the end";

    // A narrower window: every row takes the new width.
    window->resize(700, 768);
    TestUi::settle();
    expectStacked();
}

TEST_F(CartListTest, TapsOpenTheEditor)
{
    await(catalog->load());
    cart->add(product(10), 1);
    CartList *list = makeList(*cart);
    QLabel *price = part<QLabel>(list, 0, "price");
    ASSERT_TRUE(price);
    QTest::mouseClick(price, Qt::LeftButton);
    QTest::mouseClick(part<QLabel>(list, 0, "name"), Qt::LeftButton);
    QTest::mouseClick(part<QtyStepper>(list, 0, "stepper")->figure(), Qt::LeftButton);
    EXPECT_EQ(edits, (QStringList{"0 price", "0", "0"}));
}

} // namespace
