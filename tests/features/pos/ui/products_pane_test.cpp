/*
 * Drives the till's products pane by keyboard and checks what it reports and shows. The pane works
 * on the real catalogue and cart holders of the till fixture, while its three callbacks only write
 * to a list of events, so a test can tell a pick, a code and a finish apart without a sale taking
 * place. Keys go to the pane's search field, and their effect depends on whether the field has
 * text, a category is open and the cart has lines. The last test checks the grid cursor's
 * arithmetic without any window.
 */
#include "features/pos/ui/products_pane.h"

#include "core/widgets/empty_state.h"
#include "core/widgets/lists/choice_chip.h"
#include "features/pos/ui/category_bar.h"
#include "features/pos/ui/category_grid.h"
#include "features/pos/ui/product_list_view.h"
#include "till_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using TestSupport::await;

namespace {

class ProductsPaneTest : public TillViewTest
{
protected:
    // Builds the pane in a new window and loads the catalogue before returning, so rows and tiles
    // are in place when the first key is pressed. The window owns the pane; the pointer kept here
    // is valid only as long as that window.
    ProductsPane *makePane(const QLocale &locale = TestUi::english())
    {
        QWidget *root = show(locale);
        auto *box = new QVBoxLayout(root);
        pane = new ProductsPane(*catalog, *cart, root);
        box->addWidget(pane);
        // A pick is recorded and not added to the cart, so the cart holds only what a test puts
        // there itself.
        pane->onPick = [this](const Product &p) { events << QStringLiteral("pick %1").arg(p.id()); };
        pane->onCode = [this](const QString &code) { events << QStringLiteral("code ") + code; };
        pane->onFinish = [this] { events << QStringLiteral("finish"); };
        pane->show();
        await(catalog->load());
        TestUi::settle();
        return pane;
    }

    void type(const QString &text) { TestUi::typeText(pane->field(), text); }
    void press(Qt::Key key) { QTest::keyClick(pane->field(), key); }

    ProductsPane *pane = nullptr;
    QStringList events;
};

// A number followed by one asterisk at the end sets the multiplier and empties the field. Spaces
// around it are ignored, zero is consumed but leaves the multiplier at 1, and other text stays in
// the field as a search.
TEST_F(ProductsPaneTest, ANumberAndAnAsteriskBecomeTheMultiplier)
{
    struct Case
    {
        const char *typed;
        QString fieldAfter;
        double multiplier;
        QString badge; // empty: hidden
    };
    const Case cases[] = {
        {"3*", "", 3, QStringLiteral("× 3")},
        {"2.5*", "", 2.5, QStringLiteral("× 2.5")},
        {"0*", "", 1, ""},
        {"*3", "*3", 1, ""},
        {"3**", "3**", 1, ""},
        {"a3*", "a3*", 1, ""},
        {" 4* ", "", 4, QStringLiteral("× 4")},
    };
    makePane();
    // Typed key by key.
    type("3*");
    EXPECT_TRUE(pane->field()->text().isEmpty());
    EXPECT_EQ(pane->multiplierBadge()->text(), QStringLiteral("× 3"));
    // Arriving whole, as a paste does.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The multiplier outlives the text, so it is put back to 1 or a rejected entry would still
        // show the one from the case before.
        cart->setMultiplier(1);
        pane->changed(QString());
        pane->field()->setText(QString::fromUtf8(c.typed));
        // setText does not emit textEdited, so the pane's handler is called here with the whole
        // text, where typing would bring it one character at a time.
        pane->changed(pane->field()->text());
        EXPECT_EQ(pane->field()->text(), c.fieldAfter);
        EXPECT_EQ(cart->state().multiplier(), c.multiplier);
        EXPECT_EQ(pane->multiplierBadge()->isVisible(), !c.badge.isEmpty());
        if (!c.badge.isEmpty()) {
            EXPECT_EQ(pane->multiplierBadge()->text(), c.badge);
        }
    }
}

