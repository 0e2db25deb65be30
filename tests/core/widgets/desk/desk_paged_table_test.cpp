/*
 * Checks the paged table while a request is still open as well as after its answer. A real cubit
 * asks a fake service for pages; the service notes the request, waits, and goes on when a test
 * supplies rows or an exception. The view follows the cubit, so the tests drive the cubit or click
 * the controls, then read the table, the pagination bar and the error view. A request has to be
 * made before it is answered, since nothing waits for the trigger earlier.
 */
#include "core/errors/api_exception.h"
#include "core/theme/app_icons.h"
#include "core/widgets/desk/desk_paged_table.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/state_switcher.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QComboBox>
#include <QCoroSignal>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A list service that answers only when the test says so, with what the test says.
class HeldService
{
public:
    // The returned function keeps a pointer to this service and reads it again after the wait, so
    // the service must outlive the cubit that calls it.
    PagedCubit<int>::Fetch fetch()
    {
        return [this](int page, int perPage, json::object) -> QCoro::Task<Paged<int>> {
            // Noted before the wait, so a test can check what was asked for while the answer is
            // still held back.
            calls.append({page, perPage});
            co_await qCoro(&m_answer, &QAction::triggered);
            // Read after the wait: the outcome is whatever was set just before the trigger, not
            // what held when the request was made.
            if (m_failure)
                std::rethrow_exception(m_failure);
            co_return m_page;
        };
    }

    // A negative total stands for the number of rows: answer({1, 2}) reports 2 items, while
    // answer({1, 2, 3}, 1, 4, 37) reports 37 with three rows on the page.
    void answer(QList<int> rows, qint64 page = 1, qint64 lastPage = 1, qint64 total = -1)
    {
        // Clears an earlier failure, which would otherwise be thrown again in place of this page.
        m_failure = nullptr;
        m_page = Paged<int>{rows, total < 0 ? rows.size() : total, page, lastPage};
        // The outcome has to be in place before this, because the trigger is what wakes the
        // waiting request.
        m_answer.trigger();
        TestUi::settle();
    }

    // Leaves the last page in place; it is not read, since the exception is thrown before the page
    // is returned.
    void fail(std::exception_ptr failure)
    {
        m_failure = std::move(failure);
        m_answer.trigger();
        TestUi::settle();
    }

    // Page and page size of the requests, in the order they were made.
    QList<QPair<int, int>> calls;

private:
    // Serves purely as a signal to wait on; it is attached to no menu or button.
    QAction m_answer;
    Paged<int> m_page;
    std::exception_ptr m_failure;
};

class DeskPagedTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = TestUi::window(TestUi::english(), {900, 600});
        auto *box = new QVBoxLayout(window.get());
        // The view takes the cubit by reference, so the cubit is made first and has to stay until
        // the view is gone.
        cubit = std::make_unique<PagedCubit<int>>(service.fetch());
        DeskPagedTable<int>::Params params;
        params.columns = {{QStringLiteral("Number"), [](const int &n) { return DeskCell::text(QString::number(n)); }}};
        params.empty = new EmptyState({AppIcons::receipt});
        view = new DeskPagedTable<int>(*cubit, std::move(params), window.get());
        box->addWidget(view);
        QApplication::processEvents();
    }
    // The window goes first because it owns the view, which refers to the cubit. Settling comes
    // last, to let deferred work finish.
    void TearDown() override
    {
        window.reset();
        cubit.reset();
        TestUi::settle();
    }

    QString shown() const { return view->table()->contentKey(); }

    MotionClock clock;
    HeldService service;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<PagedCubit<int>> cubit;
    // Owned by the window through its parent, so it dangles once the window is reset.
    DeskPagedTable<int> *view = nullptr;
};

TEST_F(DeskPagedTableTest, SkeletonUntilTheFirstPageThenTheRows)
{
    cubit->load();
    EXPECT_EQ(shown(), QStringLiteral("loading"));
    auto *skeleton = qobject_cast<SkeletonRows *>(view->table()->placeholder());
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton->rows(), 8);
    EXPECT_TRUE(view->isLoadingShown());
    // The bar shows from the start, before any page.
    EXPECT_TRUE(view->pagination()->isVisible());
    EXPECT_EQ(view->pagination()->pageText(), QStringLiteral("Page 1 of 1"));
    EXPECT_EQ(view->pagination()->totalText(), QStringLiteral("0 items"));

    // Three rows with a total of 37 and four pages: the bar must show the figures from the answer,
    // not ones worked out from the rows.
    service.answer({1, 2, 3}, 1, 4, 37);
    EXPECT_EQ(shown(), QStringLiteral("rows"));
    EXPECT_EQ(view->table()->rows(), (QList<int>{1, 2, 3}));
    EXPECT_FALSE(view->isLoadingShown());
    EXPECT_EQ(view->pagination()->pageText(), QStringLiteral("Page 1 of 4"));
    EXPECT_EQ(view->pagination()->totalText(), QStringLiteral("37 items"));
}

