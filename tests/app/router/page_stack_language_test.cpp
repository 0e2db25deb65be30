/*
 * Checks what a change of the window's language does to the pages on a PageStack. The fixture
 * stacks a plain word page, a framed page with typed work and a pushed word page that owes its
 * opener an outcome. Each test applies a language to the window, then reads the pages by depth:
 * plain pages are expected to be built again by their entry's function, while the Retranslatable
 * one stays and only changes its word.
 */
#include "app/router/page_stack.h"
#include "core/widgets/context.h"
#include "core/widgets/retranslatable.h"
#include "core/widgets/texts.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A page that says one word of the catalogue in the language it was made in.
QWidget *stackWordPage()
{
    // The label has no parent yet, so no window's language can be reached through it. Its text is
    // set once here, so only a rebuilt page can show another language.
    auto *page = new QLabel;
    page->setText(WidgetsTexts(l10nOf(page)).paginationNext());
    return page;
}

// A page holding typed work: it stays across a switch and puts its word in the new language.
class StackKeepingPage final : public QWidget, public Retranslatable
{
public:
    StackKeepingPage() : Retranslatable(this), word(new QLabel(this)), typed(new QLineEdit(this))
    {
        auto *column = new QVBoxLayout(this);
        column->addWidget(word);
        column->addWidget(typed);
        // Both children must exist by now. This first run already counts, so calls is 1 after
        // construction and tests compare against a count taken beforehand.
        retranslate();
    }

    void retranslate() override
    {
        ++calls;
        word->setText(WidgetsTexts(l10nOf(this)).paginationNext());
    }

    QLabel *word;
    QLineEdit *typed;
    int calls = 0;
};

class PageStackLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = TestUi::window(TestUi::english(), {800, 600});
        stack = new PageStack(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(stack);
        // The page with typed work stands in a frame, as the sign-in screens do.
        stack->replace({{QStringLiteral("/a"), Location(QStringLiteral("/a")), {}, [] { return stackWordPage(); }},
                        {QStringLiteral("/a/b"), Location(QStringLiteral("/a/b")), {}, [this] {
                             // The frame itself is not Retranslatable, so the stack has to notice
                             // the page inside it. Each run of this function points keeping at the
                             // newly made page.
                             auto *frame = new QWidget;
                             (new QVBoxLayout(frame))->addWidget(keeping = new StackKeepingPage);
                             return frame;
                         }}});
        stack->push({QStringLiteral("/a/b/c#1"), Location(QStringLiteral("/a/b/c")), {}, [] { return stackWordPage(); },
                     outcome});
        TestUi::settle();
    }

    void TearDown() override
    {
        // Deletes the stack and its pages as children of the window, while the fixture that the
        // page function captured is still alive. The raw pointers stack and keeping dangle from
        // here on.
        window.reset();
        TestUi::settle();
    }

    // Depth 0 is the bottom page. Use it for word pages only: at depth 1 the cast gives null,
    // because the frame is not a label.
    QString wordOn(int depth) const { return qobject_cast<QLabel *>(stack->pages().at(depth).widget.data())->text(); }

    std::unique_ptr<QWidget> window;
    PageStack *stack = nullptr;
    StackKeepingPage *keeping = nullptr;
    // Shared with the pushed entry, so the answer can still be read after that page is popped.
    std::shared_ptr<OverlayOutcome> outcome = std::make_shared<OverlayOutcome>();
};

TEST_F(PageStackLanguageTest, PagesBuiltAfterTheWindowsLanguageIsSetAreBornInIt)
{
    applyLanguage(window.get(), TestUi::egyptian());
    // Made before it joins the stack, as the router makes every page.
    stack->push({QStringLiteral("/d#2"), Location(QStringLiteral("/d")), {}, [] { return stackWordPage(); }});
    // Depth 3 is the fourth page, on top of the three from SetUp.
    EXPECT_EQ(wordOn(3), QString::fromUtf8("التالي"));
    EXPECT_EQ(QLocale().language(), QLocale::Arabic) << "the application's default follows the window";
}

TEST_F(PageStackLanguageTest, ASwitchRemakesEachPageForItsPlaceAndLetsAStackKeepingPageRetranslate)
{
    ASSERT_EQ(wordOn(0), QStringLiteral("Next"));
    // A QPointer turns null when its widget is deleted. Comparing raw addresses would prove less,
    // since a new page may reuse an old one's address.
    const QPointer<QWidget> firstBefore = stack->pages().at(0).widget;
    const QPointer<QWidget> topBefore = stack->pages().at(2).widget;
    // The member keeping would follow a rebuilt page, so this separate pointer is what proves that
    // the original survived.
    const QPointer<StackKeepingPage> keptBefore = keeping;
    keeping->typed->setText(QStringLiteral("half-typed"));
    const int callsBefore = keeping->calls;

    applyLanguage(window.get(), TestUi::egyptian());
    TestUi::settle();

    ASSERT_EQ(stack->count(), 3) << "the stack keeps its depth";
    ASSERT_TRUE(keptBefore);
    EXPECT_FALSE(firstBefore) << "a plain page is made again";
    EXPECT_FALSE(topBefore);
    EXPECT_EQ(wordOn(0), QString::fromUtf8("التالي"));
    EXPECT_EQ(wordOn(2), QString::fromUtf8("التالي"));
    EXPECT_EQ(stack->currentPage(), stack->pages().at(2).widget.data()) << "the page in front stays in front";
    EXPECT_TRUE(stack->currentPage()->isVisible());
    // The stack's entry holds the frame, which the layout made the parent of the keeping page.
    EXPECT_EQ(stack->pages().at(1).widget.data(), keeping->parentWidget()) << "the page with typed work stays";
    // Exactly one more call: retranslating twice for one switch would fail here too.
    EXPECT_EQ(keeping->calls, callsBefore + 1);
    EXPECT_EQ(keeping->word->text(), QString::fromUtf8("التالي"));
    EXPECT_EQ(keeping->typed->text(), QStringLiteral("half-typed"));

    // The remade page still answers whoever pushed it.
    EXPECT_FALSE(outcome->isDone());
    stack->popPage(std::any(true));
    ASSERT_TRUE(outcome->isDone());
    EXPECT_TRUE(std::any_cast<bool>(*outcome->value()));
}

TEST_F(PageStackLanguageTest, TheSameLanguageAgainRemakesNothing)
{
    const QPointer<QWidget> first = stack->pages().at(0).widget;
    const int calls = keeping->calls;
    applyLanguage(window.get(), TestUi::english());
    TestUi::settle();
    EXPECT_TRUE(first);
    // The page is not even asked to retranslate when the language stays the same.
    EXPECT_EQ(keeping->calls, calls);
}

} // namespace
