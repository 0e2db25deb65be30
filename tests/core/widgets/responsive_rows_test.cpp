#include "core/widgets/equal_row.h"
#include "core/widgets/field_row.h"
#include "support/widget_helpers.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A child that asks for a fixed height at any width.
QWidget *box(int height)
{
    auto *w = new QWidget;
    w->setMinimumHeight(height);
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    w->resize(10, height);
    return w;
}

// Places `row` at exactly `width` and lays it out as its parent would.
void layOut(QWidget *row, int width)
{
    row->show();
    QApplication::processEvents();
    row->resize(width, row->heightForWidth(width));
    row->layout()->activate();
    row->layout()->setGeometry(row->rect());
}

TEST(FieldRow, IsARowFrom520PxAndAColumnBelow)
{
    auto window = TestUi::window();
    QWidget *a = box(60), *b = box(90);
    auto *row = new FieldRow({a, b}, window.get());

    layOut(row, 520);
    EXPECT_TRUE(row->isRow());
    // Equal shares with 12 px between, aligned at their tops, each keeping its height.
    EXPECT_EQ(a->geometry(), QRect(0, 0, 254, 60));
    EXPECT_EQ(b->geometry(), QRect(266, 0, 254, 90));
    // 12 px of room under the row.
    EXPECT_EQ(row->heightForWidth(520), 90 + 12);

    layOut(row, 519);
    EXPECT_FALSE(row->isRow());
    EXPECT_EQ(a->geometry(), QRect(0, 0, 519, 60));
    EXPECT_EQ(b->geometry(), QRect(0, 72, 519, 90));
    // Stacked, each field is followed by 12 px, the last one too.
    EXPECT_EQ(row->heightForWidth(519), 60 + 12 + 90 + 12);
}

TEST(FieldRow, HiddenFieldsTakeNoRoom)
{
    auto window = TestUi::window();
    QWidget *a = box(40), *b = box(40), *c = box(40);
    auto *row = new FieldRow({a, b, c}, window.get());
    b->hide();
    layOut(row, 600);
    EXPECT_EQ(a->geometry().width(), 294);
    EXPECT_EQ(c->geometry().left(), 306);
}

TEST(EqualRow, EqualWidthsAndTheTallestHeightFrom760Px)
{
    auto window = TestUi::window();
    QWidget *a = box(50), *b = box(120), *c = box(80);
    auto *row = new EqualRow({a, b, c}, window.get());

    layOut(row, 760);
    EXPECT_TRUE(row->isRow());
    // w = (760 - 2 * 12) / 3 = 245.33: edges rounded, gaps exact, the last ending at the edge.
    EXPECT_EQ(a->geometry(), QRect(0, 0, 245, 120));
    EXPECT_EQ(b->geometry(), QRect(257, 0, 246, 120));
    EXPECT_EQ(c->geometry(), QRect(515, 0, 245, 120));
    EXPECT_EQ(row->heightForWidth(760), 120);

    layOut(row, 759);
    EXPECT_FALSE(row->isRow());
    EXPECT_EQ(a->geometry(), QRect(0, 0, 759, 50));
    EXPECT_EQ(b->geometry(), QRect(0, 62, 759, 120));
    EXPECT_EQ(c->geometry(), QRect(0, 194, 759, 80));
    EXPECT_EQ(row->heightForWidth(759), 50 + 12 + 120 + 12 + 80);
}

TEST(EqualRow, RightToLeftPutsTheFirstChildAtTheRightEnd)
{
    auto window = TestUi::window(TestUi::egyptian());
    QWidget *a = box(50), *b = box(70);
    auto *row = new EqualRow({a, b}, window.get());
    layOut(row, 800);
    EXPECT_EQ(a->geometry(), QRect(406, 0, 394, 70));
    EXPECT_EQ(b->geometry(), QRect(0, 0, 394, 70));
}

TEST(EqualRow, ASingleChildIsShownAsItIsAtAnyWidth)
{
    auto window = TestUi::window();
    for (int width : {300, 760, 1200}) {
        QWidget *only = box(64);
        auto *row = new EqualRow({only}, window.get());
        layOut(row, width);
        EXPECT_EQ(only->geometry(), QRect(0, 0, width, 64)) << width;
        delete row;
    }
}

TEST(ResponsiveRows, StackedInAPageColumnEveryChildGetsItsRoom)
{
    // Placed by a column layout, not by hand: a narrow page stacks the children, and the row
    // must be given the stacked height, not its one-line height, or the last child is cut off.
    for (bool fieldRow : {true, false}) {
        SCOPED_TRACE(fieldRow ? "FieldRow" : "EqualRow");
        auto window = TestUi::window(TestUi::english(), QSize(400, 600));
        auto *column = new QVBoxLayout(window.get());
        QWidget *a = box(60), *b = box(90);
        QWidget *row = fieldRow ? static_cast<QWidget *>(new FieldRow({a, b})) : new EqualRow({a, b});
        column->addWidget(box(40));
        column->addWidget(row);
        column->addWidget(box(40));
        column->addStretch(1);
        TestUi::settle();
        EXPECT_EQ(b->y(), 60 + 12) << "stacked below the first";
        EXPECT_LE(b->geometry().bottom(), row->height() - 1) << "inside its row";
    }
}

} // namespace
