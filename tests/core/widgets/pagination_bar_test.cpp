#include "core/widgets/pagination_bar.h"
#include "support/widget_helpers.h"

#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(PaginationBar, ArrowsFollowThePageAndReportOnly)
{
    auto window = TestUi::window();
    QList<int> pages, sizes;
    auto *bar = new PaginationBar({.page = 1, .lastPage = 1, .total = 1, .perPage = 20,
                                   .onPage = [&pages](int p) { pages << p; },
                                   .onPerPage = [&sizes](int s) { sizes << s; }},
                                  window.get());
    bar->resize(700, bar->sizeHint().height());
    bar->show();
    // No singular form; an unknown page size shows the smallest.
    EXPECT_EQ(bar->totalText(), QStringLiteral("1 items"));
    EXPECT_EQ(bar->pageText(), QStringLiteral("Page 1 of 1"));
    EXPECT_FALSE(bar->backButton()->isEnabled());
    EXPECT_FALSE(bar->nextButton()->isEnabled());
    EXPECT_EQ(bar->sizeBox()->currentData().toInt(), 10);
    EXPECT_EQ(bar->sizeBox()->currentText(), QStringLiteral("10 per page"));

    bar->setPage(2, 3, 57, 25);
    EXPECT_TRUE(bar->backButton()->isEnabled());
    EXPECT_TRUE(bar->nextButton()->isEnabled());
    EXPECT_EQ(bar->sizeBox()->currentData().toInt(), 25);
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    EXPECT_EQ(pages, (QList<int>{3, 1}));
    // The bar holds no state: the page shown changes only when told.
    EXPECT_EQ(bar->pageText(), QStringLiteral("Page 2 of 3"));

    Q_EMIT bar->sizeBox()->activated(3);
    EXPECT_EQ(sizes, QList<int>{100});
    // Setting the page does not report a size choice.
    bar->setPage(1, 1, 0, 50);
    EXPECT_EQ(sizes, QList<int>{100});
}

TEST(PaginationBar, SpeaksArabicAndMirrorsItsArrows)
{
    auto english = TestUi::window();
    auto *ltr = new PaginationBar({.page = 2, .lastPage = 5, .total = 48}, english.get());
    auto arabic = TestUi::window(TestUi::egyptian());
    auto *rtl = new PaginationBar({.page = 2, .lastPage = 5, .total = 48}, arabic.get());
    EXPECT_EQ(rtl->totalText(), QStringLiteral("48 عنصر"));
    EXPECT_EQ(rtl->pageText(), QStringLiteral("صفحة 2 من 5"));
    EXPECT_EQ(rtl->backButton()->toolTip(), QStringLiteral("رجوع"));
    // Back points to the start edge in both directions: the same picture as English's Next.
    EXPECT_EQ(rtl->backButton()->icon().pixmap(20).toImage(), ltr->nextButton()->icon().pixmap(20).toImage());
}

} // namespace
