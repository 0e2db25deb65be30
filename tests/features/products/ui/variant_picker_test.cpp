#include "features/products/ui/variant_picker.h"

#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

json::object variant(qint64 id, const char *color, const char *size, double stock)
{
    return {{"id", id},
            {"name", "Tee"},
            {"specs", json::object{{"color", color}, {"size", size}}},
            {"stock", json::object{{"1", stock}}}};
}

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

    VariantDialog *dialog()
    {
        motion.advance(300);
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        return open.isEmpty() ? nullptr : open.last()->findChild<VariantDialog *>();
    }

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
    auto task = pickVariants(window.get(), kTee, {}, 1, true);
    VariantDialog *picker = dialog();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->fieldOf(2)->hasFocus()) << "the first variant takes the focus";
    EXPECT_TRUE(picker->cellOf(3)->isEnabled()) << "never sold out on a purchase";
    picker->fieldOf(2)->setText("2.5");
    picker->fieldOf(3)->setText("0");
    picker->addButton()->click();
    motion.advance(300);
    const QList<VariantPick> picks = QCoro::waitFor(task);
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0].first.id(), 2);
    EXPECT_EQ(picks[0].second, 2.5);
}

TEST_F(VariantPickerTest, CancelGivesNothing)
{
    auto task = pickVariants(window.get(), kTee, {}, std::nullopt);
    VariantDialog *picker = dialog();
    ASSERT_TRUE(picker);
    picker->cancelButton()->click();
    motion.advance(300);
    EXPECT_TRUE(QCoro::waitFor(task).isEmpty());
}

} // namespace