TEST_F(ProductsPaneTest, EnterOnTypedTextPicksOrLooksUpACode)
{
    makePane();
    struct Case
    {
        const char *typed;
        bool moveDown;
        const char *expected;
    };
    // Both "Apple 1234 Juice" (10) and "Black Tea 123" (11) match 123, in that order, so Enter
    // picks 10 and Down then Enter picks 11.
    const Case cases[] = {
        {"1234", false, "code 1234"},         // four digits: a code, though a name holds them
        {"123", false, "pick 10"},            // three digits: the match under the cursor
        {"123", true, "pick 11"},
        {"999", false, "code 999"},           // nothing listed: a code
        {"AJ-77", false, "code AJ-77"},       // letters and digits, nothing listed
        {"tea", false, "pick 11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        events.clear();
        type(QString::fromUtf8(c.typed));
        if (c.moveDown)
            press(Qt::Key_Down);
        press(Qt::Key_Return);
        EXPECT_EQ(events, QStringList{QString::fromUtf8(c.expected)});
        EXPECT_TRUE(pane->field()->text().isEmpty()) << "Enter clears the field";
        // The cursor starts afresh after each Enter, so a Down pressed for one search does not
        // carry over into the next.
        EXPECT_EQ(pane->cursor().index, 0);
        EXPECT_FALSE(pane->keyboardNav());
    }
}

TEST_F(ProductsPaneTest, EnterOnAnEmptyField)
{
    makePane();
    // An empty cart while browsing: the tile under the cursor, "All" at first.
    press(Qt::Key_Return);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(catalog->state().category(), CatalogKey(PosCatalogState::kAll));
    EXPECT_EQ(pane->shownView(), pane->list());

    // A category open and lines on the cart: finish, unless the arrows moved the cursor.
    cart->add(product(13), 1);
    press(Qt::Key_Return);
    EXPECT_EQ(events, QStringList{"finish"});
    events.clear();
    // Moving the cursor is what turns the next Enter from finishing the sale into picking a row.
    // By name the rows run Apple, Black Tea, Bread, Cheddar, so one step down is product 11.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(events, QStringList{"pick 11"}) << "the second row of the list";

    // Back on the tiles with lines on the cart.
    press(Qt::Key_Escape);
    ASSERT_TRUE(catalog->state().browsing());
    events.clear();
    press(Qt::Key_Return);
    EXPECT_EQ(events, QStringList{"finish"});
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    EXPECT_EQ(catalog->state().category(), CatalogKey(qint64(3))) << "the tile after All: Bakery, by name";
}

// With text in the field Escape clears it and stays in the category; on an empty field Escape and
// Backspace both go back to the tiles.
TEST_F(ProductsPaneTest, EscapeAndBackspaceStepBack)
{
    makePane();
    pane->open(qint64(2));
    type("ch");
    press(Qt::Key_Escape);
    EXPECT_TRUE(pane->field()->text().isEmpty());
    EXPECT_EQ(catalog->state().category(), CatalogKey(qint64(2))) << "the first Escape only clears";
    press(Qt::Key_Escape);
    EXPECT_TRUE(catalog->state().browsing());
    pane->open(qint64(2));
    press(Qt::Key_Backspace);
    EXPECT_TRUE(catalog->state().browsing());
    EXPECT_EQ(pane->shownView(), pane->grid());
    EXPECT_FALSE(pane->barRow()->isVisible());
}

TEST_F(ProductsPaneTest, PlusAndMinusNudgeTheLastAddedLine)
{
    makePane();
    cart->add(product(12), 1);
    cart->add(product(13), 2);
    cart->add(product(12), 0.5); // weighed: merged into its line, and now the last added
    press(Qt::Key_Plus);
    const auto quantityOf = [this](qint64 id) {
        for (const CartLine &line : cart->state().lines())
            if (line.product().id() == id)
                return line.quantity();
        return -1.0;
    };
    // The line stands at 1 + 0.5 = 1.5 and a weighed product moves by 0.25, so plus gives 1.75 and
    // the two minuses below give 1.25. Product 13, added earlier, keeps its 2.
    EXPECT_DOUBLE_EQ(quantityOf(12), 1.75);
    press(Qt::Key_Minus);
    press(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(quantityOf(12), 1.25);
    EXPECT_EQ(quantityOf(13), 2);
    type("a");
    press(Qt::Key_Minus);
    EXPECT_EQ(pane->field()->text(), "a-") << "typed while the field has text";
}

// Left and Right follow the reading direction: in Arabic Left moves on to the next tile and Right
// goes back. Neither end wraps, so English Left at the first tile stays at 0, as does the second
// Right in Arabic.
TEST_F(ProductsPaneTest, ArrowsFollowTheLanguageAndStopAtTheEnds)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        makePane(arabic ? TestUi::egyptian() : TestUi::english());
        ASSERT_EQ(pane->count(), 5) << "All and four categories";
        const int columns = pane->cursor().columns;
        press(Qt::Key_Left);
        EXPECT_EQ(pane->cursor().index, arabic ? 1 : 0);
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        EXPECT_EQ(pane->cursor().index, arabic ? 0 : 2);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        EXPECT_EQ(pane->cursor().index, 4) << "no tile below: the last tile";
        EXPECT_GE(columns, 2);
        // Destroys this language's pane along with its window, while the catalogue and cart it
        // refers to are still alive; the next pass builds a new one.
        window.reset();
        TestUi::settle();
    }
}

