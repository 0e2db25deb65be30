/*
 * Measures where a PageScaffold puts its body, foot and floating button once the window has been
 * laid out. The cases cover a plain body with a maximum width, a scrolling body in both reading
 * directions, and a page without a maximum. The page fills a window of known size, so expected
 * positions follow from simple sums.
 */
#include "core/widgets/page_scaffold.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(PageScaffold, BodyAndFootAreCentredWithinTheMaximumWidth)
{
    auto window = TestUi::window(TestUi::english(), {1200, 800});
    auto *box = new QVBoxLayout(window.get());
    // Without margins the page is exactly as wide as the window, which the sums below rely on.
    box->setContentsMargins(0, 0, 0, 0);
    auto *body = new QLabel(QStringLiteral("form"));
    auto *save = new QPushButton(QStringLiteral("Save"));
    auto *add = new QPushButton(QStringLiteral("+"));
    auto *page = new PageScaffold({.title = QStringLiteral("Store profile"), .body = body, .floatingButton = add,
                                   .bottomBar = save, .maxWidth = 640},
                                  window.get());
    box->addWidget(page);
    // Geometry is only final once the pending layout events have been handled.
    QApplication::processEvents();

    EXPECT_EQ(body->width(), 640);
    // 1200 less 640 leaves 560, so 280 on either side.
    EXPECT_EQ(body->x(), (1200 - 640) / 2);
    EXPECT_EQ(save->width(), 640);
    EXPECT_EQ(save->mapTo(page, QPoint()).x(), (1200 - 640) / 2);
    ASSERT_TRUE(page->bottomStrip());
    // The bottom of a QRect is its last row inside, one less than top plus height, hence the 1
    // taken off here and below.
    EXPECT_EQ(page->bottomStrip()->geometry().bottom(), page->height() - 1);
    // The floating button sits over the page at the end corner, above the foot.
    EXPECT_EQ(add->geometry().right(), 1200 - 16 - 1);
    EXPECT_EQ(add->geometry().bottom(), page->bottomStrip()->y() - 16 - 1);
    EXPECT_TRUE(add->isVisible());
}

TEST(PageScaffold, AScrollingBodyKeepsItsColumnButItsBarAtThePageEdge)
{
    for (const auto &[locale, rtl] : {std::pair{TestUi::english(), false}, std::pair{TestUi::egyptian(), true}}) {
        auto window = TestUi::window(locale, {1200, 600});
        auto *box = new QVBoxLayout(window.get());
        box->setContentsMargins(0, 0, 0, 0);
        auto *content = new QLabel(QStringLiteral("form"));
        // Taller than the 600 of the window, so the vertical scroll bar has to appear.
        content->setMinimumHeight(2000);
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        auto *page = new PageScaffold({.title = QStringLiteral("Printing"), .body = scroll, .maxWidth = 640}, window.get());
        box->addWidget(page);
        QApplication::processEvents();

        // The scroll area keeps the full width, which is what puts its bar at the page edge; only
        // the content inside is narrowed.
        EXPECT_EQ(scroll->width(), 1200);
        EXPECT_EQ(content->width(), 640);
        // The content is centred in what the bar leaves free. A bar 10 wide would give (1200 - 10
        // - 640) / 2 = 275, and right to left 285, because the bar then takes up the left side.
        EXPECT_EQ(content->mapTo(page, QPoint()).x(), (1200 - scroll->verticalScrollBar()->width() - 640) / 2 + (rtl ? scroll->verticalScrollBar()->width() : 0));
        QScrollBar *bar = scroll->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        // Mapped to the page, because the bar's own position is relative to its parent inside the
        // scroll area.
        const QRect barRect(bar->mapTo(page, QPoint()), bar->size());
        if (rtl)
            EXPECT_EQ(barRect.left(), 0);
        else
            EXPECT_EQ(barRect.right(), page->width() - 1);
    }
}

TEST(PageScaffold, WithoutAMaximumTheBodyTakesTheWidth)
{
    auto window = TestUi::window(TestUi::egyptian(), {900, 600});
    auto *box = new QVBoxLayout(window.get());
    box->setContentsMargins(0, 0, 0, 0);
    auto *body = new QLabel(QStringLiteral("نموذج"));
    auto *add = new QPushButton(QStringLiteral("+"));
    auto *page = new PageScaffold({.title = QStringLiteral("فرع جديد"), .body = body, .floatingButton = add},
                                  window.get());
    box->addWidget(page);
    QApplication::processEvents();
    EXPECT_EQ(body->width(), 900);
    // No bottom bar was given, so there is no strip at all.
    EXPECT_EQ(page->bottomStrip(), nullptr);
    // Right to left: the end corner is on the left.
    EXPECT_EQ(add->x(), 16);
}

} // namespace