TEST_F(DeskPagedTableTest, AnEmptyFirstPageCrossFadesToTheEmptyView)
{
    cubit->load();
    // Lets any fade into the skeleton end first, so the fade seen below belongs to the change to
    // the empty view.
    clock.advance(StateSwitcher::durationMs);
    service.answer({});
    EXPECT_EQ(shown(), QStringLiteral("empty"));
    EXPECT_TRUE(view->table()->switcher()->isFading());
    clock.advance(StateSwitcher::durationMs);
    EXPECT_FALSE(view->table()->switcher()->isFading());
    EXPECT_TRUE(view->pagination()->isVisible());
}

TEST_F(DeskPagedTableTest, AFailedFirstLoadShowsTheErrorViewAndRetriesPageOne)
{
    // Starts at page 3 so that a retry of page 1 can be told from a repeat of the failed request.
    cubit->load(3);
    service.fail(std::make_exception_ptr(ApiException(QStringLiteral("offline"), 0)));
    ASSERT_TRUE(view->errorView());
    EXPECT_TRUE(view->errorView()->isOffline());
    EXPECT_FALSE(view->table()->isVisible());

    auto *retry = qobject_cast<QPushButton *>(view->errorView()->action());
    ASSERT_TRUE(retry);
    QTest::mouseClick(retry, Qt::LeftButton);
    TestUi::settle();
    EXPECT_EQ(service.calls.last(), (QPair<int, int>{1, 10}));
    // Checked before the answer comes: pressing retry alone takes the error away and brings the
    // skeleton back.
    EXPECT_EQ(view->errorView(), nullptr);
    EXPECT_EQ(shown(), QStringLiteral("loading"));
    EXPECT_TRUE(view->table()->isVisible());

    service.answer({7});
    EXPECT_EQ(shown(), QStringLiteral("rows"));
}

TEST_F(DeskPagedTableTest, PageAndSizeChangesKeepTheOldRowsUnderTheProgressLine)
{
    cubit->load();
    service.answer({1, 2, 3}, 1, 3, 25);
    clock.advance(StateSwitcher::durationMs);

    QTest::mouseClick(view->pagination()->nextButton(), Qt::LeftButton);
    EXPECT_EQ(service.calls.last(), (QPair<int, int>{2, 10}));
    EXPECT_TRUE(view->isLoadingShown());
    EXPECT_TRUE(view->progressLine()->isVisible());
    // Two pixels high along the top edge of the view, across its full width.
    EXPECT_EQ(view->progressLine()->geometry(), QRect(0, 0, view->width(), 2));
    EXPECT_EQ(shown(), QStringLiteral("rows"));
    EXPECT_EQ(view->table()->rows(), (QList<int>{1, 2, 3}));
    service.answer({4, 5, 6}, 2, 3, 25);
    EXPECT_EQ(view->table()->rows(), (QList<int>{4, 5, 6}));
    EXPECT_FALSE(view->isLoadingShown());

    QComboBox *sizes = view->pagination()->sizeBox();
    // Emitted by hand because a combo box sends this signal for a user's choice, not when code
    // sets the index.
    Q_EMIT sizes->activated(sizes->findData(25));
    // From page 2 at 10 a page to page 1 at 25: a new size starts over at the first page.
    EXPECT_EQ(service.calls.last(), (QPair<int, int>{1, 25}));
    EXPECT_EQ(view->table()->rows(), (QList<int>{4, 5, 6}));
    EXPECT_TRUE(view->isLoadingShown());

    // A failed reload leaves the page on screen and shows no error.
    service.fail(std::make_exception_ptr(ApiException(QStringLiteral("Server error"), 500)));
    EXPECT_EQ(view->errorView(), nullptr);
    EXPECT_EQ(view->table()->rows(), (QList<int>{4, 5, 6}));
    EXPECT_FALSE(view->isLoadingShown());
}

TEST_F(DeskPagedTableTest, ARepublishedPageDoesNotRebuildTheRows)
{
    cubit->load();
    service.answer({1, 2});
    QWidget *first = view->table()->rowWidget(0);
    ASSERT_TRUE(first);
    cubit->refresh();
    // Compares pointers, since a rebuilt row would show the same text and pass a check on content.
    EXPECT_EQ(view->table()->rowWidget(0), first);
    service.answer({1, 2});
}

} // namespace
