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
#include "features/pos/texts.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/category_bar.h"
#include "features/pos/ui/category_grid.h"
#include "features/pos/ui/grid_cursor.h"
#include "features/pos/ui/product_list_view.h"
#include "features/pos/ui/stock_pill.h"
#include "features/products/ui/product_thumb.h"
#include "till_fixture.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <utility>

using TestSupport::await;

namespace {

// The text colour expected of a pill for stock that is out or low, and of the pill on a cart line
// that asks for more than there is. The alpha byte comes first.
const QColor kAmber = AppColors::argb(0xFFD97706);
const QColor kRed = AppColors::argb(0xFFDC2626);

// Checks the level and the pill built from the same two figures, so that the text, colour and
// alert cannot drift away from the level.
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
    // The small figures stand on either side of half a thousandth, as quantities show three
    // decimals: 0.0004 counts as 0 and is out, while 0.0005 shows as 0.001 and is in stock. The
    // threshold itself still counts as low, so 5 of 5 is low and 5.001 is not. The mark before a
    // minus keeps the sign to the left of its digits in right-to-left text.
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
        // Only stock below zero raises the alert; stock that is out or low changes colour without
        // it.
        EXPECT_EQ(pill.alert, c.level == StockLevel::negative);
    }
    EXPECT_EQ(stockPill(english, 0, 0).tooltip, "Out of stock");
    // Four is low against a threshold of five, yet the tooltip just states the amount.
    EXPECT_EQ(stockPill(english, 4, 5).tooltip, "Available 4");
    EXPECT_EQ(stockPill(english, -2, 0).tooltip, "Stock is below zero (\u200E-2) — check the count");
}

// Adds nothing to its base; it gives the tests of the catalogue's list and grid a suite of their
// own.
class ProductListTest : public TillViewTest
{
};

// Works on figures alone, with no widget shown. The braces hold the cart's quantities by product
// id, whether it is a purchase, and the warehouse.
TEST_F(ProductListTest, StockLeftFollowsTheCartOnASaleAndOnAPurchase)
{
    await(catalog->load());
    const Product tea = product(11); // 3 in warehouse 1
    // A sale takes the cart's pieces off the stock: 3 - 3 = 0, and the row is gone.
    const ProductListView::Stock sale = ProductListView::stockOf(tea, {{{11, 3}}, false, 1});
    EXPECT_EQ(sale.figure, 0);
    EXPECT_TRUE(sale.gone);
    // A purchase adds them instead: 3 + 3 = 6, so a product being bought is not gone.
    const ProductListView::Stock purchase = ProductListView::stockOf(tea, {{{11, 3}}, true, 1});
    EXPECT_EQ(purchase.figure, 6);
    EXPECT_FALSE(purchase.gone);
    EXPECT_FALSE(ProductListView::stockOf(product(13), {{{13, 99}}, false, 1}).gone) << "bread keeps no stock";
    EXPECT_EQ(ProductListView::stockOf(tea, {{}, false, std::nullopt}).figure, 3) << "no warehouse: all of them";

    // A product with variants sums what they have left. Warehouse 1 holds 2 of one and 1 of the
    // other, and two of the first are in the cart, so 0 + 1 = 1 is left.
    const Product group(json::object{
        {"id", 50}, {"name", "Tee"},
        {"variants", json::array{json::object{{"id", 51}, {"stock", json::object{{"1", 2}}}},
                                 json::object{{"id", 52}, {"stock", json::object{{"1", 1}}}}}}});
    const ProductListView::Stock some = ProductListView::stockOf(group, {{{51, 2}}, false, 1});
    EXPECT_EQ(some.figure, 1);
    EXPECT_FALSE(some.gone) << "one variant still sells";
    // With both variants used up, 2 - 2 and 1 - 1, nothing is left to pick and the group itself is
    // gone.
    EXPECT_TRUE(ProductListView::stockOf(group, {{{51, 2}, {52, 1}}, false, 1}).gone);
}

