/*
 * Checks that a label too narrow for its text offers the whole text as a tooltip on hover, that a
 * label with room offers none, and that a tooltip set on the label takes the place of the full
 * text.
 */
#include "core/widgets/elided_label.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

TEST(ElidedLabel, ACutTextShowsWholeOnHoverAndAnOwnTooltipWins)
{
    const QString whole = QStringLiteral("Transfer between warehouses • Adjustment (damage / loss) • Stock count");
    struct Case
    {
        const char *what;
        int width;
        QString ownTip;
        QString shown; // empty: no tip
    };
    const Case cases[] = {
        {"cut", 120, QString(), whole},
        {"whole", 900, QString(), QString()},
        {"cut with a tooltip of its own", 120, QStringLiteral("Stock moves"), QStringLiteral("Stock moves")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto window = TestUi::window();
        auto *label = new ElidedLabel(whole, window.get());
        label->setToolTip(c.ownTip);
        label->setGeometry(10, 10, c.width, 24);
        window->show();
        TestUi::settle();
        // QToolTip is shared by the whole application, so a tip left from before is cleared before
        // the hover.
        QToolTip::hideText();
        TestUi::settle();
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(label, &hover);
        // 500 only splits the widths in the table: 120 must cut the text and 900 must not.
        EXPECT_EQ(label->isElided(), c.width < 500);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.shown);
        QToolTip::hideText();
    }
}
