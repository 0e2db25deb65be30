/*
 * Drives the invoice screens as a user would, with clicks, keys and routes, in the whole program
 * over the fake service. A test signs in with `start`, opens a screen through the router and waits
 * until its data has arrived before it reads anything. It then compares what the widgets show with
 * the requests the server logged. The waits matter throughout: requests run asynchronously, so a
 * widget can exist well before its invoice does.
 */
#include "core/utils/fmt.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/desk/desk_paged_table.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/segmented_choice.h"
#include "features/invoices/ui/find_invoice_page.h"
#include "features/invoices/ui/invoice_details_page.h"
#include "features/invoices/ui/invoice_panel.h"
#include "features/invoices/ui/invoices_page.h"
#include "features/invoices/ui/return_page.h"
#include "invoices_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// Adds to the fixture the ways of reading these screens: segments, rows of values, menu entries
// and the last list query.
class InvoiceScreensTest : public InvoicesUiTest
{
protected:
    // Returns once the first page of rows is in and nothing is loading. The checks here don't stop
    // the test, so callers must assert the result, which is null when another page is shown.
    InvoicesPage *listPage()
    {
        app->router().go(QStringLiteral("/invoices"));
        TestUi::settle();
        auto *page = qobject_cast<InvoicesPage *>(app->router().currentPage());
        EXPECT_TRUE(page);
        if (page) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return page->list().state().page.has_value() && !page->list().state().loading; }, 8000));
        }
        return page;
    }
    static QStringList segmentValues(SegmentedChoice *choice)
    {
        QStringList values;
        for (const SegmentedChoice::Segment &segment : choice->segments())
            values << segment.value;
        return values;
    }
    // The segments are areas inside one widget, so the click goes to the centre of the wanted
    // area. `value` must be among the offered segments, otherwise there is no valid index.
    static void clickSegment(SegmentedChoice *choice, const QString &value)
    {
        const QStringList values = segmentValues(choice);
        const QPoint at = choice->segmentRect(int(values.indexOf(value))).center();
        QTest::mouseClick(choice, Qt::LeftButton, {}, at);
        TestUi::settle();
    }
    // Needs at least one list request in the log, so open the list first.
    QList<std::pair<QString, QString>> lastListQuery() const { return server->requestsTo("GET", "/invoices").last().query; }
    // A null `value` asks the opposite question: it is true only when the key is absent from the
    // query, which is how a removed filter is checked.
    bool queried(const QString &key, const QString &value) const
    {
        for (const auto &[k, v] : lastListQuery())
            if (k == key)
                return v == value;
        return value.isNull();
    }
    InvoiceDetailsPage *details(const QString &number)
    {
        // The null test comes before the wait, so a page that failed to open is reported and
        // returned as null instead of being used.
        auto *page = open<InvoiceDetailsPage>(QStringLiteral("/invoices/%1").arg(idOf(number)));
        EXPECT_TRUE(page && QTest::qWaitFor([&] { return page->invoice().has_value(); }, 8000));
        TestUi::settle();
        return page;
    }
    static QString shownValue(QWidget *page, const QString &label)
    {
        auto *value = page->findChild<QLabel *>(QStringLiteral("value:") + label);
        return value ? value->text() : QStringLiteral("<none>");
    }
    static QStringList menuEntries(InvoiceDetailsPage *page)
    {
        QStringList entries;
        for (QAction *action : page->moreMenu()->actions())
            entries << action->text();
        return entries;
    }
};

} // namespace