// The cart already holds all three teas, so the first row is gone while the second can still be
// picked.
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
    // The list reports a single column to the cursor it shares, where the grid reports as many as
    // its width allows.
    EXPECT_EQ(cursor.columns, 1);

    // Row rectangles are in the viewport's coordinates, so the click goes to the viewport and not
    // to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    EXPECT_TRUE(picked.isEmpty());
    // Asserted before the first toast is read, since taking the first of an empty list is not
    // allowed.
    ASSERT_FALSE(Toaster::shown().isEmpty());
    EXPECT_EQ(Toaster::shown().first()->message(), "Out of stock: Black Tea 123");
    EXPECT_EQ(Toaster::shown().first()->kind(), ToastKind::error);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(1).center());
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].id(), 10);
    // Two rows end at twice the row height, so a point 5 px further down belongs to none and gives
    // -1, not the nearest row.
    EXPECT_EQ(list->rowAt(QPoint(10, ProductListView::kRowHeight * 2 + 5)), -1) << "below the last row";
}

// Counts the fetches asked for while drawing. With 2000 products, a list that fetched for each row
// it holds would go far past the limits below.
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
    // A repaint draws at once, without waiting for the event loop, so the count can be read on the
    // next line.
    list->viewport()->repaint();
    // The extra one allows for a row cut off at the bottom. Were a row 60 px high, 400 / 60 + 1
    // would give 7: six whole rows and one cut.
    const int rowsInView = 400 / ProductListView::kRowHeight + 1;
    EXPECT_GT(thumbs.fetches(), 0);
    EXPECT_LE(thumbs.fetches(), rowsInView);
    list->viewport()->repaint();
    EXPECT_LE(thumbs.fetches(), rowsInView) << "a picture on its way is not asked for again";
    // Jumps a thousand rows down. Only the second screenful may be added to the count, so the rows
    // skipped on the way must not have been asked for.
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
    // The widths sit at the points where the count could change. The expected figures fit one
    // column per 150 px, held between two and five: 299 still gets two, 449 stays at two, 450
    // reaches three, and 900 stops at five although six would fit.
    for (const auto &[width, columns] : {std::pair{299, 2}, {449, 2}, {450, 3}, {900, 5}}) {
        grid->resize(width, 400);
        grid->show();
        QApplication::processEvents();
        EXPECT_EQ(grid->columns(), columns) << width;
        // The cursor must learn the count too, or moving up and down would step by the wrong
        // number of tiles.
        EXPECT_EQ(cursor.columns, columns) << width;
    }
    QList<CatalogKey> opened;
    grid->onOpen = [&opened](const CatalogKey &key) { opened << key; };
    // The tile's rectangle is taken after the loop, so it is the one laid out at the last width,
    // 900 px.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(1).center());
    EXPECT_EQ(opened, QList<CatalogKey>{CatalogKey(qint64(3))}) << "the categories by name: Bakery first";
}

// Counts the paint events a widget gets.
class PaintCounter final : public QObject
{
public:
    // Installs itself on the widget, and Qt drops the filter when the counter is destroyed, so a
    // counter on the stack may go before the widget it watches.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint and 0 for other events.
        paints += event->type() == QEvent::Paint;
        // Letting the event through keeps the widget drawing as usual; the counter only looks on.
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
    // A scroll area draws its content on its viewport, so the paints arrive there and not at the
    // view itself.
    PaintCounter gridPaints(grid->viewport());
    PaintCounter listPaints(list->viewport());
    // Handling events can queue further updates, hence several passes. Both counts are handed back
    // and set to zero, so the next call reports only what happened since.
    const auto settled = [&] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return std::pair{std::exchange(gridPaints.paints, 0), std::exchange(listPaints.paints, 0)};
    };
    // Showing the views causes paints of its own. These are drained until a whole round brings
    // none, or they would be counted against the first case.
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
    // The cases run in this order on the same two views, each starting from what the last one
    // left. The product out of view leaves tea's figure at 3, and the tea line then takes it to 2,
    // which is what redraws the list.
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
        // Only whether a view was drawn counts, as the number of paint events may differ between
        // platforms.
        EXPECT_EQ(gridDrawn > 0, c.gridDrawn);
        EXPECT_EQ(listDrawn > 0, c.listDrawn);
    }
}

// Lets a subclass add one favourite to the products its base supplies, so the bar can be tested
// with and without one.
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
    // Read when the products are asked for, so it has to be set before they are loaded.
    bool favourite = false;
};