TEST_F(ProductsPaneTest, ACompletedSaleLeavesAnEmptyFocusedField)
{
    makePane();
    type("tea");
    cart->add(product(11), 1);
    // Focus is taken away on purpose, so that finding it in the field afterwards shows that the
    // completed sale put it back.
    pane->field()->clearFocus();
    cart->completed(json::object{{"id", 1}});
    EXPECT_TRUE(pane->field()->text().isEmpty());
    EXPECT_TRUE(pane->field()->hasFocus());
    EXPECT_TRUE(catalog->state().browsing());
}

TEST_F(ProductsPaneTest, NothingListedShowsTheEmptyViewUnderTheBar)
{
    makePane();
    // Category 4 has no products in the fixture, which makes the list empty without any search
    // text.
    pane->open(qint64(4));
    EXPECT_EQ(pane->shownView(), pane->emptyView());
    EXPECT_EQ(pane->emptyView()->title(), "No products match");
    EXPECT_TRUE(pane->barRow()->isVisible());
    pane->open(std::nullopt);
    type("b");
    EXPECT_TRUE(pane->barRow()->isVisible()) << "typing while browsing shows the bar";
    ASSERT_TRUE(pane->bar()->selectedChip());
    EXPECT_TRUE(pane->bar()->selectedChip()->text().startsWith("All"));
}

TEST(GridCursor, ColumnsAndSteps)
{
    // Three columns begin at exactly 450. There are never fewer than two or more than five here:
    // 299 still gives two, and 2000 gives the same five as 900.
    for (const auto &[width, columns] : {std::pair{299, 2}, {449, 2}, {450, 3}, {900, 5}, {2000, 5}})
        EXPECT_EQ(GridCursor::columnsFor(width), columns) << width;
    GridCursor cursor{.index = 0, .columns = 3};
    EXPECT_EQ(cursor.step(Qt::Key_Down, false, false), 3);
    EXPECT_EQ(cursor.step(Qt::Key_Left, false, false), std::nullopt) << "text in the field: the caret moves";
    // The second argument says the field is empty and the third that the layout runs right to
    // left, so Left means one tile forward.
    EXPECT_EQ(cursor.step(Qt::Key_Left, true, true), 1);
    // Seven steps from tile 0 among five tiles stop at index 4. With three columns that is row 1,
    // and 1 × 104 gives the offset returned.
    EXPECT_EQ(cursor.move(7, 5, 104), 104) << "the last tile, second row";
    EXPECT_EQ(cursor.index, 4);
}

} // namespace
