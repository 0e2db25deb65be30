/*
 * Exercises the desk widgets: a page with a sliding side panel and a row of stats, the detail
 * panel, and tiles with their groups. The page tests share a fixture that owns the window and a
 * hand-driven clock, so a slide can be measured at an exact moment without waiting for real time.
 * The tests that measure layout open a window, let pending events run so that sizes are applied,
 * and then read geometry. Two of them go on to examine rendered pixels, where geometry alone
 * cannot tell which way a text is aligned or which glyph was drawn.
 */
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/desk/desk_stat.h"
#include "core/widgets/desk/desk_tile.h"
#include "core/widgets/desk/desk_tile_group.h"
#include "core/widgets/desk/detail_panel.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/fit_label.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DeskPageTest : public ::testing::Test
{
protected:
    // Destroys the window and runs its deferred deletions while the clock member is still alive.
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
    }

    // Puts a page into a new window and returns it laid out. The window owns the page, so the
    // pointer holds only until the next open() or TearDown(): assigning the new window deletes the
    // previous one with its page.
    DeskPage *open(QSize windowSize, DeskPage::Params params)
    {
        window = TestUi::window(TestUi::english(), windowSize);
        auto *box = new QVBoxLayout(window.get());
        // Without margins the page gets the full window width, so the window sizes in the tests
        // are page sizes too.
        box->setContentsMargins(0, 0, 0, 0);
        auto *page = new DeskPage(std::move(params), window.get());
        box->addWidget(page);
        QApplication::processEvents();
        return page;
    }

    // Makes a new body label on each call, so that pages opened one after another do not share a
    // widget that went with an earlier window.
    static DeskPage::Params products()
    {
        return {.icon = AppIcons::inventory, .title = QStringLiteral("Products"), .body = new QLabel(QStringLiteral("table"))};
    }

    // Built with the fixture, so it is in place before open() makes a page. Slides move on only
    // when a test calls advance().
    MotionClock clock;
    std::unique_ptr<QWidget> window;
};

TEST_F(DeskPageTest, ThePanelIsWideFromAWindowOf1200Px)
{
    struct Case
    {
        int windowWidth;
        int panel;
    };
    // 1200 and 1199 stand on either side of the limit; 1440 and 1024 check that the width stays
    // the same further away from it.
    for (const Case c : {Case{1200, 370}, Case{1199, 320}, Case{1440, 370}, Case{1024, 320}}) {
        DeskPage *page = open({c.windowWidth, 800}, products());
        EXPECT_EQ(page->panelWidth(), c.panel) << c.windowWidth;
        page->setPanel(new QLabel(QStringLiteral("details")));
        // Passing the whole slide time lets the slot reach its final width, which must match what
        // panelWidth() promised before the panel was set.
        clock.advance(DeskPage::slideMs);
        EXPECT_EQ(page->slotWidth(), c.panel) << c.windowWidth;
    }
}

TEST_F(DeskPageTest, ThePanelSlidesOpenAndShutOver260Ms)
{
    DeskPage *page = open({1300, 800}, products());
    EXPECT_EQ(page->slotWidth(), 0);

    // A QPointer turns null when its widget is deleted, so the test can follow the label after
    // handing it over.
    QPointer<QLabel> details = new QLabel(QStringLiteral("details"));
    page->setPanel(details);
    // 130 ms is half of the 260 ms slide. A steady slide would stand at 185 of 370 here, and the
    // easing has to be beyond that.
    clock.advance(130);
    // Ease-out: well past half way at half the time.
    EXPECT_GT(page->slotWidth(), 370 / 2);
    EXPECT_LT(page->slotWidth(), 370);
    // The content keeps its full width while the slot uncovers it.
    EXPECT_EQ(details->width(), 370 - 1);
    clock.advance(130);
    EXPECT_EQ(page->slotWidth(), 370);

    // Passing null closes the panel. The label may be hidden or already deleted at this point, so
    // the check below accepts both; it must be gone once the event loop has run.
    page->setPanel(nullptr);
    // The content goes at once; the empty strip shrinks away.
    EXPECT_FALSE(details && details->isVisible());
    clock.advance(130);
    EXPECT_GT(page->slotWidth(), 0);
    // The easing holds for closing too: at half time less than half of the width is left.
    EXPECT_LT(page->slotWidth(), 370 / 2);
    clock.advance(130);
    EXPECT_EQ(page->slotWidth(), 0);
    TestUi::settle();
    EXPECT_TRUE(details.isNull());

    // Opening once more shows that a finished close leaves the slot able to slide again.
    page->setPanel(new QLabel(QStringLiteral("again")));
    clock.advance(260);
    EXPECT_EQ(page->slotWidth(), 370);
}

