/*
 * Runs a paged list against a fake server and checks two things after a step: the query the list
 * sent and what it then shows. The fixture signs in and stocks a table of 23 rows; make() builds a
 * list on a pinned clock and waits out its first load. A case then works the toolbar, the
 * pagination bar or the cubit, waits with settleLoad(), and reads lastQuery() beside the cubit's
 * state. Two kinds of time are in play: the search delay runs on the fake clock, while replies
 * arrive in real time through the event loop.
 */
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/lists/list_toolbar.h"
#include "core/widgets/lists/on_shown.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/pagination_bar.h"
#include "list_routes.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/fake_clock.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// Cases name only the options they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

constexpr auto kPath = "/lists/expenses";

// Returns the first value sent under the key. The marker for a missing key lets a case tell a
// parameter that was left out from one sent with an empty value.
QString queryValue(const QList<std::pair<QString, QString>> &query, const QString &key)
{
    for (const auto &[k, v] : query) {
        if (k == key)
            return v;
    }
    return QStringLiteral("<absent>");
}

class ApiPagedListTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
        json::array &rows = server->state().table("expenses");
        // The totals in the cases count on exactly the rows added below, so whatever the table
        // held goes first.
        rows.clear();
        for (int i = 1; i <= 23; ++i) {
            // Each row is dated id days after 1 March, so id 1 falls on 2 March and id 23 on 24
            // March. Every third row is open (3, 6, up to 21), which makes 7 open and 16 paid.
            // Cases check these totals, so a change here changes their numbers.
            rows.push_back(json::object{{"id", i},
                                        {"title", i % 2 ? "rent " + std::to_string(i) : "power " + std::to_string(i)},
                                        {"status", i % 3 ? "paid" : "open"},
                                        {"date", QDate(2024, 3, 1).addDays(i).toString(Qt::ISODate).toStdString()}});
        }
    }

    // The first load is over when this returns, so a case can count its own requests from there.
    std::unique_ptr<ApiPagedList> make(ListFilters filters = {})
    {
        // Set before the list is built, so that date presets count from 15 March 2024 and not from
        // the day the test runs.
        clock.setNow(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        auto list = std::make_unique<ApiPagedList>(
            *client, ApiPagedList::Params{.path = QString::fromLatin1(kPath),
                                          .filters = {},
                                          .itemBuilder = [](QWidget *, const json::object &row) -> QWidget * {
                                              return new QLabel(Json::qstr(row.at("title").get_string()));
                                          },
                                          .header = {},
                                          .toolbar = std::move(filters),
                                          .clock = &clock,
                                          .picker = {}});
        settleLoad(*list);
        return list;
    }

    // Runs the event loop until the cubit stops loading, for at most 5 seconds. It returns at once
    // if no load is under way, so call it after the step that starts one. A timeout ends only this
    // function: the case is marked as failed but carries on.
    void settleLoad(ApiPagedList &list)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list.cubit()->state().loading; }, 5000));
    }

    // Counts the GETs to this path from all lists of a case, so most checks compare with a number
    // taken just before the step.
    int requests() const { return int(server->requestsTo(QStringLiteral("GET"), QString::fromLatin1(kPath)).size()); }
    QList<std::pair<QString, QString>> lastQuery() const
    {
        return FakeApi::ListControl::lastQuery(*server, QString::fromLatin1(kPath));
    }

    FakeClock clock;
};

} // namespace

TEST_F(ApiPagedListTest, LoadsTheFirstPageAtOnceWithPagingAndNoToolbarUnlessAsked)
{
    auto list = make();
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(queryValue(lastQuery(), "page"), "1");
    EXPECT_EQ(queryValue(lastQuery(), "per_page"), "10");
    // With no option set there is no toolbar at all, rather than an empty one.
    EXPECT_EQ(list->toolbar(), nullptr);
    EXPECT_EQ(list->list()->situation(), "rows");
    EXPECT_EQ(list->list()->paginationBar()->totalText(), "23 items");

    // Dates alone make a toolbar that has a date bar but no top row.
    auto dated = make({.dates = true});
    ASSERT_NE(dated->toolbar(), nullptr);
    EXPECT_EQ(dated->toolbar()->topRow(), nullptr);
    EXPECT_NE(dated->toolbar()->dateBar(), nullptr);
}