TEST_F(InvoiceScreensTest, TheListOffersAllOnlyWithBothViewsAndAllAddsTheTypeColumn)
{
    start();
    InvoicesPage *page = listPage();
    ASSERT_TRUE(page);
    // Being offered `all` doesn't make it the start: the first query still asks for `sale`.
    EXPECT_EQ(segmentValues(page->typeChoice()), (QStringList{"all", "sale", "sale_return", "purchase", "purchase_return"}));
    EXPECT_TRUE(queried("type", "sale"));
    EXPECT_FALSE(page->columnLabels().contains("Type"));

    clickSegment(page->typeChoice(), "all");
    // Waits for the query and for loading to end. The server logs the request before the page has
    // the answer, so the query alone would let the checks below see the old rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return queried("type", "all") && !page->list().state().loading; }, 8000));
    EXPECT_EQ(page->columnLabels(), (QStringList{"Invoice no.", "Type", "Date", "Customer", "Cashier", "Total", "Status"}));
    EXPECT_EQ(page->list().state().page->total, 10);

    QTest::mouseClick(page->creditChip(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queried("payment", "due") && !page->list().state().loading; }, 8000));
    // The chip is a toggle: the second click must take `payment` out of the query altogether.
    QTest::mouseClick(page->creditChip(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queried("payment", QString()) && !page->list().state().loading; }, 8000));

    clickSegment(page->typeChoice(), "purchase");
    ASSERT_TRUE(QTest::qWaitFor([&] { return queried("type", "purchase"); }, 8000));
    EXPECT_FALSE(page->columnLabels().contains("Type"));
}

TEST_F(InvoiceScreensTest, APurchasesOnlyUserStartsOnPurchasesWithoutAll)
{
    // The argument lists what is taken away, so this user keeps the purchase rights and loses
    // sales.
    start({QStringLiteral("sales.view")});
    InvoicesPage *page = listPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(segmentValues(page->typeChoice()), (QStringList{"purchase", "purchase_return"}));
    EXPECT_TRUE(queried("type", "purchase"));
}

TEST_F(InvoiceScreensTest, ThePanelReadsCancelledOnlyForACancelledInvoiceAndKeepsAlikeLines)
{
    start();
    // A status the list does not know, and two alike lines.
    json::object &odd = *server->state().findById("invoices", idOf(QStringLiteral("INV-000003")));
    // With an unknown status the panel falls back to the payment state, so INV-000003 reads "On
    // credit" rather than "Cancelled".
    odd["status"] = "draft";
    json::array items = odd.at("items").as_array();
    // Both lines now carry the same id and values; the panel must still show two rows and not
    // merge them.
    items.push_back(items[0]);
    odd["items"] = items;
    InvoicesPage *page = listPage();
    ASSERT_TRUE(page);
    struct Case
    {
        const char *number;
        const char *status;
        int lines;
    };
    // INV-000002 comes last on purpose for what follows: the payment button is looked for in the
    // panel that the loop leaves open.
    const Case cases[] = {{"INV-000004", "Cancelled", 1}, {"INV-000003", "On credit", 2}, {"INV-000002", "Partly paid", 2}};
    for (const Case &c : cases) {
        page->select(invoice(QString::fromLatin1(c.number)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->panel() && page->panel()->invoice().has_value(); }, 8000)) << c.number;
        EXPECT_EQ(page->panel()->valueOf("Status"), std::optional<QString>(QString::fromLatin1(c.status))) << c.number;
        EXPECT_EQ(page->panel()->lineRows().size(), c.lines) << c.number;
    }
    // The credit sale takes a payment here; the cancelled one offers no return.
    EXPECT_TRUE(page->panel()->findChild<QPushButton *>("invoice:recordPayment"));
    // Selecting nothing closes the panel, which must then be gone and not merely empty.
    page->select(std::nullopt);
    TestUi::settle();
    EXPECT_FALSE(page->panel());
}