class CategoryBarWithFavouriteTest : public CategoryBarTest
{
protected:
    // GoogleTest runs the constructor before the fixture's set-up, so the flag already stands when
    // that begins.
    CategoryBarWithFavouriteTest() { favourite = true; }
};

TEST_F(CategoryBarTest, FavouritesChipOnlyWithFavourites)
{
    await(catalog->load());
    show();
    // Lives on the stack although the window is its parent. It is destroyed first, at the end of
    // the test, and takes itself off the window, so it is not deleted twice.
    CategoryBar bar(window.get());
    bar.setChips(catalog->state().tiles(), PosCatalogState::kAll);
    QStringList labels;
    for (ChoiceChip *chip : bar.chips())
        labels << chip->text();
    // The categories come by name after the chip for all products, whose 4 is the sum 1 + 1 + 2 +
    // 0. A category without products keeps its chip and shows 0.
    EXPECT_EQ(labels, (QStringList{"All  4", "Bakery  1", "Cheese  1", "Drinks  2", "Empty  0"}));
}

TEST_F(CategoryBarWithFavouriteTest, FavouritesChipCountsThem)
{
    await(catalog->load());
    show();
    CategoryBar bar(window.get());
    bar.setChips(catalog->state().tiles(), PosCatalogState::kAll);
    ASSERT_GE(bar.chips().size(), 2);
    // The favourites stand second, right after the chip for all products.
    EXPECT_EQ(bar.chips()[1]->text(), "Favorites  1");
}

// Runs in both reading directions, because the scroll range and the order of the chips are
// mirrored in Arabic while the chosen chip must still end up in the middle.
TEST_F(CategoryBarTest, TheChosenChipIsCentredAndTheWheelScrollsSideways)
{
    await(catalog->load());
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        show(arabic ? TestUi::egyptian() : TestUi::english());
        auto *bar = new CategoryBar(window.get());
        // Narrower than the chips need together, so there is something to scroll.
        bar->resize(220, CategoryBar::kHeight);
        bar->show();
        bar->setChips(catalog->state().tiles(), CatalogKey(qint64(1)));
        QApplication::processEvents();
        // Moves just past the length of the reveal, so the position is read after the glide has
        // ended.
        motion.advance(CategoryBar::kRevealMs + 20);
        ChoiceChip *chosen = bar->selectedChip();
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(chosen->isSelected());
        // The centre is mapped into the viewport, so the scrolling is already counted in. Two
        // pixels of slack cover rounding.
        const int centre = chosen->mapTo(bar->viewport(), chosen->rect().center()).x();
        EXPECT_NEAR(centre, bar->viewport()->width() / 2, 2) << "a chip beyond the edge comes to the middle";

        const int before = bar->horizontalScrollBar()->value();
        // Half a notch of an ordinary wheel, given as an angle with no pixel distance and turned
        // vertically, which the bar has to take as a sideways move.
        QWheelEvent wheel(QPointF(10, 10), bar->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 60),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar->viewport(), &wheel);
        // The value drops by the angle and stops at the start: from 100 it goes to 40, from 40 to
        // 0. It is read straight after the event, with the motion clock standing still, so an
        // animated scroll would fail here.
        EXPECT_EQ(bar->horizontalScrollBar()->value(), std::max(0, before - 60)) << "a jump, no glide";
        // Takes the bar with it, so the next language starts with a new window.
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
    // Goes from narrow to wide and back to narrow, so the scroll bar has to leave and also come
    // back.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        // Only the width is set; the height passed is the current one, which the bar itself raises
        // or lowers to make room.
        bar->resize(c.width, bar->height());
        QApplication::processEvents();
        EXPECT_EQ(bar->horizontalScrollBar()->isVisible(), c.cut);
        // The room for the scroll bar is added to the height and not taken from the chips.
        EXPECT_EQ(bar->height(), CategoryBar::kHeight + (c.cut ? ScrollBars::kStripBarRoom : 0));
        // The chips keep their whole height above the bar.
        const ChoiceChip *chip = bar->chips().first();
        EXPECT_TRUE(bar->viewport()->rect().contains(QRect(chip->mapTo(bar->viewport(), QPoint(0, 0)), chip->size())));
    }
}