TEST_F(ApiPagedListTest, TypingSendsOneSearchAfterTheLastKeyAndClearingDropsIt)
{
    auto list = make({.search = true});
    auto window = TestUi::window();
    // The window becomes the parent while the unique_ptr still owns the list. The list.reset() at
    // the end must run before the window goes, or the list would be deleted twice: the window is
    // declared later and so is destroyed first.
    list->setParent(window.get());
    list->show();
    SearchField *field = list->toolbar()->searchField();
    const int before = requests();

    QTest::keyClicks(field->edit(), "abc");
    // One millisecond short of the delay nothing may be sent; the next millisecond sends a single
    // request for all three keys.
    clock.advance(SearchField::debounceMs - 1);
    TestUi::settle();
    EXPECT_EQ(requests(), before);
    clock.advance(1);
    settleLoad(*list);
    EXPECT_EQ(requests(), before + 1);
    EXPECT_EQ(queryValue(lastQuery(), "search"), "abc");
    EXPECT_EQ(queryValue(lastQuery(), "page"), "1");

    field->clearButton()->click();
    clock.advance(SearchField::debounceMs);
    settleLoad(*list);
    EXPECT_EQ(requests(), before + 2);
    // An empty search is left out of the query, not sent as an empty value.
    EXPECT_EQ(queryValue(lastQuery(), "search"), "<absent>");

    // Escape clears a typed text, then gives the focus away.
    field->edit()->setFocus();
    QTest::keyClicks(field->edit(), "x");
    QTest::keyClick(field->edit(), Qt::Key_Escape);
    EXPECT_TRUE(field->edit()->text().isEmpty());
    list.reset();
    clock.advance(SearchField::debounceMs); // the pending report died with the field
}

TEST_F(ApiPagedListTest, SortPickedAgainFlipsAndAnotherStartsInItsOwnDirection)
{
    // The third value of an option is its starting direction, false for descending. Date is listed
    // first and is therefore current, although the first request names no sort.
    auto list = make({.sorts = {{"date", "Date", false}, {"title", "Title", true}}});
    SortMenu *sort = list->toolbar()->sortMenu();
    EXPECT_EQ(queryValue(lastQuery(), "sort"), "<absent>");
    EXPECT_FALSE(sort->current().ascending);
    EXPECT_TRUE(sort->text().endsWith(": Date"));

    struct Step
    {
        int pick;
        const char *sort, *dir;
    };
    // Date already stands at descending, so the first pick flips it to asc and the second back to
    // desc. Title begins at its own asc and then flips. Going back to date begins at desc again.
    const Step steps[] = {{0, "date", "asc"}, {0, "date", "desc"}, {1, "title", "asc"}, {1, "title", "desc"},
                          {0, "date", "desc"}};
    for (const Step &step : steps) {
        sort->pick(step.pick);
        settleLoad(*list);
        EXPECT_EQ(queryValue(lastQuery(), "sort"), step.sort);
        EXPECT_EQ(queryValue(lastQuery(), "dir"), step.dir);
    }
    // The last step sorts by date, newest first, so the row of 24 March leads: id 23.
    const json::object &first = list->cubit()->state().page->data.front();
    EXPECT_EQ(first.at("id").to_number<int>(), 23);
}