TEST_F(InvoiceScreensTest, DetailsShowReturnsCreditAndTheActionsTheInvoiceTakes)
{
    start();
    InvoiceDetailsPage *page = details(QStringLiteral("INV-000005"));
    ASSERT_TRUE(page);
    // 64.51 is what remains of 77.52 after 13.01 came back. The negative amount starts with a
    // left-to-right mark, which keeps the minus in front of the digits in right-to-left text as
    // well.
    EXPECT_EQ(shownValue(page, "Net after returns"), QStringLiteral("64.51"));
    EXPECT_EQ(shownValue(page, "Returns"), QStringLiteral("\u200E-13.01"));
    EXPECT_EQ(shownValue(page, "Due"), QStringLiteral("<none>"));
    EXPECT_TRUE(page->returnButton());
    EXPECT_EQ(menuEntries(page), (QStringList{"Make a return", "Cancel invoice"}));

    page = details(QStringLiteral("PUR-000009"));
    ASSERT_TRUE(page);
    // The amount appears under its own label and takes the place of the "Due" row, so the two are
    // never shown together here.
    EXPECT_EQ(shownValue(page, "Credit balance"), QStringLiteral("13.68"));
    EXPECT_EQ(shownValue(page, "Due"), QStringLiteral("<none>"));

    page = details(QStringLiteral("INV-000004"));
    ASSERT_TRUE(page);
    // A cancelled invoice loses its return button and its menu entries, but the menu's button
    // itself stays on the page.
    EXPECT_FALSE(page->returnButton());
    EXPECT_TRUE(menuEntries(page).isEmpty());
    EXPECT_TRUE(page->findChild<QWidget *>("invoice:more"));

    page = details(QStringLiteral("PUR-000008"));
    ASSERT_TRUE(page);
    EXPECT_EQ(shownValue(page, "Due"), Fmt::money(210.4));
    EXPECT_EQ(menuEntries(page).first(), QStringLiteral("Record payment"));
}

TEST_F(InvoiceScreensTest, TheFinderSearchesARouteCodeOnceAndItsDetailsGoBackPastIt)
{
    start();
    // The list goes in first so that there is something under the finder for the later step back.
    app->router().go(QStringLiteral("/invoices"));
    TestUi::settle();
    // The colons of the receipt code are percent-encoded to pass as one query value. The finder
    // decodes them and splits the code into type and number.
    app->router().push(QStringLiteral("/invoices/find?code=TAVLINO%3Asale%3AINV-000002"));
    const QString detailsPath = QStringLiteral("/invoices/%1").arg(idOf(QStringLiteral("INV-000002")));
    ASSERT_TRUE(reaches(detailsPath));
    TestUi::settle();
    const QList<FakeApi::Request> finds = server->requestsTo("GET", "/invoices/find");
    // Exactly one request shows that the code from the route is searched once, not again when the
    // page settles.
    ASSERT_EQ(finds.size(), 1);
    EXPECT_EQ(finds[0].queryValue("type"), QStringLiteral("sale"));
    EXPECT_EQ(finds[0].queryValue("number"), QStringLiteral("INV-000002"));
    // One step back lands on the list, so the details must have taken the finder's place instead
    // of lying on top of it.
    EXPECT_TRUE(app->router().back());
    ASSERT_TRUE(reaches("/invoices"));
}

