/*
 * Runs the contact profile page and the account statement view against the fake service and checks
 * what they show, what they request and what files they write. A test seeds tables or rights
 * first, then calls start() to sign in and build the window, and puts the widget into the host
 * layout, where it loads by itself. Waits poll the widget's state or the server's request record,
 * because replies arrive through the event loop. Faults are queued just before the load they
 * should hit and used up once, so the next load gets a normal reply.
 */
#include "contacts_fixture.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/error_state.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/lists/date_range_bar.h"
#include "core/widgets/lists/paged_list.h"
#include "core/widgets/lists/search_field.h"
#include "features/contacts/ui/contact_profile_page.h"
#include "features/contacts/ui/statement_view.h"
#include "features/staff/ui/person_log.h"
#include "support/pdf_tools.h"
#include "support/xlsx_tools.h"

#include <QFile>
#include <QGlyphRun>
#include <QJsonObject>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

using FakeApi::Fault;
using TestSupport::await;

namespace {

class ContactProfileTest : public ContactsUiTest
{
protected:
    // Needs start() first, since that makes the host layout. It returns without waiting for the
    // profile to arrive, so a caller can also watch a load that fails; use loaded() when a reply
    // is expected.
    ContactProfilePage *openProfile(qint64 id)
    {
        auto *page = new ContactProfilePage(*services->api, id, clock.get());
        host->addWidget(page);
        TestUi::settle();
        return page;
    }
    // A failed load does not raise the revision, so this gives false after 8 seconds when the
    // profile never arrives. With the default of 1 it is already true once one load has succeeded;
    // waiting for a second needs a higher number.
    static bool loaded(ContactProfilePage *page, int revision = 1)
    {
        const bool done = QTest::qWaitFor([&] { return page->revision() >= revision && page->tabs(); }, 8000);
        TestUi::settle();
        return done;
    }
    // True for any end of the load, including "error" and "empty", so a caller that needs rows
    // must check situation() as well.
    static bool settled(StatementView *view)
    {
        const bool done = QTest::qWaitFor([&] { return view->situation() != "loading"; }, 8000);
        TestUi::settle();
        return done;
    }
    // Takes the real path, such as /contacts/4/statement, while inject() takes the route pattern
    // with :id. With nothing sent yet it gives an empty request, and the waits below use its empty
    // query to mean "not asked yet".
    FakeApi::Request lastTo(const QString &path) const
    {
        const QList<FakeApi::Request> sent = server->requestsTo("GET", path);
        return sent.isEmpty() ? FakeApi::Request{} : sent.last();
    }
    // A null log gives an empty list, so a history that was not built shows up as a failed
    // comparison and not as a crash.
    QStringList variantLabels(PersonLog *log) const
    {
        QStringList out;
        if (log)
            for (const LogVariant &variant : log->variants())
                out << variant.label;
        return out;
    }
};

} // namespace

TEST_F(ContactProfileTest, TheFirstFailureShowsTheErrorAndLaterOnesKeepThePage)
{
    start();
    // Queued before the page is opened, because opening it starts the load. It answers one
    // request, so the retry below gets the real profile.
    server->inject("GET", "/contacts/:id/profile", Fault::answer(FakeApi::Response::error(500, "Down.")).times(1));
    ContactProfilePage *page = openProfile(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->error() != nullptr; }, 8000));
    TestUi::settle();
    EXPECT_EQ(page->tabs(), nullptr);
    ErrorState *error = page->findChild<ErrorState *>();
    ASSERT_NE(error, nullptr);
    await(page->load()); // "Try again"
    ASSERT_TRUE(loaded(page));
    const QStringList tabs = page->tabLabels();

    server->inject("GET", "/contacts/:id/profile", Fault::answer(FakeApi::Response::error(500, "Down.")).times(1));
    await(page->load());
    TestUi::settle();
    EXPECT_NE(page->error(), nullptr);
    // One success between two failures leaves the revision at 1: a failed load does not count.
    EXPECT_EQ(page->revision(), 1);
    ASSERT_NE(page->tabs(), nullptr) << "the contact stays on screen";
    EXPECT_EQ(page->tabLabels(), tabs);
    // The second failure is reported through error() alone; the full error view would take the
    // place of the contact that is still shown.
    EXPECT_EQ(page->findChild<ErrorState *>(), nullptr);
}