// Drives the cart list with real clicks on the parts of its rows and notes the requests to edit a
// line instead of opening an editor.
class CartListTest : public TillViewTest
{
protected:
    // Builds a list on the given cart in a new window, which owns the list, so resetting the
    // window deletes it. The cart has to be there for as long as the window is.
    CartList *makeList(CartCubit &on, const QLocale &locale = TestUi::english())
    {
        QWidget *root = show(locale);
        auto *box = new QVBoxLayout(root);
        auto *list = new CartList(on, root);
        box->addWidget(list);
        // A request is kept as text: the line's index, with the word price after it when the price
        // field is to take the focus, as in "1 price" or just "1".
        list->onEdit = [this](qsizetype index, const CartLine &, bool focusPrice) {
            edits << QStringLiteral("%1%2").arg(index).arg(focusPrice ? " price" : "");
        };
        // Lets the layout run, since the parts' rectangles depend on the row's final size.
        QApplication::processEvents();
        return list;
    }

    // A click on a part of a row, where the row draws it.
    static void click(CartList *list, int row, CartRow::Part part)
    {
        CartRow *at = list->row(row);
        ASSERT_TRUE(at);
        // A part the row doesn't draw has an empty rectangle, and a click at its centre would land
        // on something else. A failure here ends only this helper, not the test that called it.
        ASSERT_FALSE(at->partRect(part).isEmpty());
        QTest::mouseClick(at, Qt::LeftButton, {}, at->partRect(part).center());
    }
    // The row has to exist, as its pointer is used unchecked.
    static QString text(CartList *list, int row, CartRow::Part part) { return list->row(row)->text(part); }

    // Requests in the order they came. A test that goes through several windows clears them
    // between rounds.
    QStringList edits;
};

TEST_F(CartListTest, EmptyCartShowsTheEmptyView)
{
    CartList *list = makeList(*cart);
    EXPECT_TRUE(list->emptyView()->isVisible());
    EXPECT_EQ(list->emptyView()->title(), "The invoice is empty");
}

// Taking away the last piece is an ordinary step of the quantity, so no undo is offered, unlike
// the delete square.
TEST_F(CartListTest, MinusOnTheLastPieceRemovesWithoutAToast)
{
    await(catalog->load());
    cart->add(product(10), 1);
    CartList *list = makeList(*cart);
    ASSERT_EQ(list->rows().size(), 1);
    // The squares must show on the white sale column and on the grey page alike.
    for (const CartRow::Part square : {CartRow::Part::minus, CartRow::Part::plus}) {
        const QRect at = list->row(0)->partRect(square);
        // Sampled 3 px in from the left at half the height, which gives the square's fill and
        // misses the sign in its middle.
        const QColor fill = list->row(0)->grab(at).toImage().pixelColor(3, at.height() / 2);
        for (const QColor &ground : {AppColors::white, AppColors::page}) {
            // The widest gap among the three colour channels. A fill of 226, 232, 240 on white
            // gives 29, 23 and 15, so 29.
            const int apart = std::max({std::abs(fill.red() - ground.red()), std::abs(fill.green() - ground.green()),
                                        std::abs(fill.blue() - ground.blue())});
            EXPECT_GE(apart, 10) << fill.name().toStdString() << " on " << ground.name().toStdString();
        }
    }
    // Below its rows the list lets the white of the column that holds it show through.
    window->setObjectName(QStringLiteral("column"));
    // Makes the window draw the background its style sheet sets.
    window->setAttribute(Qt::WA_StyledBackground);
    // The selector names the window alone. Were the list made white as well, the check below would
    // pass without anything showing through.
    window->setStyleSheet(QStringLiteral("#column { background: white; }"));
    // A point 4 px above the list's lower edge, well under its only row.
    const QPoint below = list->mapTo(window.get(), QPoint(list->width() / 2, list->height() - 4));
    EXPECT_EQ(window->grab().toImage().pixelColor(below).name(), AppColors::white.name());

    click(list, 0, CartRow::Part::minus);
    TestUi::settle();
    EXPECT_TRUE(cart->state().lines().isEmpty());
    EXPECT_TRUE(Toaster::shown().isEmpty());
}

