#include "core/widgets/scroll_bars.h"

#include "support/widget_helpers.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A bar built into a window that already shows, as the shell builds its title bar again for a
// new language: at the bar's first default width the strip is narrower than one entry, and at
// the window's real width it still does not fit.
TEST(KeepInView, TheCurrentEntryShowsWholeOnceTheBarHasItsRealWidth)
{
    auto window = TestUi::window(TestUi::english(), {400, 100});
    auto *column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    TestUi::settle();

    auto *bar = new QWidget(window.get());
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *fixed = new QWidget;
    fixed->setFixedWidth(95);
    row->addWidget(fixed);
    auto *strip = new QWidget;
    auto *entries = new QHBoxLayout(strip);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);
    QList<QWidget *> pills;
    for (int i = 0; i < 10; ++i) {
        auto *pill = new QWidget;
        pill->setFixedSize(60, 40);
        entries->addWidget(pill);
        pills.append(pill);
    }
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(40);
    ScrollBars::hiddenSideways(scroll);
    scroll->setWidget(strip);
    row->addWidget(scroll, 1);
    ScrollBars::keepInView(scroll, pills.first());
    column->addWidget(bar); // shown by the layout once the event loop turns

    // Drawn before that (as a card drawn through its graphics effect is): the window hands its
    // pending sizes to the bar at its default width, and the strip is laid out that narrow.
    (void)window->grab();
    TestUi::settle();

    ASSERT_TRUE(bar->isVisible());
    QScrollBar *sideways = scroll->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the strip does not fit";
    EXPECT_EQ(sideways->value(), 0);
    const QRect first(pills.first()->mapTo(scroll->viewport(), QPoint()), pills.first()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(first));
}

// The bar under a sideways strip follows both the strip's width and what it holds: words that
// grow in another language cut the row as a narrower window does.
TEST(SlimWhenCut, ABarShowsWhileTheRowIsCutAndTheStripMakesRoomForIt)
{
    auto window = TestUi::window(TestUi::english(), {600, 200});
    auto *scroll = new QScrollArea(window.get());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    auto *chip = new QWidget;
    chip->setFixedSize(200, 30);
    row->addWidget(chip);
    scroll->setWidget(strip);
    ScrollBars::slimWhenCut(scroll, 36);
    scroll->setGeometry(0, 0, 400, scroll->height());
    scroll->show();
    TestUi::settle();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_EQ(scroll->height(), 36);

    chip->setFixedSize(700, 30);
    TestUi::settle();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible()) << "the content grew past the strip";
    EXPECT_EQ(scroll->height(), 36 + ScrollBars::kStripBarRoom);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);

    scroll->resize(800, scroll->height());
    TestUi::settle();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the strip grew past the content";
    EXPECT_EQ(scroll->height(), 36);
}

} // namespace