TEST_F(ApiPagedListTest, ChipsSetTheirFilterAndANoneChipRemovesIt)
{
    // A chip with a null value stands for no filter, and it is the one selected at the start.
    auto list = make({.chips = ChipFilter{"status", {{nullptr, "All"}, {"paid", "Paid"}, {"open", "Open"}}}});
    Chips *chips = list->toolbar()->chips();
    EXPECT_TRUE(chips->chips().at(0)->isSelected());

    // Leaving page 1 first makes the page check below mean something: the chip has to reset the
    // page, since the 7 open rows fit on one page and have no page 3.
    list->cubit()->load(3);
    settleLoad(*list);
    chips->chips().at(2)->click();
    settleLoad(*list);
    EXPECT_EQ(queryValue(lastQuery(), "status"), "open");
    EXPECT_EQ(queryValue(lastQuery(), "page"), "1");
    EXPECT_TRUE(chips->chips().at(2)->isSelected());
    EXPECT_EQ(list->cubit()->state().page->total, 7);
    const int rebuilds = chips->rebuilds();

    // Tapping the selected chip reloads page 1 without rebuilding the chips.
    const int before = requests();
    chips->chips().at(2)->click();
    settleLoad(*list);
    EXPECT_EQ(requests(), before + 1);
    EXPECT_EQ(chips->rebuilds(), rebuilds);

    chips->chips().at(0)->click();
    settleLoad(*list);
    EXPECT_EQ(queryValue(lastQuery(), "status"), "<absent>");
    EXPECT_TRUE(chips->chips().at(0)->isSelected());
}

TEST_F(ApiPagedListTest, DatesGoToFromAndTo)
{
    auto list = make({.dates = true});
    // With today at 15 March the week runs from 9 to 15 March, both ends included. Those are the
    // dates of ids 8 to 14, hence the total of 7.
    list->toolbar()->dateBar()->pick(DatePreset::week);
    settleLoad(*list);
    EXPECT_EQ(queryValue(lastQuery(), "from"), "2024-03-09");
    EXPECT_EQ(queryValue(lastQuery(), "to"), "2024-03-15");
    EXPECT_EQ(list->cubit()->state().page->total, 7);

    list->toolbar()->dateBar()->pick(DatePreset::all);
    settleLoad(*list);
    EXPECT_EQ(queryValue(lastQuery(), "from"), "<absent>");
    EXPECT_EQ(queryValue(lastQuery(), "to"), "<absent>");
}

TEST_F(ApiPagedListTest, PaginationBarPagesAndResizes)
{
    // 23 rows at 10 a page make 3 pages, so page 1 has a next page but none before it.
    auto list = make();
    PaginationBar *bar = list->list()->paginationBar();
    EXPECT_FALSE(bar->backButton()->isEnabled());
    EXPECT_TRUE(bar->nextButton()->isEnabled());

    bar->nextButton()->click();
    settleLoad(*list);
    EXPECT_EQ(queryValue(lastQuery(), "page"), "2");
    EXPECT_EQ(bar->pageText(), "Page 2 of 3");

    // Calls the bar's callback directly instead of working its control. One page of 25 holds all
    // 23 rows, so page 2 is gone: the list must return to page 1, and both buttons go off.
    bar->params().onPerPage(25);
    settleLoad(*list);
    EXPECT_EQ(queryValue(lastQuery(), "page"), "1");
    EXPECT_EQ(queryValue(lastQuery(), "per_page"), "25");
    EXPECT_FALSE(bar->backButton()->isEnabled());
    EXPECT_FALSE(bar->nextButton()->isEnabled());
}

