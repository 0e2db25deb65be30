/*
 * Sends wheel turns to a scroll area and counts the reloads PullToRefresh asks for. Upward turns
 * at the top add up until they are enough, and a turn down or a reload starts the sum at nothing.
 */
#include "core/widgets/lists/pull_to_refresh.h"

#include "support/widget_helpers.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A dy of 120 is one notch of an ordinary wheel, positive for up. The event is handled before
// sendEvent returns, so it can live on the stack.
void turnWheel(QScrollArea *area, int dy)
{
    const QPointF at = area->viewport()->rect().center();
    QWheelEvent event(at, area->viewport()->mapToGlobal(at), {}, {0, dy}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &event);
}

TEST(PullToRefresh, TurnsUpPastTheTopAddUpToOneReload)
{
    struct Case
    {
        const char *what;
        int contentHeight;
        int startAt;
        QList<int> turns;
        int reloads;
    };
    // A sum of 240 is too little and 360 is enough. In the turns 240, -120, 240 mere subtraction
    // would reach 360 and reload; starting again leaves 240.
    const Case cases[] = {
        {"two notches are not enough", 100, 0, {120, 120}, 0},
        {"the third notch reloads", 100, 0, {120, 120, 120}, 1},
        {"one long turn of a touch pad", 100, 0, {400}, 1},
        {"the count starts again after a reload", 100, 0, {360, 120, 120}, 1},
        {"a turn down starts the count again", 100, 0, {240, -120, 240}, 0},
        {"and counts from there", 100, 0, {240, -120, 240, 120}, 1},
        {"below the top the wheel scrolls the list", 4000, 2000, {120, 120, 120, 120}, 0},
    };
    for (const Case &c : cases) {
        auto window = TestUi::window(TestUi::english(), {400, 300});
        auto *area = new QScrollArea;
        auto *content = new QWidget;
        content->setFixedHeight(c.contentHeight);
        area->setWidget(content);
        (new QVBoxLayout(window.get()))->addWidget(area);
        int reloads = 0;
        new PullToRefresh(area, [&reloads] { ++reloads; });
        TestUi::settle();
        // Set only after the layout has run, since a scroll bar cuts a value down to its current
        // range.
        area->verticalScrollBar()->setValue(c.startAt);
        for (int dy : c.turns)
            turnWheel(area, dy);
        EXPECT_EQ(reloads, c.reloads) << c.what;
        if (c.startAt > 0) {
            EXPECT_LT(area->verticalScrollBar()->value(), c.startAt) << c.what << ": the list moved up";
        }
    }
}

} // namespace