TEST_F(DeskPageTest, APageMadeWithItsPanelShowsItWithoutSliding)
{
    DeskPage::Params params = products();
    params.panel = new QLabel(QStringLiteral("details"));
    DeskPage *page = open({1300, 800}, std::move(params));
    // The clock has not been advanced, so the full width must come from the first layout and not
    // from a slide.
    EXPECT_EQ(page->slotWidth(), 370);
}

TEST_F(DeskPageTest, AnotherRowSwapsThePanelWithoutClosingIt)
{
    DeskPage *page = open({1300, 800}, products());
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    page->setPanel(first);
    clock.advance(260);
    page->setPanel(new QLabel(QStringLiteral("second")));
    // 16 ms is a small part of the 260 ms slide. If the swap closed or restarted it, the slot
    // would be narrower than 370 by now.
    clock.advance(16);
    EXPECT_EQ(page->slotWidth(), 370);
    // The replaced content is deleted through the event loop, so the pointer is checked only after
    // settling.
    TestUi::settle();
    EXPECT_TRUE(first.isNull());
}

TEST_F(DeskPageTest, StatsRowOnlyWithStatsEachAnEqualShare)
{
    DeskPage *bare = open({1300, 800}, products());
    // Without stats the row is not created at all, so callers of statsRow() must expect null.
    EXPECT_EQ(bare->statsRow(), nullptr);

    auto stat = [](const QString &label) {
        return new DeskStat({AppIcons::receipt, label, QStringLiteral("12"), AppColors::Tone::blue});
    };
    DeskPage::Params one = products();
    one.stats = {stat(QStringLiteral("Count"))};
    DeskPage *single = open({1300, 800}, one);
    ASSERT_TRUE(single->statsRow());
    QWidget *only = single->statsRow()->findChild<DeskStat *>();
    EXPECT_EQ(only->width(), single->statsRow()->width());

    DeskPage::Params three = products();
    // One caption is much longer than the others, so shares taken from the size hints would come
    // out unequal.
    three.stats = {stat(QStringLiteral("A")), stat(QStringLiteral("A much longer caption")), stat(QStringLiteral("C"))};
    DeskPage *row = open({1300, 800}, three);
    const QList<DeskStat *> tiles = row->statsRow()->findChildren<DeskStat *>();
    ASSERT_EQ(tiles.size(), 3);
    // One pixel of difference is allowed, because a row width that does not divide by three leaves
    // a remainder to hand out.
    for (DeskStat *tile : tiles)
        EXPECT_NEAR(tile->width(), tiles.first()->width(), 1);
    // right() is the last pixel inside a tile, so 1 more is taken off to get the empty pixels
    // between two neighbours.
    EXPECT_EQ(tiles.at(1)->x() - tiles.at(0)->geometry().right() - 1, DeskPage::statGap);
}

TEST(DeskStat, AValueTooWideIsShrunkNeverWrappedOrCut)
{
    auto window = TestUi::window();
    auto *stat = new DeskStat({AppIcons::receipt, QStringLiteral("Sales"), QStringLiteral("1,234,567,890.00 EGP"),
                               AppColors::Tone::green},
                              window.get());
    stat->resize(400, stat->sizeHint().height());
    // A child added to a window that is already visible stays hidden until it is shown.
    stat->show();
    QApplication::processEvents();
    // Taken at full scale as the height of a single line. The same height at 160 px means the
    // value did not wrap, and the unchanged text means it was not shortened.
    const int oneLine = stat->valueLabel()->height();
    EXPECT_DOUBLE_EQ(stat->valueLabel()->scale(), 1.0);
    stat->resize(160, stat->height());
    QApplication::processEvents();
    EXPECT_LT(stat->valueLabel()->scale(), 1.0);
    EXPECT_EQ(stat->valueLabel()->height(), oneLine);
    EXPECT_EQ(stat->valueLabel()->text(), QStringLiteral("1,234,567,890.00 EGP"));
}