TEST_F(ContactProfileTest, CardsAndTabsFollowTheTypeAndTheRights)
{
    start();
    struct Case
    {
        qint64 id;
        QStringList cards;
        QStringList invoices;
    };
    // Contact 4 is only sold to, 9 is only bought from, and 13 is both. So 13 has seven cards,
    // with sales and purchases side by side but one returns card, and its invoice log offers all
    // four kinds.
    const QList<Case> cases = {
        {4, {"sales", "returns", "received", "paid_out", "unpaid_invoices", "last_invoice_at"}, {"Sales", "Returns Sales"}},
        {9, {"purchases", "returns", "received", "paid_out", "unpaid_invoices", "last_invoice_at"},
         {"Purchases", "Returns Purchases"}},
        {13, {"sales", "purchases", "returns", "received", "paid_out", "unpaid_invoices", "last_invoice_at"},
         {"Sales", "Returns Sales", "Purchases", "Returns Purchases"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        ContactProfilePage *page = openProfile(c.id);
        ASSERT_TRUE(loaded(page));
        EXPECT_EQ(page->tabLabels(), (QStringList{"Overview", "Invoices", "Payments", "Account statement"}));
        EXPECT_EQ(page->cardLabels(), c.cards);
        EXPECT_EQ(variantLabels(page->invoiceLog()), c.invoices);
        EXPECT_EQ(variantLabels(page->paymentLog()), (QStringList{"All", "In", "Out"}));
        // deleteLater() waits for the event loop, so the page is let go here before the next case
        // adds its own to the same layout.
        page->deleteLater();
        TestUi::settle();
    }

    // Invoice histories carry no all_branches; payment histories do.
    ContactProfilePage *page = openProfile(4);
    ASSERT_TRUE(loaded(page));
    // Opening the tab is what sends the invoice request, so the check waits for a query to appear.
    page->tabs()->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lastTo("/invoices").query.isEmpty(); }, 5000));
    EXPECT_EQ(lastTo("/invoices").queryValue("contact_id"), "4");
    EXPECT_EQ(lastTo("/invoices").queryValue("type"), "sale");
    // nullopt means the key was left out altogether, which is different from sending it empty.
    EXPECT_EQ(lastTo("/invoices").queryValue("all_branches"), std::nullopt);
    page->tabs()->tabBar()->setCurrentIndex(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lastTo("/payments").query.isEmpty(); }, 5000));
    EXPECT_EQ(lastTo("/payments").queryValue("contact_id"), "4");
    EXPECT_EQ(lastTo("/payments").queryValue("all_branches"), "1");
    const json::object stats = page->stats();
    EXPECT_EQ(Json::num(stats.at("sales").as_object(), "count"), 1);
}

