/*
 * Drives the table the way a screen does: the fixture keeps the chosen item, the table reports
 * taps through a callback, and it asks a second callback which row is selected. Keys and clicks go
 * in as real Qt events, and the motion clock is stepped by hand so that scrolls, shadows and fades
 * can be read part way. When a test changes the chosen item itself, it must call
 * refreshSelection() before the next key, or the table would go on from its former selection.
 */
#include "core/widgets/desk/desk_table.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/state_switcher.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Consecutive items from `first`: numbers(5) gives 10 to 14 and numbers(4, 50) gives 50 to 53.
// With the default start an item is its index plus 10, so a test that mixes up index and item
// fails. A count of zero gives an empty list.
QList<int> numbers(int count, int first = 10)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << first + i;
    return out;
}

// A screen owning the chosen row, as screens do: the table reports, the screen decides.
class DeskTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = TestUi::window(TestUi::english(), {900, 420});
        box = new QVBoxLayout(window.get());
        // Without margins the table gets the whole window, 900 by 420.
        box->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
    }

    // Builds a table from the rows and adds it to the layout. It does not remove an earlier table,
    // which stays in the window unless the caller deletes it; `table` points to the newest one.
    DeskTable<int> *make(QList<int> rows, bool withEscape = true)
    {
        DeskTable<int>::Params params;
        // The widths share the row 2 to 1, a ratio that the column test measures. The second
        // column is also aligned to the trailing edge.
        params.columns = {{QStringLiteral("Number"), [](const int &n) { return DeskCell::text(QString::number(n)); }, 2},
                          {QStringLiteral("Total"), [](const int &n) { return DeskCell::text(QString::number(n * 3)); }, 1, true}};
        params.rows = std::move(rows);
        // The choice is stored inside the callback, so the table finds the new item when it next
        // asks what is selected.
        params.onTap = [this](const int &n) {
            taps << n;
            chosen = n;
        };
        // An empty `chosen` equals no item, so no row counts as selected.
        params.isSelected = [this](const int &n) { return chosen == n; };
        // Left unset otherwise, which is how the key cases cover a screen that does not handle
        // Escape.
        if (withEscape) {
            params.onEscape = [this] {
                ++escapes;
                chosen.reset();
            };
        }
        table = new DeskTable<int>(std::move(params), window.get());
        box->addWidget(table);
        // Lets the layout run, so the viewport has its size and the visible rows exist before a
        // test looks at them.
        QApplication::processEvents();
        return table;
    }

    // Sends one key event to the table; true when it was handled there.
    bool key(Qt::Key k, QEvent::Type type = QEvent::KeyPress, bool repeat = false)
    {
        QKeyEvent event(type, k, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(table, &event);
        // Qt offers a key that a widget ignores to its parent, so this is false when the key was
        // left untaken all the way up.
        return event.isAccepted();
    }

    MotionClock clock;
    std::unique_ptr<QWidget> window;
    QVBoxLayout *box = nullptr;
    DeskTable<int> *table = nullptr;
    // Empty means that nothing is chosen.
    std::optional<int> chosen;
    // Items, not indexes, in the order they were reported.
    QList<int> taps;
    int escapes = 0;
};

