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

} // namespace
