#include "features/pos/ui/line_editor.h"

#include "core/widgets/app_field.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "features/pos/data/cart_cubit.h"
#include "support/fake_clock.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Price 100 with a 10 percent cap allows a discount of 10 on one shirt and 20 on two, so 15 is
// refused for the first and accepted for the second.
const Product kShirt(json::object{{"id", 1}, {"name", "Shirt"}, {"sell_price", 100}, {"cost_price", 60},
                                  {"max_discount_percent", 10}});
const Product kPhone(json::object{{"id", 2}, {"name", "Phone"}, {"sell_price", 500}, {"track_serials", true},
                                  {"track_expiry", true}});

class LineEditorTest : public ::testing::Test
{
protected:
    void SetUp() override { window = TestUi::window(); }
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
    }

    // The cart must already hold a line, since index 0 is read unchecked, and it must outlive the
    // editor, which is built on a reference to it. Pending events are processed so that the editor
    // is shown before a test looks at it.
    LineEditor *open(CartCubit &on, LineRights rights, bool focusPrice)
    {
        auto *editor = new LineEditor(on, 0, on.state().lines()[0], rights, focusPrice, nullptr, window.get());
        editor->resize(600, 500);
        editor->show();
        QApplication::processEvents();
        return editor;
    }

    MotionClock motion;
    FakeClock clock;
    std::unique_ptr<QWidget> window;
};

TEST_F(LineEditorTest, FieldsFollowTheRights)
{
    struct Case
    {
        const char *what;
        bool purchase;
        LineRights rights;
        bool focusPrice;
        bool price, discount, expiry;
        const char *priceLabel;
        bool priceFocused;
    };
    // The phone tracks expiry in every row, yet expiry and batch are expected only for the
    // purchase. An empty priceLabel is never compared, as those rows have no price field.
    const Case cases[] = {
        {"a cashier with no rights", false, {false, false, false}, true, false, false, false, "", false},
        {"price override", false, {true, false, false}, true, true, false, false, "Price", true},
        {"discount", false, {false, true, false}, false, false, true, false, "", false},
        {"a purchase", true, LineRights::of(true, false, false, false), false, true, true, true, "Unit cost", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CartCubit cart(nullptr, c.purchase, clock);
        cart.add(kPhone, 1);
        LineEditor *editor = open(cart, c.rights, c.focusPrice);
        EXPECT_EQ(bool(editor->priceField()), c.price);
        EXPECT_EQ(bool(editor->discountField()), c.discount);
        EXPECT_EQ(bool(editor->expiryField()), c.expiry);
        EXPECT_EQ(bool(editor->batchField()), c.expiry);
        EXPECT_TRUE(editor->serialsField()) << "serials are tracked";
        EXPECT_EQ(editor->serialsField()->lines(), 4);
        if (c.price) {
            EXPECT_EQ(editor->priceField()->label(), QString::fromLatin1(c.priceLabel));
        }
        // In the first row focus on the price is requested but priceField() is null, so the
        // expected false also requires firstFocus() to be some other, non-null field.
        EXPECT_EQ(editor->firstFocus() == editor->priceField(), c.priceFocused);
        EXPECT_EQ(editor->quantityField()->label(), "Quantity");
        // The cart is local to this pass, so the editor goes before it.
        delete editor;
    }
}

TEST_F(LineEditorTest, ADiscountAboveTheCapKeepsTheSheetOpen)
{
    CartCubit cart(nullptr, false, clock);
    cart.add(kShirt, 1);
    LineEditor *editor = open(cart, {false, true, false}, false);
    editor->discountField()->setText("15");
    EXPECT_FALSE(editor->save());
    EXPECT_EQ(editor->discountField()->errorText(), QStringLiteral("Max discount 10"));
    EXPECT_EQ(cart.state().lines()[0].discount(), 0) << "nothing changed in the cart";

    // The discount text is still 15 from the refused save; only the quantity changes, lifting the
    // cap to 20.
    editor->quantityField()->setText("2");
    EXPECT_TRUE(editor->save()) << "the cap follows the typed quantity";
    EXPECT_EQ(cart.state().lines()[0].quantity(), 2);
    EXPECT_EQ(cart.state().lines()[0].discount(), 15);
}

TEST_F(LineEditorTest, EditLineOpensASheetThatSavesOnEnter)
{
    CartCubit cart(nullptr, false, clock);
    cart.add(kShirt, 1);
    auto task = editLine(window.get(), cart, 0, cart.state().lines()[0]);
    motion.advance(300);
    const QList<OverlayRoute *> open = Layers::openOn(window.get());
    ASSERT_EQ(open.size(), 1);
    auto *editor = open.last()->findChild<LineEditor *>();
    ASSERT_TRUE(editor);
    QLineEdit *quantity = editor->quantityField()->lineEdit();
    EXPECT_TRUE(quantity->hasFocus());
    EXPECT_EQ(quantity->selectedText(), "1") << "wholly selected";
    // Typing replaces the selected 1; without the selection the field would hold both digits.
    QTest::keyClicks(quantity, "3");
    QTest::keyClick(quantity, Qt::Key_Return);
    motion.advance(300);
    // Waited for only after Return, because the task cannot finish while the sheet is still open
    // for input.
    QCoro::waitFor(task);
    EXPECT_EQ(cart.state().lines()[0].quantity(), 3);
}

} // namespace
