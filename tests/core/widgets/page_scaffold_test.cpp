#include "core/widgets/page_scaffold.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(PageScaffold, BodyAndFootAreCentredWithinTheMaximumWidth)
{
    auto window = TestUi::window(TestUi::english(), {1200, 800});
    auto *box = new QVBoxLayout(window.get());
    box->setContentsMargins(0, 0, 0, 0);
    auto *body = new QLabel(QStringLiteral("form"));
    auto *save = new QPushButton(QStringLiteral("Save"));
    auto *add = new QPushButton(QStringLiteral("+"));
    auto *page = new PageScaffold({.title = QStringLiteral("Store profile"), .body = body, .floatingButton = add,
                                   .bottomBar = save, .maxWidth = 640},
                                  window.get());
    box->addWidget(page);
    QApplication::processEvents();

    EXPECT_EQ(body->width(), 640);
    EXPECT_EQ(body->x(), (1200 - 640) / 2);
    EXPECT_EQ(save->width(), 640);
    EXPECT_EQ(save->mapTo(page, QPoint()).x(), (1200 - 640) / 2);
    ASSERT_TRUE(page->bottomStrip());
    EXPECT_EQ(page->bottomStrip()->geometry().bottom(), page->height() - 1);
    // The floating button sits over the page at the end corner, above the foot.
    EXPECT_EQ(add->geometry().right(), 1200 - 16 - 1);
    EXPECT_EQ(add->geometry().bottom(), page->bottomStrip()->y() - 16 - 1);
    EXPECT_TRUE(add->isVisible());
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
    EXPECT_EQ(page->bottomStrip(), nullptr);
    // Right to left: the end corner is on the left.
    EXPECT_EQ(add->x(), 16);
}

} // namespace