TEST_F(InvoiceScreensTest, TheFinderIgnoresBlanksAndReturnModeClosesOnlyAfterASavedReturn)
{
    start();
    // Opened through `open`, so `closed` and `closedWith` record when the finder closes and with
    // what.
    auto *finder = open<FindInvoicePage>(QStringLiteral("/invoices/find?return=1"));
    ASSERT_TRUE(finder);
    QLineEdit *edit = finder->numberField()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("   "));
    QTest::keyClick(edit, Qt::Key_Return);
    TestUi::settle();
    EXPECT_TRUE(server->requestsTo("GET", "/invoices/find").isEmpty());

    finder->numberField()->setText(QStringLiteral("INV-000001"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<ReturnPage *>(app->router().currentPage()); }, 8000));
    // Back without saving: the finder stays with its number.
    EXPECT_TRUE(app->router().back());
    // Compares with the same pointer: the finder has to survive under the return page, not be
    // built anew.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->router().currentPage() == finder; }, 8000));
    EXPECT_FALSE(closed);
    EXPECT_EQ(finder->numberField()->text(), QStringLiteral("INV-000001"));

    // The first search may still be finishing when the finder comes back, so the second click
    // waits until the button is idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finder->searchButton()->isBusy(); }, 8000));
    QTest::mouseClick(finder->searchButton(), Qt::LeftButton);
    ReturnPage *page = nullptr;
    // `loaded` is part of the wait because the next step reads the draft's lines, which come from
    // the fetched invoice.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        page = qobject_cast<ReturnPage *>(app->router().currentPage());
        return page && page->loaded();
    }, 8000));
    TestUi::settle();
    // One unit has to be chosen before saving, so that there is something to return. The saved
    // result then travels back through the finder, which closes with true.
    QTest::mouseClick(page->plusFor(ReturnDraft::lineId(page->draft().lines()[0].as_object())), Qt::LeftButton);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 8000));
    EXPECT_EQ(closedWith, std::optional<bool>(true));
}

TEST_F(InvoiceScreensTest, ArrowsOpenRowsInThePanelAndEscapeClosesIt)
{
    start();
    InvoicesPage *page = listPage();
    ASSERT_TRUE(page);
    // The keys go to the inner table widget, not to the paged frame around it.
    QWidget *table = page->table()->table();
    table->setFocus();
    // With no row selected yet, Down takes the first row, which is the highest sale number.
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->panel() && page->panel()->invoice().has_value(); }, 8000));
    EXPECT_EQ(Json::text(*page->panel()->invoice(), "number"), QStringLiteral("INV-000005"));
    QTest::keyClick(table, Qt::Key_Down);
    // The panel already holds an invoice here, so waiting for any invoice would pass at once; the
    // id shows that it has moved on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->panel() && page->panel()->invoiceId() == idOf("INV-000004"); }, 8000));
    QTest::keyClick(table, Qt::Key_Escape);
    TestUi::settle();
    EXPECT_FALSE(page->panel());
}

TEST_F(InvoiceScreensTest, ABlankCancelReasonSendsNothingAndAReasonCancels)
{
    start();
    InvoiceDetailsPage *page = details(QStringLiteral("INV-000003"));
    ASSERT_TRUE(page);
    // The wait below runs the event loop, during which the page could be deleted; the guarded
    // pointer then turns null instead of dangling.
    QPointer<InvoiceDetailsPage> alive(page);
    // Relies on cancelling being the last entry of the menu.
    page->moreMenu()->actions().last()->trigger();
    QLineEdit *field = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The prompt is searched for from the window because it isn't assumed to be inside the
        // page. A hidden field can be found too, hence the visibility test.
        field = window->findChild<QLineEdit *>(QStringLiteral("promptField"));
        return field && field->isVisible();
    }, 8000));
    QTest::qWait(350);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::keyClick(field, Qt::Key_Return);
    TestUi::settle();
    EXPECT_TRUE(server->requestsTo("POST", QStringLiteral("/invoices/%1/cancel").arg(idOf("INV-000003"))).isEmpty());
    EXPECT_TRUE(field->isVisible()) << "the prompt stays with its \"Required\"";

    QTest::keyClicks(field, QStringLiteral("Typed twice "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive && alive->invoice() && Json::text(*alive->invoice(), "status") == "cancelled"; }, 8000));
    const QList<FakeApi::Request> sent = server->requestsTo("POST", QStringLiteral("/invoices/%1/cancel").arg(idOf("INV-000003")));
    // Only the second Return may reach the server, so one request proves that the blank attempt
    // sent nothing.
    ASSERT_EQ(sent.size(), 1);
    // The text was typed with a blank at its end, and the reason must be sent trimmed.
    EXPECT_EQ(Json::text(sent[0].jsonObject(), "reason"), QStringLiteral("Typed twice"));
    EXPECT_FALSE(page->returnButton());
}
