#include "core/widgets/built_when_shown.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Counts its builds and labels each content with the locale it was built in.
class CountingPage final : public BuiltWhenShown
{
public:
    explicit CountingPage(QWidget *parent = nullptr) : BuiltWhenShown(parent) {}

    using BuiltWhenShown::buildNow;
    using BuiltWhenShown::content;

    int builds = 0;

private:
    void build() override
    {
        ++builds;
        setContent(new QLabel(locale().name()));
    }
};

QString shownText(const CountingPage &page)
{
    const auto *label = qobject_cast<const QLabel *>(page.content());
    return label ? label->text() : QString();
}

} // namespace

TEST(BuiltWhenShown, WaitsForItsWindowThenBuildsOnce)
{
    const std::unique_ptr<QWidget> window = TestUi::window();
    auto *page = new CountingPage;
    // A language change before the first showing builds nothing: the window decides it.
    page->setLocale(TestUi::egyptian());
    EXPECT_EQ(page->builds, 0);
    EXPECT_EQ(page->content(), nullptr);

    page->setParent(window.get());
    page->show();
    EXPECT_EQ(page->builds, 1);
    EXPECT_EQ(shownText(*page), TestUi::egyptian().name());

    page->hide();
    page->show();
    EXPECT_EQ(page->builds, 1);
}

TEST(BuiltWhenShown, BuildingAgainReplacesTheContent)
{
    const std::unique_ptr<QWidget> window = TestUi::window();
    auto *page = new CountingPage(window.get());
    page->buildNow();
    EXPECT_EQ(page->builds, 1);
    const QPointer<QWidget> first = page->content();

    // A language switch makes the whole page again (its page stack does); the part itself
    // does not rebuild on its own.
    page->setLocale(TestUi::standardArabic());
    EXPECT_EQ(page->builds, 1);
    page->buildNow();
    EXPECT_EQ(page->builds, 2);
    EXPECT_EQ(shownText(*page), TestUi::standardArabic().name());
    // The old content is out of sight at once and gone after the event loop.
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isHidden());
    TestUi::settle();
    EXPECT_FALSE(first);

    // Already built: showing does not build again.
    page->show();
    EXPECT_EQ(page->builds, 2);
}