// A tax number after its Arabic label keeps its digit groups in the order typed: inside the
// right-to-left line they were laid out from the right ("789-456-123").
TEST_F(ContactProfileTest, ATaxNumberReadsAsTypedInArabic)
{
    // Changed before start(), so the number is in place when the profile is fetched.
    for (json::value &row : server->state().table("contacts"))
        if (Json::intOpt(row.as_object(), "id") == 4)
            row.as_object()["tax_number"] = "123-456-789";
    start(SeedUsers::ownerEmail, SeedUsers::ownerPassword, TestUi::egyptian(), {1024, 768});
    ContactProfilePage *page = openProfile(4);
    ASSERT_TRUE(loaded(page));
    QLabel *tax = nullptr;
    // Looks for the middle group alone, so the label is found whatever text or direction marks
    // surround the number.
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->text().contains(QStringLiteral("456")))
            tax = label;
    ASSERT_NE(tax, nullptr);
    ASSERT_EQ(tax->layoutDirection(), Qt::RightToLeft);
    // A picture to look at. Nothing is asserted on it, and a failed save does not fail the test.
    window->grab().save(QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/contact_profile_tax_ar_1024.png"));

    // QLabel does not tell where its glyphs land, so the same text and font are laid out again,
    // right to left. The very wide line keeps it from wrapping.
    QTextLayout layout(tax->text(), tax->font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    // Finds the left edge of a group on the line. One group may be split over several glyph runs,
    // so the smallest left edge of them counts.
    const auto leftOf = [&](const QString &group) {
        qreal left = std::numeric_limits<qreal>::max();
        for (const QGlyphRun &run : line.glyphRuns(int(tax->text().indexOf(group)), int(group.size())))
            left = std::min(left, run.boundingRect().left());
        return left;
    };
    // Read from the left, 123 must come before 456 and 456 before 789. Laid out as "789-456-123",
    // both checks would fail.
    EXPECT_LT(leftOf(QStringLiteral("123")), leftOf(QStringLiteral("456")));
    EXPECT_LT(leftOf(QStringLiteral("456")), leftOf(QStringLiteral("789")));
}

TEST_F(ContactProfileTest, TheStatementButtonFindsItsTabWhenEarlierTabsAreHidden)
{
    // Role 3 is the cashier's. The rights are set before signing in, and leave out invoices and
    // payments so that their tabs disappear.
    setPermissions(3, {"contacts.view", "contacts.statement"});
    start("cashier@tavlino.test", "cashier1234");
    ContactProfilePage *page = openProfile(4);
    ASSERT_TRUE(loaded(page));
    EXPECT_EQ(page->tabLabels(), (QStringList{"Overview", "Account statement"}));
    EXPECT_EQ(page->findChild<QPushButton *>("profileCollect"), nullptr);
    EXPECT_EQ(page->findChild<QPushButton *>("profileEdit"), nullptr);
    QPushButton *statement = page->findChild<QPushButton *>("profileStatement");
    ASSERT_NE(statement, nullptr);
    QTest::mouseClick(statement, Qt::LeftButton);
    // With the two middle tabs gone the statement sits at index 1; in the full set of four it is
    // at 3. A button with a fixed index would miss it.
    EXPECT_EQ(page->tabs()->currentIndex(), 1);
    EXPECT_EQ(page->tabs()->currentBody(), page->statementView());
    // "Invoices still owing" reads 0 in green when the figure is missing is the card's rule;
    // here the contact owes one invoice.
    EXPECT_EQ(page->cardLabels().size(), 6);
}

TEST_F(ContactProfileTest, TheStatementAsksInOrderAndDropsASupersededReply)
{
    start();
    auto *view = new StatementView(*services->api, 4, "Abu Ali", clock.get());
    host->addWidget(view);
    TestUi::settle();
    ASSERT_TRUE(settled(view));
    const FakeApi::Request first = lastTo("/contacts/4/statement");
    // The fixture's clock stands at 15 December 2026, so the period at first is the 1st of that
    // month up to that day. The comparison covers the order of the keys too.
    EXPECT_EQ(first.query, (QList<std::pair<QString, QString>>{{"from", "2026-12-01"}, {"to", "2026-12-15"}, {"dir", "desc"}}));
    EXPECT_TRUE(view->printButton()->isEnabled());
    EXPECT_EQ(view->summary().size(), 4);
    EXPECT_EQ(view->situation(), "rows");
    EXPECT_EQ(view->orderButton()->text(), "Sort by: Date (Newest)");

    // A search held back by the server, then a new period: only the period's reply counts.
    server->inject("GET", "/contacts/:id/statement", Fault::hold().times(1));
    QTest::keyClicks(view->search()->edit(), "Payment");
    // The field holds typed text back for the debounce, so the fake clock is moved on by that much
    // and the seven keys go out as one search.
    clock->advance(SearchField::debounceMs);
    // The search must have reached the server before the period changes, or there would be no
    // older reply to drop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    EXPECT_EQ(lastTo("/contacts/4/statement").query,
              (QList<std::pair<QString, QString>>{{"from", "2026-12-01"}, {"to", "2026-12-15"}, {"search", "Payment"}, {"dir", "desc"}}));
    view->dateBar()->pick(DatePreset::lastMonth);
    // The statement may not be there yet, so an empty object stands in while polling. Last month,
    // seen from 15 December, begins on 2026-11-01.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Json::text(view->statement().value_or(json::object()), "from") == "2026-11-01"; }, 5000));
    server->releaseHeld();
    // Nothing visible happens when a reply is dropped, so there is no condition to wait for; a
    // short real pause gives the late reply time to arrive.
    QTest::qWait(200);
    TestUi::settle();
    EXPECT_EQ(Json::text(*view->statement(), "from"), "2026-11-01") << "the older search reply was dropped";
    EXPECT_EQ(view->situation(), "empty");

    // A failed reload keeps the statement and its buttons.
    server->inject("GET", "/contacts/:id/statement", Fault::answer(FakeApi::Response::error(500, "Down.")).times(1));
    // Flipping the order asks the service again, and that request takes the failure queued above.
    view->flipOrder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->error() != nullptr; }, 5000));
    TestUi::settle();
    EXPECT_EQ(view->situation(), "error");
    EXPECT_TRUE(view->exportButton()->isEnabled());
    EXPECT_EQ(view->summary().size(), 4);
    // The failed request already carried the new direction, although the rows on screen are still
    // in the old one.
    EXPECT_EQ(lastTo("/contacts/4/statement").queryValue("dir"), "asc");
}

