/*
 * Drives pickVariants against a real window: a test starts the task, looks up the dialog among the
 * overlays open on that window, clicks or types in it, and only then waits for the list of picks.
 * The task is kept in a local variable and waited on last, because the answer comes from the
 * test's own clicks. Time is moved on by hand through the fixture's clock, before looking for a
 * dialog and again after closing one. Sales and purchases run on the same product, which shows how
 * their rules on stock and quantity differ.
 */
#include "features/products/ui/variant_picker.h"

#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stock is keyed by warehouse id as text, so "1" here is what the warehouse argument 1 of
// pickVariants finds.
json::object variant(qint64 id, const char *color, const char *size, double stock)
{
    return {{"id", id},
            {"name", "Tee"},
            {"specs", json::object{{"color", color}, {"size", size}}},
            {"stock", json::object{{"1", stock}}}};
}

// Two colours and two sizes with one place empty, as there is no blue L. Red L starts at zero and
// blue M has one piece, so a single blue M in the cart uses it up.
const Product kTee(json::object{{"id", 1},
                                {"name", "Tee"},
                                {"variants", json::array{variant(2, "Red", "M", 3), variant(3, "Red", "L", 0),
                                                         variant(4, "Blue", "M", 1)}}});

class VariantPickerTest : public ::testing::Test
{
protected:
    void SetUp() override { window = TestUi::window(TestUi::english(), {1024, 768}); }
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
    }

    // Gives null when no overlay is open or the last one holds no VariantDialog, so callers assert
    // on the result before using it.
    VariantDialog *dialog()
    {
        motion.advance(300);
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        return open.isEmpty() ? nullptr : open.last()->findChild<VariantDialog *>();
    }

    // Declared before the window and so destroyed after it.
    MotionClock motion;
    std::unique_ptr<QWidget> window;
};

TEST_F(VariantPickerTest, AProductWithoutVariantsIsTakenOnceWithoutADialog)
{
    const Product plain(json::object{{"id", 9}, {"name", "Pen"}});
    auto task = pickVariants(window.get(), plain, {}, 1);
    EXPECT_TRUE(Layers::openOn(window.get()).isEmpty());
    const QList<VariantPick> picks = QCoro::waitFor(task);
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0].first.id(), 9);
    EXPECT_EQ(picks[0].second, 1);
}

TEST_F(VariantPickerTest, TheTillTakesOneTappedVariantAndSoldOutOnesAreDisabled)
{
    // The cart holds one of variant 4, whose stock is 1, leaving 1 - 1 = 0. Variant 3 has no stock
    // even without a cart line.
    auto task = pickVariants(window.get(), kTee, {{4, 1}}, 1);
    VariantDialog *picker = dialog();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->usesGrid());
    EXPECT_FALSE(picker->cellOf(3)->isEnabled()) << "nothing left of red L";
    EXPECT_FALSE(picker->cellOf(4)->isEnabled()) << "the only blue M is on the cart already";
    EXPECT_FALSE(picker->addButton()) << "the till has no Add";
    static_cast<QAbstractButton *>(picker->cellOf(2))->click();
    motion.advance(300);
    const QList<VariantPick> picks = QCoro::waitFor(task);
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0].first.id(), 2);
}

TEST_F(VariantPickerTest, APurchaseAddsEveryTypedQuantityAboveZero)
{
    for (const QLocale &locale : {TestUi::english(), TestUi::egyptian()}) {
        SCOPED_TRACE(locale.name().toStdString());
        // The assignment destroys the window from SetUp on the first pass; both passes then build
        // one in their own locale.
        window = TestUi::window(locale, {1024, 768});
        auto task = pickVariants(window.get(), kTee, {}, 1, true);
        VariantDialog *picker = dialog();
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker->fieldOf(2)->hasFocus()) << "the first variant takes the focus";
        EXPECT_TRUE(picker->cellOf(3)->isEnabled()) << "never sold out on a purchase";

        // Each size title sits centred over its column, whichever way the language runs.
        const QList<QLabel *> titles = picker->findChildren<QLabel *>(QStringLiteral("columnTitle"));
        ASSERT_EQ(titles.size(), 2);
        // Pairs M with red M and L with red L, which relies on the titles being found in column
        // order.
        for (const auto &[title, under] : {std::pair{titles[0], picker->cellOf(2)}, std::pair{titles[1], picker->cellOf(3)}}) {
            // Works out where the text itself is drawn inside the label, since a label's box can
            // be centred while its text is aligned to one side.
            const QSize ink(title->fontMetrics().horizontalAdvance(title->text()), title->fontMetrics().height());
            const QRect text = QStyle::alignedRect(title->layoutDirection(), title->alignment(), ink, title->contentsRect());
            // Title and cell may have different parents, so both centres are compared in global
            // coordinates, with two pixels allowed for rounding.
            EXPECT_NEAR(title->mapToGlobal(text.center()).x(), under->mapToGlobal(under->rect().center()).x(), 2)
                << title->text().toStdString();
        }

        // Only variant 2 gives a pick: the typed 0 drops variant 3, and variant 4 is left
        // untouched.
        picker->fieldOf(2)->setText("2.5");
        picker->fieldOf(3)->setText("0");
        picker->addButton()->click();
        motion.advance(300);
        const QList<VariantPick> picks = QCoro::waitFor(task);
        ASSERT_EQ(picks.size(), 1);
        EXPECT_EQ(picks[0].first.id(), 2);
        EXPECT_EQ(picks[0].second, 2.5);
        window.reset();
        TestUi::settle();
    }
}

TEST_F(VariantPickerTest, TheTableScrollsSidewaysWithABarOnlyWhenItIsWiderThanTheDialog)
{
    json::array many;
    // All twelve are red with sizes S0 to S11, so the table has one row and twelve columns.
    for (int i = 0; i < 12; ++i)
        many.push_back(variant(100 + i, "Red", QStringLiteral("S%1").arg(i).toUtf8().constData(), 2));
    const Product wide(json::object{{"id", 50}, {"name", "Socks"}, {"variants", many}});
    const struct
    {
        const char *name;
        // Held by reference, so the products must outlive the table of cases.
        const Product &product;
        QSize window;
        bool sideways;
    } cases[] = {{"two sizes in a large window", kTee, {1024, 768}, false},
                 {"twelve sizes in a narrow one", wide, {700, 600}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window = TestUi::window(TestUi::english(), c.window);
        for (const bool purchase : {false, true}) {
            SCOPED_TRACE(purchase ? "purchase" : "sale");
            auto task = pickVariants(window.get(), c.product, {}, 1, purchase);
            VariantDialog *picker = dialog();
            ASSERT_TRUE(picker);
            auto *scroll = picker->findChild<QScrollArea *>();
            ASSERT_TRUE(scroll);
            EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), c.sideways);
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "its rows fit";
            // Both modes share one window, so the dialog is closed and its task finished before
            // the next one opens.
            picker->cancelButton()->click();
            motion.advance(300);
            QCoro::waitFor(task);
        }
        window.reset();
        TestUi::settle();
    }
}

TEST_F(VariantPickerTest, CancelGivesNothing)
{
    // Cancelling is reported as an empty list, unlike a product without variants, which gives one
    // pick with no dialog.
    auto task = pickVariants(window.get(), kTee, {}, std::nullopt);
    VariantDialog *picker = dialog();
    ASSERT_TRUE(picker);
    picker->cancelButton()->click();
    motion.advance(300);
    EXPECT_TRUE(QCoro::waitFor(task).isEmpty());
}

} // namespace