TEST_F(ApiPagedListTest, AFailedReloadKeepsTheRowsAndAFailedFirstLoadOffersRetry)
{
    auto list = make();
    // The two faults are used up in turn, the first by this list's refresh and the second by the
    // first load of the fresh list below. The retry after that meets a good reply.
    server->inject(QStringLiteral("GET"), QString::fromLatin1(kPath), FakeApi::Fault::answer(FakeApi::Response::error(500, "Boom")).times(2));
    list->cubit()->refresh();
    settleLoad(*list);
    EXPECT_TRUE(list->cubit()->state().error);
    EXPECT_EQ(list->list()->situation(), "rows");
    EXPECT_FALSE(list->list()->paginationBar()->isHidden());

    // This list has no earlier page to fall back on, so the same fault that left the rows above in
    // place brings up the error view here.
    auto fresh = std::make_unique<ApiPagedList>(
        *client, ApiPagedList::Params{.path = QString::fromLatin1(kPath),
                                      .itemBuilder = [](QWidget *, const json::object &) { return new QLabel; },
                                      .clock = &clock});
    settleLoad(*fresh);
    EXPECT_EQ(fresh->list()->situation(), "error");
    ASSERT_NE(fresh->list()->errorView(), nullptr);
    const int before = requests();
    auto *retry = fresh->list()->errorView()->findChild<QAbstractButton *>();
    ASSERT_NE(retry, nullptr);
    retry->click();
    settleLoad(*fresh);
    EXPECT_EQ(requests(), before + 1);
    EXPECT_EQ(fresh->list()->situation(), "rows");
}

// A garbled page (rows that are not a list, paging figures of 0 or in words) is a failed
// page: the list offers "Try again" and never asks the service for page 0; the next good
// reply brings the list back.
TEST_F(ApiPagedListTest, AGarbledPageIsAFailedPageAndTheNextGoodReplyRestoresTheList)
{
    // The reply is valid JSON, says ok and comes with status 200, so only reading the rows and the
    // paging figures can show that it is unusable.
    const QByteArray garbled = R"({"ok":true,"data":{"rows":"?"},"meta":{"total":"?","page":0,"last_page":"none"}})";
    // Injected before make(), so that the very first load takes the fault.
    server->inject(QStringLiteral("GET"), QString::fromLatin1(kPath), FakeApi::Fault::answer(200, garbled).times(1));
    // English is fixed because the message is compared word for word below. The window is also
    // declared before the list, so the list is destroyed first and leaves its parent in time; the
    // other way round it would be deleted twice.
    auto window = TestUi::window(TestUi::english());
    auto list = make();
    list->setParent(window.get());
    list->show();
    TestUi::settle();
    EXPECT_FALSE(list->cubit()->state().page.has_value());
    EXPECT_EQ(list->list()->situation(), "error");
    ASSERT_NE(list->list()->errorView(), nullptr);
    QStringList shown;
    for (const QLabel *label : list->list()->errorView()->findChildren<QLabel *>())
        shown << label->text();
    EXPECT_TRUE(shown.contains("The server sent a reply that could not be read. Try again in a moment."))
        << shown.join(" | ").toStdString();

    auto *retry = list->list()->errorView()->findChild<QAbstractButton *>();
    ASSERT_NE(retry, nullptr);
    retry->click();
    settleLoad(*list);
    EXPECT_EQ(queryValue(lastQuery(), "page"), "1");
    EXPECT_EQ(list->list()->situation(), "rows");
    EXPECT_EQ(list->list()->paginationBar()->totalText(), "23 items");

    // On page 2, a garbled reload keeps page 2 on screen and the next reload asks for page 2.
    list->cubit()->load(2);
    settleLoad(*list);
    server->inject(QStringLiteral("GET"), QString::fromLatin1(kPath), FakeApi::Fault::answer(200, garbled).times(1));
    list->cubit()->refresh();
    settleLoad(*list);
    ASSERT_TRUE(list->cubit()->state().page.has_value());
    EXPECT_EQ(list->cubit()->state().page->page, 2);
    EXPECT_EQ(list->list()->situation(), "rows");
    // Had the page figure of the garbled reply been taken over, this refresh would ask for page 0.
    list->cubit()->refresh();
    settleLoad(*list);
    EXPECT_EQ(queryValue(lastQuery(), "page"), "2");
    EXPECT_FALSE(list->cubit()->state().error);
    // Goes back over all requests of the case, the retry and the reloads included. A request
    // without a page would give an empty string here and pass.
    for (const FakeApi::Request &request : server->requestsTo(QStringLiteral("GET"), QString::fromLatin1(kPath)))
        EXPECT_NE(request.queryValue(QStringLiteral("page")).value_or(QString()), QStringLiteral("0"));
}