// Undo puts back the cart as it stood before the removal, so whatever was added after it is lost.
TEST_F(CartListTest, DeleteOffersUndoThatDropsLaterAdditions)
{
    await(catalog->load());
    cart->add(product(10), 1);
    cart->add(product(11), 2);
    CartList *list = makeList(*cart);
    // New lines go on top, so row 0 is the tea and row 1 the juice that was added first.
    click(list, 1, CartRow::Part::remove);
    TestUi::settle();
    ASSERT_EQ(cart->state().lines().size(), 1);
    ASSERT_FALSE(Toaster::shown().isEmpty());
    ToastCard *toast = Toaster::shown().first();
    EXPECT_EQ(toast->message(), "Removed \"Apple 1234 Juice\"");
    // Added after the removal, so that the undo has something to drop.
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

// A finished sale makes the earlier state stale, and the undo button of a toast still on show must
// no longer restore it.
TEST_F(CartListTest, UndoAfterASaleBringsNothingBack)
{
    await(catalog->load());
    cart->add(product(10), 1);
    cart->add(product(11), 1);
    CartList *list = makeList(*cart);
    list->removeWithUndo(0);
    // Ends the sale between the removal and the undo, emptying the cart and keeping the invoice.
    cart->completed(json::object{{"id", 77}});
    ToastCard *toast = Toaster::shown().first();
    for (QAbstractButton *button : toast->findChildren<QAbstractButton *>())
        if (button->text() == "Undo")
            button->click();
    TestUi::settle();
    EXPECT_TRUE(cart->state().lines().isEmpty()) << "the sold line must not come back to be sold twice";
    // The refused undo must also leave the last invoice alone, or the receipt of the sale just
    // made would be lost.
    EXPECT_EQ(cart->state().lastInvoice()->at("id").as_int64(), 77);
}

TEST_F(CartListTest, WarningsOfALine)
{
    await(catalog->load());
    // A stock of 3.4 lies between whole numbers so that the pill shows whether the fraction is
    // kept.
    const Product phone(json::object{{"id", 30}, {"name", "Phone"}, {"track_serials", true}, {"sell_price", 100},
                                     {"stock", json::object{{"1", 3.4}}}});
    // The same two lines on a sale and on a purchase: the stock warning belongs to the sale, while
    // the discount and the serials show on both.
    for (const bool purchase : {false, true}) {
        SCOPED_TRACE(purchase ? "purchase" : "sale");
        auto on = makeCart(purchase);
        // Lines made as they were, past the stock-room check, as a resumed cart brings them.
        on->restore(CartState(CartState::Fields{.lines = {CartLine(phone, {.quantity = 5, .unitPrice = 100}),
                                                        CartLine(phone, {.quantity = 2.6, .unitPrice = 100,
                                                                         .discount = 0.5})}}));
        CartList *list = makeList(*on);
        ASSERT_EQ(list->rows().size(), 2);
        // Null when the row has no pill, hence the assertion on a sale before the text is read.
        const Pill *pill = list->row(0)->pill();
        if (purchase) {
            EXPECT_FALSE(pill) << "no pill on a purchase";
            EXPECT_TRUE(list->row(0)->partRect(CartRow::Part::pill).isEmpty());
        } else {
            ASSERT_TRUE(pill);
            // The pill gives the stock there is, 3.4, and not the shortfall of 1.6.
            EXPECT_EQ(pill->text, "3.4");
            EXPECT_EQ(pill->foreground, kAmber);
            EXPECT_FALSE(list->row(0)->partRect(CartRow::Part::pill).isEmpty());
        }
        EXPECT_TRUE(list->row(0)->partRect(CartRow::Part::discount).isEmpty());
        EXPECT_EQ(text(list, 1, CartRow::Part::discount), "Discount -0.5");
        // A quantity of 2.6 asks for 3 serials, as a serial can't be given in part.
        EXPECT_EQ(text(list, 1, CartRow::Part::serials), "Type or scan 3 serials");
        // The warnings stand one under the other below the price.
        const CartRow *second = list->row(1);
        // Each bottom edge lies strictly above the next top edge, so the texts can't overlap.
        EXPECT_LT(second->partRect(CartRow::Part::price).bottom(), second->partRect(CartRow::Part::discount).top());
        EXPECT_LT(second->partRect(CartRow::Part::discount).bottom(), second->partRect(CartRow::Part::serials).top());
        // The window goes while the cart made for this round still exists, as the list in it was
        // built on that cart.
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
    // Names are read from the rows and quantities from the cart, so a row acting on another row's
    // line shows up as a mismatch between the two.
    const auto names = [&] {
        QStringList out;
        for (int row = 0; row < list->rows().size(); ++row)
            out << text(list, row, CartRow::Part::name);
        return out;
    };
    const auto quantities = [&] {
        QList<double> out;
        for (const CartLine &line : cart->state().lines())
            out << line.quantity();
        return out;
    };
    ASSERT_EQ(names(), (QStringList{"Bread", "Cheddar", "Black Tea 123", "Apple 1234 Juice"}));

    // The widgets themselves are remembered, to tell a kept row from a new one that looks the
    // same.
    const QList<QWidget *> before = list->rows();
    click(list, 1, CartRow::Part::remove);
    TestUi::settle();
    EXPECT_EQ(names(), (QStringList{"Bread", "Black Tea 123", "Apple 1234 Juice"}));
    EXPECT_EQ(list->rows(), (QList<QWidget *>{before[0], before[2], before[3]})) << "the others stay as they were";
    click(list, 2, CartRow::Part::plus);
    // The juice had moved up from row 3 to row 2. Its plus raises the third line, so the row
    // follows its line and not the index it was made with.
    EXPECT_EQ(quantities(), (QList<double>{1, 1, 2}));
    EXPECT_TRUE(text(list, 2, CartRow::Part::price).endsWith(QStringLiteral("× 2")));
    EXPECT_EQ(text(list, 2, CartRow::Part::figure), "2");
    click(list, 1, CartRow::Part::price);
    // The tea's request carries its present index, 1, and not the 2 it had before the removal.
    EXPECT_EQ(edits, (QStringList{"1 price"}));

    // Comes in on top and pushes the others down by one, the opposite shift from the removal. The
    // juice's plus must then still reach the juice, now at row 3 with 3 pieces.
    cart->add(product(12), 1);
    EXPECT_EQ(names(), (QStringList{"Cheddar", "Bread", "Black Tea 123", "Apple 1234 Juice"}));
    click(list, 3, CartRow::Part::plus);
    EXPECT_EQ(quantities(), (QList<double>{1, 1, 1, 3}));
    // A resumed cart may ask for more tea than its stock of 3: that row takes the warning, and
    // only that row, and loses it again with the quantity.
    const auto teaAt = [&](double quantity) {
        QList<CartLine> lines = cart->state().lines();
        // The tea is at index 2 throughout this part. The change goes straight into the cart's
        // state, past the limit a tap on plus may meet.
        lines[2] = lines[2].withValues({.quantity = quantity});
        ASSERT_TRUE(cart->undoTo(CartState(CartState::Fields{.lines = lines})));
        TestUi::settle();
    };
    // Five against a stock of 3 brings the pill; the 2 that follows lies within the stock and
    // takes it away.
    teaAt(5);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(bool(list->row(row)->pill()), row == 2) << row;
    teaAt(2);
    EXPECT_FALSE(list->row(2)->pill());
    EXPECT_EQ(text(list, 2, CartRow::Part::figure), "2");
    EXPECT_EQ(names(), (QStringList{"Cheddar", "Bread", "Black Tea 123", "Apple 1234 Juice"}));

    // Empties the list and fills it again, to see that the empty view comes up and that a row made
    // afterwards is really shown.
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
    // Without tracked stock a line can't get a pill, so these rows stay the plain, lower kind.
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
    // The list may hold more than one scroll area, so the one whose viewport contains the first
    // row is picked.
    QScrollArea *area = nullptr;
    for (QScrollArea *each : list->findChildren<QScrollArea *>())
        if (each->viewport()->isAncestorOf(list->rows().first()))
            area = each;
    ASSERT_TRUE(area);
    QWidget *viewport = area->viewport();
    // Works out where each row should be from the scroll position and the size hints, and compares
    // this with where it is. It reads the rows anew on each call, so it can be used after any
    // change.
    const auto expectStacked = [&] {
        const QList<QWidget *> rows = list->rows();
        ASSERT_EQ(rows.size(), cart->state().lines().size());
        // The first row starts 4 px down in the content, less what is scrolled away.
        int top = 4 - area->verticalScrollBar()->value();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const QRect at(rows[i]->mapTo(viewport, QPoint(0, 0)), rows[i]->size());
            EXPECT_EQ(at, QRect(0, top, viewport->width(), rows[i]->sizeHint().height()));
            // The bottom of a QRect is its last pixel, so adding 2 skips the parting line. A row
            // at 4 that is 50 high has its bottom at 53, the line is at 54 and the next row starts
            // at 55.
            top = at.bottom() + 2;
        }
        // Taking off 1 removes the parting line that has no row after it, and the scroll position
        // turns the viewport's measure back into the content's. One row of 50 gives 55 - 1 + 4 =
        // 58, which is 4 + 50 + 4.
        EXPECT_EQ(area->widget()->height(), top - 1 + 4 + area->verticalScrollBar()->value()) << "4 px under the last";
    };
    expectStacked();
    ASSERT_TRUE(list->row(0)->pill());
    EXPECT_GT(list->rows()[0]->height(), list->rows()[1]->height());
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "31 lines scroll in 768 px";

    // Moves of the rows already shown, counted as the new line comes in.
    struct MoveCounter : QObject
    {
        int moves = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // A resize counts too, since it costs a new layout of the row just as a move does.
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
    // The rows got neither event although the next check finds them lower on screen, so it is what
    // holds them that shifts.
    EXPECT_EQ(counter.moves, 0);
    // The new row's height and the 1-px line under it.
    const int pushed = list->rows().first()->height() + 1;
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i]->mapTo(viewport, QPoint(0, 0)).y(), screenTops[i] + pushed) << i;
    expectStacked();

    // Removed from the middle; the last line's quantity, then the list scrolled to its end.
    click(list, 10, CartRow::Part::remove);
    TestUi::settle();
    expectStacked();
    // The furthest position, where the last row and its 4 px margin have to end exactly at the
    // viewport's edge.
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

// A row is one widget that draws its parts and tells them apart by where the mouse is: a long
// cart costs a widget a line, not a dozen. Its parts keep their order, mirrored in Arabic, and
// each answers hover, tooltips and clicks as a control of its own would.
TEST_F(CartListTest, ARowIsOneWidgetWhosePartsAnswerTheMouse)
{
    await(catalog->load());
    // Long enough to be cut in the row, for the tooltip check. It is added last and so stands in
    // row 0, with the juice in row 1.
    const Product longName(json::object{{"id", 40},
                                        {"name", "Extra virgin olive oil from the first cold pressing of hand-picked olives, "
                                                 "in a tall dark glass bottle with a pouring spout, imported from the "
                                                 "hills above the coast, in the family's own press since the last century"},
                                        {"sell_price", 3},
                                        {"track_stock", false}});
    for (const QLocale &locale : {TestUi::english(), TestUi::egyptian()}) {
        SCOPED_TRACE(locale.name().toStdString());
        const bool rtl = locale.textDirection() == Qt::RightToLeft;
        // The cart and the noted requests outlive the window, so the second language has to clear
        // what the first one left.
        cart->clear();
        cart->add(product(10), 2);
        cart->add(longName, 1);
        edits.clear();
        CartList *list = makeList(*cart, locale);
        ASSERT_EQ(list->rows().size(), 2);
        CartRow *row = list->row(1);
        EXPECT_TRUE(row->findChildren<QWidget *>().isEmpty()) << "no widget inside a row";
        EXPECT_EQ(row->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);

        // Start to end: the name, minus, the quantity, plus, the total and the delete square.
        QList<int> starts;
        for (const CartRow::Part part : {CartRow::Part::name, CartRow::Part::minus, CartRow::Part::figure,
                                         CartRow::Part::plus, CartRow::Part::total, CartRow::Part::remove}) {
            const QRect at = row->partRect(part);
            ASSERT_FALSE(at.isEmpty());
            EXPECT_TRUE(row->rect().contains(at));
            // The distance from the edge where reading starts, which lets one ascending order
            // serve both directions. In a row 400 px wide, a part whose right edge is at 390
            // starts 10 px in when read from the right.
            starts << (rtl ? row->width() - at.right() : at.left());
        }
        EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end())) << starts.size();
        // Finding the part at a point must agree with where that part is drawn, as clicks and
        // hovering depend on it.
        EXPECT_EQ(row->partAt(row->partRect(CartRow::Part::plus).center()), CartRow::Part::plus);

        // Hovering a square lights it, and only it; the delete square takes a ground.
        const auto colourIn = [row](CartRow::Part part) {
            const QRect at = row->partRect(part);
            return row->grab(at).toImage().pixelColor(3, at.height() / 2).name();
        };
        // An empty colour for the delete square means it must not have the hover ground; what lies
        // behind it instead is left open.
        const struct
        {
            CartRow::Part hovered;
            QString minus;
            QString remove;
        } hovers[] = {
            {CartRow::Part::minus, AppColors::borderHover.name(), QString()},
            {CartRow::Part::name, AppColors::border.name(), QString()},
            {CartRow::Part::remove, AppColors::border.name(), AppColors::line.name()},
        };
        // The pointer goes from minus to the name to the delete square, so the second round also
        // checks that minus loses its light.
        for (const auto &h : hovers) {
            QTest::mouseMove(row, row->partRect(h.hovered).center());
            TestUi::settle();
            EXPECT_EQ(colourIn(CartRow::Part::minus), h.minus);
            if (!h.remove.isEmpty())
                EXPECT_EQ(colourIn(CartRow::Part::remove), h.remove);
            else
                EXPECT_NE(colourIn(CartRow::Part::remove), AppColors::line.name());
        }

        // Tooltips: the delete square says what it does; a cut name shows whole, a whole one
        // shows nothing more.
        const auto tipAt = [](CartRow *on, CartRow::Part part) {
            QToolTip::hideText();
            // Qt may take a moment to hide a tooltip, and one still visible would be read as the
            // answer of the next part.
            EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
            const QPoint at = on->partRect(part).center();
            QTest::mouseMove(on, at);
            // Sent directly, so the test needn't wait for the hover delay. The mouse is moved
            // there first so that the row knows which part it is over.
            QHelpEvent help(QEvent::ToolTip, at, on->mapToGlobal(at));
            QApplication::sendEvent(on, &help);
            const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
            QToolTip::hideText();
            return shown;
        };
        // The expected text comes from the list's own language, so the check holds in Arabic as
        // well.
        EXPECT_EQ(tipAt(row, CartRow::Part::remove), PosTexts(l10nOf(list)).cartDelete());
        EXPECT_EQ(tipAt(row, CartRow::Part::name), QString());
        EXPECT_EQ(tipAt(list->row(0), CartRow::Part::name), longName.name());

        // A press on a square let go elsewhere does nothing, as on a button.
        const QPoint minus = row->partRect(CartRow::Part::minus).center();
        // Pressed on minus and let go on the total: neither acts. The quantity stays 2, and the
        // single request noted at the end shows that no editor was asked for.
        QTest::mousePress(row, Qt::LeftButton, {}, minus);
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->partRect(CartRow::Part::total).center());
        EXPECT_EQ(cart->state().lines()[1].quantity(), 2);
        click(list, 1, CartRow::Part::minus);
        EXPECT_EQ(cart->state().lines()[1].quantity(), 1);
        click(list, 1, CartRow::Part::plus);
        click(list, 1, CartRow::Part::plus);
        EXPECT_EQ(cart->state().lines()[1].quantity(), 3);
        // From 2 down to 1 and twice up gives 3, in the cart and in the figure the row draws.
        EXPECT_EQ(text(list, 1, CartRow::Part::figure), "3");
        click(list, 1, CartRow::Part::figure);
        EXPECT_EQ(edits, (QStringList{"1"}));
        window.reset();
        TestUi::settle();
    }
}

TEST_F(CartListTest, TapsOpenTheEditor)
{
    await(catalog->load());
    cart->add(product(10), 1);
    CartList *list = makeList(*cart);
    click(list, 0, CartRow::Part::price);
    click(list, 0, CartRow::Part::name);
    click(list, 0, CartRow::Part::figure);
    click(list, 0, CartRow::Part::total);
    // Only a tap on the price asks for the price field; the name, the quantity and the total open
    // the same line without it.
    EXPECT_EQ(edits, (QStringList{"0 price", "0", "0", "0"}));
}

} // namespace