TEST_F(ContactProfileTest, TheStatementFilesRunOldestFirst)
{
    start();
    // The seeded sale of contact 2 and its payment this month, newest first on screen.
    auto *view = new StatementView(*services->api, 2, "Sara", clock.get());
    host->addWidget(view);
    TestUi::settle();
    ASSERT_TRUE(settled(view));
    ASSERT_EQ(view->situation(), "rows");
    // A copy, so it stays as it was through the later reload. Newest first: back() is the oldest
    // movement and front() the newest, and at least two are needed to tell them apart.
    const json::array shown = view->statement()->at("rows").as_array();
    ASSERT_GE(shown.size(), 2U);

    QTemporaryDir out;
    // The path must be queued before the export, which asks for a file name and takes it from
    // there.
    files->answers.append(out.filePath("statement.xlsx"));
    await(view->exportSheet());
    QFile sheetFile(out.filePath("statement.xlsx"));
    ASSERT_TRUE(sheetFile.open(QIODevice::ReadOnly));
    const QJsonObject cells = XlsxTools::read(sheetFile.readAll()).value("cells").toObject();
    int header = 0;
    // The header's row is searched for among the first nine, so the lines above the table may
    // change in number.
    for (int r = 1; r < 10 && !header; ++r)
        if (cells.value(QStringLiteral("A%1").arg(r)).toObject().value("value").toString() == "Date")
            header = r;
    ASSERT_GT(header, 0);
    // Rows count from the header: 1 is the opening balance, 2 to 1 + count the movements, 2 +
    // count the closing balance. With two movements that is 1, then 2 and 3, then 4.
    const auto cell = [&](const char *column, int row) {
        return cells.value(QStringLiteral("%1%2").arg(QLatin1String(column)).arg(header + row)).toObject();
    };
    EXPECT_TRUE(cell("A", 1).value("value").toString().isEmpty()) << "the opening row has no date";
    EXPECT_EQ(cell("B", 1).value("value").toString(), "Opening balance");
    const int count = int(shown.size());
    EXPECT_EQ(cell("B", 2).value("value").toString(), Json::text(shown.back().as_object(), "description"))
        << "the oldest movement first";
    EXPECT_EQ(cell("B", 1 + count).value("value").toString(), Json::text(shown.front().as_object(), "description"));
    EXPECT_EQ(cell("A", 2 + count).value("value").toString(), "Closing balance");
    EXPECT_NEAR(cell("E", 2 + count).value("value").toDouble(), Json::num(*view->statement(), "closing_balance"), 0.001);
    // The debit and credit totals are the sums of the movements above them, as written.
    for (const char *column : {"C", "D"}) {
        double sum = 0;
        // Starts at the opening row, so a figure there would count too. A cell without a number
        // reads as 0.
        for (int row = 1; row <= 1 + count; ++row)
            sum += cell(column, row).value("value").toDouble();
        EXPECT_NEAR(cell(column, 2 + count).value("value").toDouble(), sum, 1e-6) << column;
    }

    files->answers.append(out.filePath("statement.pdf"));
    await(view->print(true));
    QFile pdfFile(out.filePath("statement.pdf"));
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    const QByteArray pdf = pdfFile.readAll();
    const QString text = PdfTools::text(pdf);
    EXPECT_TRUE(text.contains("Account statement"));
    EXPECT_LT(text.indexOf(Json::text(shown.back().as_object(), "description")),
              text.indexOf(Json::text(shown.front().as_object(), "description")));
    EXPECT_TRUE(PdfTools::normalised(text).contains(QStringLiteral("EGP")));
    const int pages = PdfTools::pageCount(pdf);
    // Pages count from 1, and each must carry its own number and the total, as in "1 / 2".
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(PdfTools::text(pdf, p).contains(QStringLiteral("%1 / %2").arg(p).arg(pages))) << "page " << p;

    // The order flipped but its reload failed: the held rows are still newest first, and the
    // files built from them must still start with the oldest.
    server->inject("GET", "/contacts/:id/statement", Fault::answer(FakeApi::Response::error(500, "Down.")).times(1));
    view->flipOrder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->error() != nullptr; }, 5000));
    // The flag now says oldest first while the held rows still run newest first. Export and print
    // must therefore go by the order the rows were fetched in; going by the flag would leave them
    // unreversed.
    ASSERT_FALSE(view->newestFirst());
    files->answers.append(out.filePath("again.xlsx"));
    await(view->exportSheet());
    QFile againFile(out.filePath("again.xlsx"));
    ASSERT_TRUE(againFile.open(QIODevice::ReadOnly));
    const QJsonObject again = XlsxTools::read(againFile.readAll()).value("cells").toObject();
    // Reuses the header row found in the first file, so it relies on both exports having the same
    // number of lines above the table. Two rows below it is the first movement.
    EXPECT_EQ(again.value(QStringLiteral("B%1").arg(header + 2)).toObject().value("value").toString(),
              Json::text(shown.back().as_object(), "description"));
    files->answers.append(out.filePath("again.pdf"));
    await(view->print(true));
    QFile againPdf(out.filePath("again.pdf"));
    ASSERT_TRUE(againPdf.open(QIODevice::ReadOnly));
    const QString againText = PdfTools::text(againPdf.readAll());
    EXPECT_LT(againText.indexOf(Json::text(shown.back().as_object(), "description")),
              againText.indexOf(Json::text(shown.front().as_object(), "description")));
}