// Runs one key against a new table per case and compares three things: whether the key was taken,
// which item was reported, and whether the screen's Escape handler ran.
TEST_F(DeskTableTest, KeyMatrix)
{
    struct Case
    {
        const char *name;
        int rows;
        std::optional<int> selected;   // the chosen item before the key
        Qt::Key key;
        QEvent::Type type;
        bool repeat;
        bool escape;                   // the screen handles Escape
        std::optional<int> tapped;     // the item reported, if any
        bool handled;
    };
    const QEvent::Type down = QEvent::KeyPress, up = QEvent::KeyRelease;
    // Five rows hold 10 to 14. Down from 12 reports 13; Down from 14 has nowhere to go and reports
    // 14 again. With no rows, Down, Home, End and Return are still taken although nothing is
    // reported, so they do not pass on to the screen.
    const Case cases[] = {
        {"down from nothing takes the first row", 5, {}, Qt::Key_Down, down, false, true, 10, true},
        {"up from nothing also takes the first row", 5, {}, Qt::Key_Up, down, false, true, 10, true},
        {"down", 5, 12, Qt::Key_Down, down, false, true, 13, true},
        {"up", 5, 12, Qt::Key_Up, down, false, true, 11, true},
        {"down on the last row stays there", 5, 14, Qt::Key_Down, down, false, true, 14, true},
        {"up on the first row stays there", 5, 10, Qt::Key_Up, down, false, true, 10, true},
        {"home", 5, 13, Qt::Key_Home, down, false, true, 10, true},
        {"end", 5, 11, Qt::Key_End, down, false, true, 14, true},
        {"enter with nothing takes the first row", 5, {}, Qt::Key_Return, down, false, true, 10, true},
        {"enter on a row goes on to the screen", 5, 12, Qt::Key_Return, down, false, true, {}, false},
        {"keypad enter on a row too", 5, 12, Qt::Key_Enter, down, false, true, {}, false},
        {"a held arrow keeps moving", 5, 11, Qt::Key_Down, down, true, true, 12, true},
        {"key-up moves nothing", 5, 11, Qt::Key_Down, up, false, true, {}, false},
        {"escape on a row", 5, 12, Qt::Key_Escape, down, false, true, {}, true},
        {"escape with nothing goes on", 5, {}, Qt::Key_Escape, down, false, true, {}, false},
        {"escape without a screen handler goes on", 5, 12, Qt::Key_Escape, down, false, false, {}, false},
        {"other keys go on", 5, 12, Qt::Key_A, down, false, true, {}, false},
        {"no rows: down is taken, nothing moves", 0, {}, Qt::Key_Down, down, false, true, {}, true},
        {"no rows: home", 0, {}, Qt::Key_Home, down, false, true, {}, true},
        {"no rows: end", 0, {}, Qt::Key_End, down, false, true, {}, true},
        {"no rows: enter", 0, {}, Qt::Key_Return, down, false, true, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make(numbers(c.rows), c.escape);
        chosen = c.selected;
        // The choice was changed behind the table's back, so it has to ask again before the key is
        // sent.
        table->refreshSelection();
        taps.clear();
        escapes = 0;

        EXPECT_EQ(key(c.key, c.type, c.repeat), c.handled);
        // Compares the whole list, so a key that reported the right item twice would fail too.
        if (c.tapped)
            EXPECT_EQ(taps, QList<int>{*c.tapped});
        else
            EXPECT_TRUE(taps.isEmpty());
        // The handler runs once when Escape was taken, and not at all for other keys or for an
        // Escape that goes on.
        EXPECT_EQ(escapes, c.key == Qt::Key_Escape && c.handled ? 1 : 0);
        // Takes the table out of the layout, so the next case gets the full window to itself.
        delete table;
    }
}

TEST_F(DeskTableTest, TheChosenRowScrollsIntoViewAtThe45PxPitch)
{
    make(numbers(30));
    const int viewport = table->viewportHeight();
    // The lower bound leaves room for two whole rows, 45 + 44 = 89 px, which the step back down
    // relies on. The upper bound makes sure that 30 rows need scrolling.
    ASSERT_GT(viewport, 100);
    ASSERT_LT(viewport, 30 * 45);

    EXPECT_TRUE(key(Qt::Key_End));
    clock.advance(DeskTableView::scrollMs);
    // The last row's full 44 px rest on the bottom edge.
    EXPECT_EQ(table->scrollOffset(), 29 * 45 + 44 - viewport);
    EXPECT_TRUE(table->isScrolled());
    // The shadow has its own motion, which is given time to finish after the scroll.
    clock.advance(DeskTableView::shadowMs);
    EXPECT_DOUBLE_EQ(table->headerShadow(), 1.0);

    // A row above the view scrolls to the top edge.
    const int offset = table->scrollOffset();
    // Picks a row hidden above the view. At an offset of 989, 989 / 45 is 21, so `above` is 19 and
    // that row starts at 855.
    const int above = offset / 45 - 2;
    // Chooses the row just below it, index 20 or item 30 in that example, so that one Up lands on
    // index 19.
    chosen = 10 + above + 1;
    table->refreshSelection();
    EXPECT_TRUE(key(Qt::Key_Up));
    // Stops part way, to show that the table glides to the row rather than jumping.
    clock.advance(60);
    EXPECT_GT(table->scrollOffset(), above * 45);
    EXPECT_LT(table->scrollOffset(), offset);
    clock.advance(60);
    // After 120 ms in all the scroll is over, with the row's top on the top edge.
    EXPECT_EQ(table->scrollOffset(), above * 45);

    // A row already in view does not scroll.
    EXPECT_TRUE(key(Qt::Key_Down));
    clock.advance(DeskTableView::scrollMs);
    EXPECT_EQ(table->scrollOffset(), above * 45);

    EXPECT_TRUE(key(Qt::Key_Home));
    clock.advance(DeskTableView::scrollMs);
    EXPECT_EQ(table->scrollOffset(), 0);
    EXPECT_FALSE(table->isScrolled());
    clock.advance(DeskTableView::shadowMs);
    EXPECT_DOUBLE_EQ(table->headerShadow(), 0.0);
}

// A viewport under 420 px holds about nine rows at this pitch, so a count below 30 shows that most
// of the 100 are not built, with some slack for rows kept ready outside the view.
TEST_F(DeskTableTest, RowsAreBuiltAsTheyComeIntoView)
{
    make(numbers(100));
    EXPECT_GT(table->builtRows(), 0);
    EXPECT_LT(table->builtRows(), 30);
    // A row not built yet gives null rather than being made on request.
    EXPECT_EQ(table->rowWidget(99), nullptr);
    key(Qt::Key_End);
    clock.advance(DeskTableView::scrollMs);
    ASSERT_NE(table->rowWidget(99), nullptr);
    EXPECT_EQ(table->rowWidget(99)->height(), DeskTableView::rowHeight);
    // The position counts from the top of the whole list, not from the top of the viewport.
    EXPECT_EQ(table->rowWidget(99)->y(), 99 * DeskTableView::rowPitch);
}

TEST_F(DeskTableTest, ATapFocusesTheTableThenReportsTheRow)
{
    make(numbers(5));
    // Moves the focus away from the table, so the check after the click proves that the click
    // brought it there.
    window->setFocus();
    QWidget *row = table->rowWidget(3);
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(table->hasFocus());
    EXPECT_EQ(taps, QList<int>{13});
    // The table has taken up the new choice after the callback, without a call to
    // refreshSelection() here.
    EXPECT_EQ(table->selectedIndex(), 3);
    // The arrows carry on from the tapped row.
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(taps.last(), 14);
}

// Follows the content key: a placeholder comes before everything else, then the empty view when
// there are no rows, then the rows. A fade belongs to a change of key, so new rows under the same
// key appear at once.
TEST_F(DeskTableTest, LoadingEmptyAndRowsCrossFadeAndNewRowsDoNot)
{
    make({});
    table->setEmpty(new QLabel(QStringLiteral("Nothing here yet")));
    table->setPlaceholder(new SkeletonRows(8));
    EXPECT_EQ(table->contentKey(), QStringLiteral("loading"));
    clock.advance(StateSwitcher::durationMs);

    // Null takes the placeholder away; with no rows set, the empty view is next in line.
    table->setPlaceholder(nullptr);
    EXPECT_EQ(table->contentKey(), QStringLiteral("empty"));
    EXPECT_TRUE(table->switcher()->isFading());
    // Half way through, the old view is still there beside the new one.
    clock.advance(StateSwitcher::durationMs / 2);
    EXPECT_TRUE(table->switcher()->outgoing());
    clock.advance(StateSwitcher::durationMs / 2);
    EXPECT_FALSE(table->switcher()->isFading());

    table->setRows(numbers(3));
    EXPECT_EQ(table->contentKey(), QStringLiteral("rows"));
    clock.advance(StateSwitcher::durationMs);
    // The key stays "rows", so this swap must not start a fade.
    table->setRows(numbers(4, 50));
    EXPECT_EQ(table->contentKey(), QStringLiteral("rows"));
    EXPECT_FALSE(table->switcher()->isFading());
    TestUi::settle();
    // Four and not seven: the three earlier rows no longer count once the events are handled.
    EXPECT_EQ(table->builtRows(), 4);

    // Without an empty view, no rows still shows the (empty) rows list.
    make({});
    EXPECT_EQ(table->contentKey(), QStringLiteral("rows"));
}

TEST_F(DeskTableTest, ColumnsLineUpWithTheirHeaderAndCentreWinsOverEnd)
{
    // Both flags are set here, and centring takes precedence over the trailing edge.
    EXPECT_EQ((DeskTableView::Column{QString(), 1, true, true}.alignment()), Qt::AlignHCenter);
    EXPECT_EQ((DeskTableView::Column{QString(), 1, true, false}.alignment()), Qt::AlignTrailing);
    EXPECT_EQ((DeskTableView::Column{QString(), 1, false, false}.alignment()), Qt::AlignLeading);

    make(numbers(3));
    QWidget *row = table->rowWidget(0);
    // Direct children are the column slots; a deeper search would also count the widgets inside
    // the cells.
    const QList<QWidget *> headerSlots = table->header()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    const QList<QWidget *> rowSlots = row->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(headerSlots.size(), 2);
    ASSERT_EQ(rowSlots.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Positions count from the header and the row respectively, so a cell stands under its
        // title when both start at the same left edge.
        EXPECT_EQ(headerSlots[i]->x(), rowSlots[i]->x());
        EXPECT_EQ(headerSlots[i]->width(), rowSlots[i]->width());
    }
    // Flex 2 to 1.
    EXPECT_NEAR(double(rowSlots[0]->width()) / rowSlots[1]->width(), 2.0, 0.05);
}

} // namespace
