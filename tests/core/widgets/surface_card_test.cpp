#include "core/widgets/hover_lift.h"
#include "core/widgets/surface_card.h"
#include "support/widget_helpers.h"

#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

// A card inside a scrolled view inside another card (a form's cards, or the figures' tiles
// that rise under the pointer, in the shell's card): what the card holds is drawn where the
// card stands.
TEST(SurfaceCardNesting, ACardInsideAnotherCardsScrolledViewDrawsItsContentInPlace)
{
    struct Case
    {
        const char *name;
        std::function<QWidget *()> make;
    };
    const Case cases[] = {
        {"card", [] { return new SurfaceCard; }},
        {"rising tile", [] { return new HoverLift(true); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = TestUi::window(TestUi::english(), {420, 420});
        auto *outer = new SurfaceCard(nullptr, true);
        auto *outerLayout = new QVBoxLayout(outer);
        outerLayout->setContentsMargins(0, 60, 0, 0); // a top bar's height above the view
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 30, 20, 20);
        QWidget *inner = c.make();
        auto *innerLayout = new QVBoxLayout(inner);
        innerLayout->setContentsMargins(12, 12, 12, 12);
        auto *mark = new QWidget;
        mark->setFixedHeight(40);
        mark->setAutoFillBackground(true);
        QPalette palette = mark->palette();
        palette.setColor(QPalette::Window, Qt::red);
        mark->setPalette(palette);
        innerLayout->addWidget(mark);
        column->addWidget(inner);
        column->addStretch();
        scroll->setWidget(content);
        outerLayout->addWidget(scroll);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(outer);
        window->show();
        TestUi::settle();

        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        const QRect where(mark->mapTo(window.get(), QPoint(0, 0)), mark->size());
        for (const QPoint at : {where.center(), where.topLeft() + QPoint(3, 3), where.bottomRight() - QPoint(3, 3)})
            EXPECT_EQ(shot.pixelColor(at * shot.devicePixelRatio()), QColor(Qt::red)) << at.x() << "," << at.y();
        // Nothing red above the card's content: it was not drawn lower or higher.
        EXPECT_NE(shot.pixelColor(QPoint(where.center().x(), where.top() - 20) * shot.devicePixelRatio()), QColor(Qt::red));
    }
}