TEST(DetailPanel, SkipsEmptySectionsAndKeepsRowOrder)
{
    DetailSection contact(QStringLiteral("Contact"), {{QStringLiteral("Phone"), QStringLiteral("0100")},
                                                     {QStringLiteral("Address"), QStringLiteral("Cairo")}});
    contact.add(QStringLiteral("Balance"), QStringLiteral("120.00"));
    // Adding a label that is already there replaces its value in place. The rows stay Phone,
    // Address, Balance: three, with Phone still first but now 0111.
    contact.add(QStringLiteral("Phone"), QStringLiteral("0111"));
    ASSERT_EQ(contact.rows().size(), 3);
    EXPECT_EQ(contact.rows().at(0), (DetailSection::Row{QStringLiteral("Phone"), QStringLiteral("0111")}));
    EXPECT_EQ(contact.rows().at(2).first, QStringLiteral("Balance"));

    // Declared before the panel, whose callback refers to it, so it outlives the panel.
    int closed = 0;
    DetailPanel panel({.title = QStringLiteral("Mona"),
                       .onClose = [&closed] { ++closed; },
                       .sections = {DetailSection(QStringLiteral("Notes")), contact, DetailSection(QStringLiteral("Tax"))}});
    // Notes and Tax have no rows, so only Contact is shown. With no actions given there is no
    // footer either.
    EXPECT_EQ(panel.shownSections(), QStringList{QStringLiteral("Contact")});
    EXPECT_EQ(panel.footer(), nullptr);
    static_cast<QToolButton *>(panel.closeButton())->click();
    EXPECT_EQ(closed, 1);

    // The reverse case: both sections are empty, yet the single action is enough to create a
    // footer.
    DetailPanel onlyHead({.title = QStringLiteral("Empty"),
                          .sections = {DetailSection(QStringLiteral("A")), DetailSection(QStringLiteral("B"))},
                          .actions = {new QLabel(QStringLiteral("Edit"))}});
    EXPECT_TRUE(onlyHead.shownSections().isEmpty());
    EXPECT_NE(onlyHead.footer(), nullptr);
}

// Sets a value in a window of each direction, renders it and finds the outermost columns with dark
// pixels. The value must end at the right when the layout runs left to right, and at the left when
// it runs right to left. The cases include Arabic text in a left-to-right layout and digits in a
// right-to-left one, where aligning by the text's own script would pick the wrong side.
TEST(DetailPanel, ValuesEndAtTheTrailingEdgeWhateverTheirScript)
{
    struct Case
    {
        Qt::LayoutDirection direction;
        const char16_t *value;
    };
    const Case cases[] = {{Qt::LeftToRight, u"Customer"},
                          {Qt::LeftToRight, u"المعادي"},
                          {Qt::RightToLeft, u"عميل"},
                          {Qt::RightToLeft, u"01122223333"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.value).toStdString());
        auto window = TestUi::window();
        window->setLayoutDirection(c.direction);
        auto *box = new QVBoxLayout(window.get());
        box->addWidget(new DetailPanel({.title = QStringLiteral("Sara"),
                                        .sections = {DetailSection(QStringLiteral("Details"),
                                                                   {{QStringLiteral("Type"), QString::fromUtf16(c.value)}})}}));
        window->resize(320, 400);
        window->show();
        QApplication::processEvents();
        QLabel *value = nullptr;
        // The panel is searched by text, as the value label is not exposed; the title and the row
        // label have different texts, so they cannot match.
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->text() == QString::fromUtf16(c.value))
                value = label;
        ASSERT_TRUE(value);
        // Where the ink of the text lies inside the value's box.
        const QImage shot = window->grab(QRect(value->mapTo(window.get(), QPoint()), value->size())).toImage();
        // Both start outside the range a column can have. If no dark pixel is found, last stays -1
        // and the assertion after the scan stops the test before the edges are compared.
        int first = shot.width();
        int last = -1;
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (qGray(shot.pixel(x, y)) < 128) {
                    first = std::min(first, x);
                    last = x;
                    // One dark pixel is enough to count the column. Columns are visited from left
                    // to right, so last ends at the rightmost one.
                    break;
                }
        ASSERT_GE(last, 0);
        // The image is measured in device pixels. Dividing by the ratio brings it back to layout
        // pixels, so the margin of 6 means the same on any screen scale: in a box 200 wide,
        // left-to-right ink must reach beyond 194.
        const int room = shot.width() / shot.devicePixelRatio();
        if (c.direction == Qt::LeftToRight)
            EXPECT_GT(last / shot.devicePixelRatio(), room - 6);
        else
            EXPECT_LT(first / shot.devicePixelRatio(), 6);
    }
}