// However the service counts the pages of nothing (1, or 0 as its sync pull does), an empty
// list is the empty view, never a reply that could not be read.
TEST_F(ApiPagedListTest, AnEmptyListShowsTheEmptyViewWithoutPagination)
{
    server->state().table("expenses").clear();
    for (const bool noPages : {false, true}) {
        SCOPED_TRACE(noPages ? "last page 0" : "last page 1");
        server->setEmptyListsHaveNoPages(noPages);
        // Asks the server directly first, to prove that the switch changes last_page. Without this
        // both rounds could be testing the same reply.
        const json::object reply = TestSupport::await(client->get(QString::fromLatin1(kPath)));
        EXPECT_EQ(Json::integer(*Json::objectAt(reply, "meta"), "last_page"), noPages ? 0 : 1);
        auto list = make();
        EXPECT_FALSE(list->cubit()->state().error);
        EXPECT_EQ(list->list()->situation(), "empty");
        EXPECT_TRUE(list->list()->paginationBar()->isHidden());
        ASSERT_TRUE(list->cubit()->state().page.has_value());
        // The state holds 1 in both rounds, even when the service sent 0.
        EXPECT_EQ(list->cubit()->state().page->lastPage, 1);
    }
}

TEST_F(ApiPagedListTest, AHeaderControlThatChangesTheListOutlivesItsOwnPress)
{
    // The header is rebuilt from every state, and the press below moves the state at once:
    // the pressed button must still be there when its handler carries on.
    ApiPagedList *self = nullptr;
    bool aliveAfterFilter = false;
    int built = 0;
    auto window = TestUi::window();
    auto *list = new ApiPagedList(*client,
                      ApiPagedList::Params{.path = QString::fromLatin1(kPath),
                                           .filters = {},
                                           .itemBuilder = [](QWidget *, const json::object &row) -> QWidget * {
                                               return new QLabel(Json::qstr(row.at("title").get_string()));
                                           },
                                           .header = [&](QWidget *, const PagedState<json::object> &) -> QWidget * {
                                               ++built;
                                               auto *button = new QPushButton(QStringLiteral("Open only"));
                                               // The button is captured by value because the local
                                               // pointer is gone when the click comes. The rest are
                                               // locals of the test declared before the window, so
                                               // they outlive the list that the window deletes.
                                               QObject::connect(button, &QPushButton::clicked, button, [&, button] {
                                                   // A QPointer turns null when its widget is deleted,
                                                   // so it can be asked after the call without touching
                                                   // a dead button.
                                                   QPointer<QPushButton> me(button);
                                                   // The task is detached rather than awaited, so that
                                                   // the next line runs straight after the state has
                                                   // moved, before control returns to the event loop.
                                                   Uncaught::detach(self->cubit()->setFilter(QStringLiteral("status"), "open"));
                                                   aliveAfterFilter = !me.isNull();
                                               });
                                               return button;
                                           },
                                           .toolbar = {},
                                           .clock = &clock,
                                           .picker = {}});
    // The handler reads self only when the button is pressed, so setting it after construction is
    // early enough.
    self = list;
    settleLoad(*list);
    list->setParent(window.get());
    list->show();
    TestUi::settle();
    auto *button = qobject_cast<QPushButton *>(list->list()->headerView());
    ASSERT_TRUE(button);
    const int before = built;

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(aliveAfterFilter);
    settleLoad(*list);
    TestUi::settle();
    EXPECT_EQ(queryValue(lastQuery(), "status"), "open");
    EXPECT_GT(built, before);
    // The header is fetched again because the button pointer taken above may belong to a header
    // that has been replaced.
    EXPECT_NE(list->list()->headerView(), nullptr);
}