TEST(DeskTile, ItsTrailingChevronIsTheLeftPointingGlyphInEitherDirection)
{
    for (const QLocale &locale : {TestUi::english(), TestUi::egyptian()}) {
        const bool rtl = locale.textDirection() == Qt::RightToLeft;
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        auto window = TestUi::window(locale, {600, 200});
        auto *box = new QVBoxLayout(window.get());
        auto *tile = new DeskTile({AppIcons::receipt, QStringLiteral("Sales"), std::nullopt, AppColors::Tone::blue, [] {}});
        box->addWidget(tile);
        box->addStretch(1);
        QApplication::processEvents();
        auto *chevron = tile->findChild<QWidget *>(QStringLiteral("chevron"));
        ASSERT_NE(chevron, nullptr);
        // The trailing end is the right half in a left-to-right layout and the left half
        // otherwise, so the comparison must equal !rtl.
        EXPECT_EQ(chevron->geometry().center().x() > tile->width() / 2, !rtl) << "at the tile's trailing end";
        const QImage shot = chevron->grab().toImage();
        // Pixels darker than 200 count as ink. The expected 0 is the position of chevronLeft in
        // the list, and it is expected for both directions: the chevron changes sides but its
        // glyph is not swapped.
        EXPECT_EQ(TestUi::drawnGlyph(shot, shot.rect(), [](QRgb pixel) { return qGray(pixel) < 200; },
                                     {AppIcons::chevronLeft, AppIcons::chevronRight}),
                  0);
    }
}

TEST(DeskTileGroup, TakesNoRoomWithoutTilesAndFitsColumnsToTheWidth)
{
    auto window = TestUi::window();
    auto *box = new QVBoxLayout(window.get());
    auto *empty = new DeskTileGroup(QStringLiteral("Reports"), {}, window.get());
    box->addWidget(empty);
    QApplication::processEvents();
    // The group has been added to the layout of a visible window, so it is the lack of tiles that
    // keeps it hidden.
    EXPECT_FALSE(empty->isVisible());

    int opened = 0;
    QList<QWidget *> tiles;
    for (int i = 0; i < 5; ++i)
        tiles << new DeskTile({AppIcons::receipt, QStringLiteral("Sales"), std::nullopt, AppColors::Tone::blue,
                               [&opened] { ++opened; }});
    auto *group = new DeskTileGroup(QStringLiteral("Reports"), tiles, window.get());
    box->addWidget(group);
    box->addStretch(1);
    QApplication::processEvents();
    EXPECT_TRUE(group->isVisible());

    // Tiles at most 330 px wide: a width of 700 holds three columns.
    EXPECT_EQ(DeskTileGroup::columnsFor(330), 1);
    // Two tiles of 330 cover only 660 of the 700, so a third column is needed to fill the row. In
    // the same way three cover 990 of 1100, which calls for a fourth.
    EXPECT_EQ(DeskTileGroup::columnsFor(700), 3);
    EXPECT_EQ(DeskTileGroup::columnsFor(1000), 3);
    EXPECT_EQ(DeskTileGroup::columnsFor(1100), 4);
    for (QWidget *tile : tiles) {
        EXPECT_EQ(tile->height(), DeskTile::height);
        EXPECT_LE(tile->width(), DeskTile::maxWidth);
    }
    // A click and the Return key must both open a tile, one activation each, which makes two in
    // total.
    QTest::mouseClick(tiles.at(2), Qt::LeftButton);
    tiles.at(3)->setFocus();
    QTest::keyClick(tiles.at(3), Qt::Key_Return);
    EXPECT_EQ(opened, 2);
}

TEST(DeskTileGroup, InAScrollingPageWithRoomToSpareNeedsNoScrollBar)
{
    // Three groups of tiles take about 600 px at this width; stacked one per row they would
    // take twice the window, and the page used to scroll as if they were.
    auto window = TestUi::window(TestUi::english(), QSize(1400, 800));
    auto *box = new QVBoxLayout(window.get());
    auto *area = new QScrollArea(window.get());
    // The content follows the size of the viewport, so whether a scroll bar appears depends on the
    // height its layout asks for at that width.
    area->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    for (int g = 0; g < 3; ++g) {
        QList<QWidget *> tiles;
        for (int i = 0; i < 4; ++i)
            tiles << new DeskTile({AppIcons::receipt, QStringLiteral("Sales"), std::nullopt, AppColors::Tone::blue, [] {}});
        column->addWidget(new DeskTileGroup(QStringLiteral("Group"), tiles));
    }
    column->addStretch(1);
    // The layout is set and filled before the content is handed over; QScrollArea requires the
    // layout to exist by then.
    area->setWidget(content);
    box->addWidget(area);
    area->show();
    TestUi::settle();
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());

    // Narrow, the tiles fall into more rows and the page scrolls to reach them all.
    window->resize(400, 500);
    TestUi::settle();
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
}

// Groups of several rows in a scrolling page, as a hub lays them out: each group is as tall
// as its rows, its title at its top, every tile inside it, in both directions and at the
// smallest and a large window.
TEST(DeskTileGroup, EveryTileOfEveryGroupShowsInAScrollingPage)
{
    const struct
    {
        QLocale locale;
        QSize size;
    } cases[] = {{TestUi::english(), {1024, 768}},
                 {TestUi::egyptian(), {1024, 768}},
                 {TestUi::english(), {1600, 1000}},
                 {TestUi::egyptian(), {1600, 1000}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + std::to_string(c.size.width()));
        auto window = TestUi::window(c.locale, c.size);
        auto *box = new QVBoxLayout(window.get());
        box->setContentsMargins(0, 0, 0, 0);
        auto *area = new QScrollArea(window.get());
        area->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(24, 20, 24, 24);
        // With no spacing in the column, the distance between groups comes from the groups
        // themselves, which is measured below as spaceBelow.
        column->setSpacing(0);
        QList<DeskTileGroup *> groups;
        // The counts cover a single tile, less than a row and more than a row. With three columns
        // they need 2, 2, 1, 1 and 3 rows.
        for (const int count : {5, 4, 2, 1, 7}) {
            QList<QWidget *> tiles;
            for (int i = 0; i < count; ++i)
                tiles << new DeskTile({AppIcons::receipt, QStringLiteral("Sales"), QStringLiteral("Two words"),
                                       AppColors::Tone::blue, [] {}});
            groups << new DeskTileGroup(QStringLiteral("Group"), tiles);
            column->addWidget(groups.last());
        }
        // Takes up any spare height. Without it the groups could be stretched in the large window
        // and the space measured under their tiles would be too big.
        column->addStretch(1);
        area->setWidget(content);
        box->addWidget(area);
        TestUi::settle();

        // The groups share one column layout and so one width, which lets the first stand for all
        // of them.
        const int columns = DeskTileGroup::columnsFor(groups.first()->width());
        ASSERT_GT(columns, 1);
        int bottom = 0;
        for (DeskTileGroup *group : groups) {
            EXPECT_GE(group->y(), bottom) << "groups overlap";
            bottom = group->geometry().bottom();
            const QList<DeskTile *> tiles = group->findChildren<DeskTile *>();
            ASSERT_EQ(tiles.size(), group->tileCount());
            // Rounds up, so a partly filled row counts as a row: 5 tiles in 3 columns give (5 + 2)
            // / 3 = 2.
            const int rows = (group->tileCount() + columns - 1) / columns;
            int lowest = 0;
            for (const DeskTile *tile : tiles) {
                // Mapped into the group's coordinates, so the check holds even if a tile sits in a
                // nested widget.
                const QRect inGroup(tile->mapTo(group, QPoint(0, 0)), tile->size());
                EXPECT_TRUE(group->rect().contains(inGroup));
                EXPECT_EQ(inGroup.height(), DeskTile::height);
                lowest = std::max(lowest, inGroup.bottom());
            }
            // The title opens the group; the last row ends just above the space below it.
            const QWidget *title = group->findChild<ElidedLabel *>();
            ASSERT_TRUE(title);
            EXPECT_EQ(title->y(), 0);
            // bottom() is the last pixel inside a tile, so 1 is taken off: a group 200 high whose
            // lowest tile ends at 179 has 200 - 1 - 179 = 20 pixels left below.
            EXPECT_EQ(group->height() - 1 - lowest, DeskTileGroup::spaceBelow);
            // Measured from the top of the first tile to the bottom of the lowest, both ends
            // included. Two rows must come to two tile heights and one gap, so rows that are
            // stretched or squeezed fail here.
            EXPECT_EQ(lowest - tiles.first()->mapTo(group, QPoint(0, 0)).y() + 1,
                      rows * DeskTile::height + (rows - 1) * DeskTileGroup::gap);
        }
    }
}

} // namespace
