/*
 * Drives the payroll tab through its buttons and dialogs against a fake server, then checks three
 * sides: what the widgets show, which requests were sent and what the server holds. The fixture
 * swaps in a clock fixed in December 2026 and a printer service that writes to a temporary folder;
 * each test then opens a tab and waits for its rows. Server faults are injected just before the
 * click they should hit, usually for a single request, so the order of opening, injecting and
 * clicking matters. Answers arrive through the event loop, so checks that depend on one come after
 * a wait with a time limit.
 */
#include "core/printing/printer_service.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/errors/uncaught.h"
#include "core/utils/fmt.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/status_chip.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/hr/ui/mass_adjust_dialog.h"
#include "features/hr/ui/pay_dialogs.h"
#include "features/hr/ui/payroll_tab.h"
#include "payroll_routes.h"
#include "support/fake_clock.h"
#include "support/fake_printers.h"
#include "support/pdf_tools.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The payroll tab on 15 December 2026, signed in as the demo owner, with no printer.
class PayrollTabTest : public FinanceUiTest
{
protected:
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        ASSERT_TRUE(home.isValid());
        // Set before the clock is handed to the services, so nothing made from here on sees
        // another date.
        clock->setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        // The sync service keeps reading the clock it was made with.
        m_realClock = services->clock;
        services->clock = clock;
        PrinterService::Transports transports;
        transports.spooler = std::make_shared<TestPrinters::FakeSpooler>();
        transports.bluetooth = std::make_shared<NoBluetoothPrinting>();
        transports.printing = std::make_shared<TestPrinters::FakePrinting>();
        transports.documentsFolder = home.filePath(QStringLiteral("Documents"));
        services->printer = std::make_unique<PrinterService>(*services->db, transports);
        m_dateLocale = Fmt::dateLocale();
        // The tests compare whole English texts such as "December 2026" and the server's messages,
        // so both the dates and the API are pinned to English.
        Fmt::setDateLocale(QStringLiteral("en"));
        services->api->setAcceptLanguage(QStringLiteral("en"));
    }

    void TearDown() override
    {
        // Fmt keeps this setting beyond the fixture, so a later test would otherwise inherit
        // English dates.
        Fmt::setDateLocale(m_dateLocale);
        FinanceUiTest::TearDown();
    }

    // Uses EXPECT, as ASSERT cannot be used in a function that returns a value; the tab is
    // returned even when its rows did not come in time. The fixture's layout takes the tab.
    PayrollTab *open()
    {
        auto *tab = new PayrollTab(*services->api, clock.get());
        layout->addWidget(tab);
        TestUi::settle();
        EXPECT_TRUE(waitRows(tab));
        return tab;
    }

    // Used after opening and again after each change of month. It runs the event loop for up to
    // eight seconds and reports false rather than failing, so callers decide how serious that is.
    static bool waitRows(PayrollTab *tab)
    {
        return QTest::qWaitFor(
            [tab] {
                // The pointers are tested first because state and list may not exist yet. A page
                // alone is not enough: the old one can still be there while the next is loading.
                return tab->state() && tab->state()->ready() && tab->list() && tab->list()->cubit()->state().page.has_value()
                       && !tab->list()->cubit()->state().loading;
            },
            8000);
    }

    // The row of an employee once the list shows it (rows are built as they scroll into view).
    template<typename T>
    static T *part(QWidget *row, const char *name)
    {
        // The id is read from the row's own object name: for a row "payrollRow:3" and the name
        // "payrollPay" this looks for "payrollPay:3". A null row gives null, so rowOf() can be
        // passed straight in while a wait is still trying.
        return row ? row->findChild<T *>(QString::fromLatin1(name) + QLatin1Char(':') + row->objectName().section(u':', 1))
                   : nullptr;
    }

    // Finds the row by the employee's name as shown, so the tests need no payroll ids. Returns
    // null when no built row carries that name; waits call it afresh on each try, so they read the
    // widgets of that moment.
    static QWidget *rowOf(PayrollTab *tab, const QString &name)
    {
        TestUi::settle();
        for (QWidget *row : tab->findChildren<QWidget *>())
            if (row->objectName().startsWith(QStringLiteral("payrollRow:")))
                if (auto *label = row->findChild<QLabel *>("payrollName"); label && label->text() == name)
                    return row;
        return nullptr;
    }

    // Counts over the whole test, oldest first, so last() is the newest request and a test
    // compares sizes before and after a step.
    QList<FakeApi::Request> generated() const
    {
        return server->requestsTo(QStringLiteral("POST"), QStringLiteral("/payrolls/generate"));
    }

    // The tab reads this clock through a bare pointer, and services->clock shares it.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<Clock> m_realClock;
    QString m_dateLocale;
    // The folder and whatever was saved in it are removed along with the fixture.
    QTemporaryDir home;
};

// These must match the demo data letter for letter, because rowOf() compares the whole label.
const QString kMona = QStringLiteral("منى المديرة");
const QString kKarim = QStringLiteral("كريم الكاشير");

} // namespace

// Follows the generate requests across three months: December and November each cause one as they
// are opened, October none, so the count stops at two.
TEST_F(PayrollTabTest, MonthsRegenerateOnlyWhileTheyMayChange)
{
    PayrollTab *tab = open();
    // Opening the tab by itself asks for the current month to be worked out, once.
    ASSERT_EQ(generated().size(), 1);
    EXPECT_EQ(Json::text(generated()[0].jsonObject(), "period"), "2026-12");
    EXPECT_EQ(tab->monthLabel()->text(), "December 2026");
    EXPECT_FALSE(tab->nextButton()->isEnabled()) << "no month after the current one";
    EXPECT_TRUE(rowOf(tab, kMona));

    QTest::mouseClick(tab->previousButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRows(tab));
    EXPECT_EQ(Json::text(generated().last().jsonObject(), "period"), "2026-11");
    EXPECT_TRUE(tab->nextButton()->isEnabled());
    // The list must ask for the same month as the label shows, so its filter is checked as well.
    EXPECT_EQ(Json::text(tab->list()->cubit()->state().filters, "period"), "2026-11");

    QTest::mouseClick(tab->previousButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRows(tab));
    EXPECT_EQ(generated().size(), 2) << "October is shown as stored";
    EXPECT_EQ(tab->monthLabel()->text(), "October 2026");
}

// Holds one payment open at the server to look at the tab while it is busy, then lets it finish
// and checks the booking date and the paid row.
TEST_F(PayrollTabTest, PayingAPastSalaryAtItsMonthEndAndOneAtATime)
{
    PayrollTab *tab = open();
    QTest::mouseClick(tab->previousButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRows(tab));
    QWidget *mona = rowOf(tab, kMona);
    ASSERT_TRUE(mona);
    EXPECT_TRUE(mona->findChild<QLabel *>("payrollSubtitle")->text().startsWith(QStringLiteral("Base 9,000")));

    QTest::mouseClick(part<QPushButton>(mona, "payrollPay"), Qt::LeftButton);
    auto *dialog = sheet<PayDialog>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->monthEndOption()) << "a past month offers both bookings";
    // Booking today is the choice at opening even for a past month; the month's end has to be
    // picked.
    EXPECT_TRUE(dialog->bookToday());
    EXPECT_EQ(dialog->monthEndOption()->text(), "Salary month: November 2026 (booked at its end)");
    QTest::mouseClick(dialog->monthEndOption(), Qt::LeftButton);
    // The held request stays unanswered until releaseHeld(), which gives the test time to look at
    // the busy state; times(1) leaves later payments alone.
    server->inject(QStringLiteral("POST"), QStringLiteral("/payrolls/:id/pay"), FakeApi::Fault::hold().times(1));
    QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
    // Waits until the request has reached the server, so the busy checks below cannot run too
    // early.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->heldCount() == 1; }, 8000));
    EXPECT_TRUE(tab->state()->busy());
    EXPECT_FALSE(tab->payAllButton()->isEnabled());

    // A second Pay while the first runs opens nothing.
    QWidget *karim = rowOf(tab, kKarim);
    ASSERT_TRUE(karim);
    // Calls the state directly, past the buttons, with a made-up row: it is the state itself that
    // has to refuse a second payment while one is running.
    Uncaught::detach(tab->state()->pay(tab, json::object{{"id", 99}, {"net", 1}}));
    EXPECT_EQ(top(), nullptr);

    server->releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([tab] { return !tab->state()->busy(); }, 8000));
    const QList<json::object> bodies = posted(QStringLiteral("/payrolls/%1/pay").arg(mona->objectName().section(':', 1)));
    ASSERT_EQ(bodies.size(), 1);
    // November 2026 ends on the 30th, so choosing the month's end sends that date in place of
    // today, 15 December.
    EXPECT_EQ(Json::text(bodies[0], "date"), "2026-11-30");
    EXPECT_EQ(Json::integer(bodies[0], "account_id"), *sessionOf(window.get()).defaultCashAccountId());

    // The row is looked up on every try, because the reload after the payment may replace it;
    // until the chip is there the lookup gives null and the wait goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QWidget *row = rowOf(tab, kMona);
        return part<StatusChip>(row, "payrollPaid");
    }, 8000)) << "the list reloads and shows Paid";
    QWidget *paid = rowOf(tab, kMona);
    // A paid salary can no longer be paid or adjusted, so its row offers neither.
    EXPECT_FALSE(part<QPushButton>(paid, "payrollPay"));
    EXPECT_FALSE(part<QWidget>(paid, "payrollAdjust"));
}

TEST_F(PayrollTabTest, PayAllConfirmsEveryDraftOfAShopSizedMonth)
{
    // Seeded before the tab opens: 150 staff whose November drafts are more than one page of the
    // list, so a total taken from one page would come out short.
    FakeApi::PayrollControl::seedStaff(server->state(), 150, QDate(2026, 11, 1));
    PayrollTab *tab = open();
    QTest::mouseClick(tab->payAllButton(), Qt::LeftButton);
    auto *dialog = sheet<PayAllDialog>();
    ASSERT_TRUE(dialog);
    // The dialog starts at the current month and goes no further forward; Previous then takes it
    // to November.
    EXPECT_FALSE(dialog->nextButton()->isEnabled());
    QTest::mouseClick(dialog->previousButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->state()->summary().has_value(); }, 8000));
    // What the server holds for November's drafts, every page of it.
    double sum = 0;
    qint64 count = 0;
    // Count and total are worked out from the server's own rows, apart from the dialog, so the two
    // can be compared.
    for (const json::value &row : server->state().rows("payrolls"))
        if (Json::text(row.as_object(), "period") == u"2026-11" && Json::text(row.as_object(), "status") == u"draft") {
            sum += Json::num(row.as_object(), "net");
            ++count;
        }
    EXPECT_EQ(count, 150);
    EXPECT_EQ(dialog->state()->summary()->count, 150);
    // Many amounts are added as doubles, perhaps in another order, so a thousandth of difference
    // is allowed.
    EXPECT_NEAR(dialog->state()->summary()->total, sum, 0.001);
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("150 salaries \u2022 ") + Fmt::money(sum, QStringLiteral("EGP")));
    EXPECT_TRUE(dialog->payButton()->isEnabled());

    QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
    // The tab was on December when Pay all was pressed; once November is paid it moves there by
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([tab] { return tab->state()->month() == QDate(2026, 11, 1) && !tab->state()->busy(); }, 8000));
    EXPECT_EQ(tab->monthLabel()->text(), "November 2026") << "the tab shows the month paid";
    EXPECT_EQ(toasts(ToastKind::success), QStringList{"Paid 150 salaries."});
    const QList<json::object> sent = posted(QStringLiteral("/payrolls/pay-all"));
    // All 150 salaries go in one request, not one each.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Json::text(sent[0], "period"), "2026-11");

    // November has no drafts left: the dialog says so and will not pay.
    QTest::mouseClick(tab->payAllButton(), Qt::LeftButton);
    // No press of Previous this time: the tab now stands on November, and the dialog opens on the
    // tab's month.
    dialog = sheet<PayAllDialog>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->state()->summary().has_value(); }, 8000));
    EXPECT_EQ(dialog->statusLabel()->text(), "No unpaid salaries this month. Calculate the payroll first.");
    EXPECT_FALSE(dialog->payButton()->isEnabled());
}

// Checks when Apply becomes available, what the request leaves out, and that one reload brings the
// bonus into the rows.
TEST_F(PayrollTabTest, AMassBonusForEveryoneTicked)
{
    PayrollTab *tab = open();
    QTest::mouseClick(tab->massButton(), Qt::LeftButton);
    auto *dialog = sheet<MassAdjustDialog>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->state().loading; }, 8000));
    const int loaded = int(dialog->state().employees.size());
    EXPECT_EQ(loaded, 6);
    EXPECT_EQ(dialog->state().selected.size(), loaded) << "everyone ticked at opening";
    EXPECT_EQ(dialog->applyButton()->text(), "Apply to 6 employees");
    EXPECT_FALSE(dialog->applyButton()->isEnabled()) << "no amount yet";
    // Zero counts as no amount, so Apply stays off; 150 turns it on. The three spaces typed as a
    // reason do not hold it back.
    type(dialog->amountField(), QStringLiteral("0"));
    EXPECT_FALSE(dialog->applyButton()->isEnabled());
    type(dialog->amountField(), QStringLiteral("150"));
    type(dialog->reasonField(), QStringLiteral("   "));
    ASSERT_TRUE(dialog->applyButton()->isEnabled());
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([this] { return !toasts(ToastKind::success).isEmpty(); }, 8000));
    EXPECT_EQ(toasts(ToastKind::success), QStringList{"Done for 6 employees"});
    const QList<json::object> sent = posted(QStringLiteral("/payrolls/mass-adjust"));
    ASSERT_EQ(sent.size(), 1);
    // The whole list of keys is compared, so a request that also carried an empty reason or a date
    // would fail here.
    EXPECT_EQ(jsonKeys(sent[0]), (QStringList{"type", "amount", "employee_ids"}))
        << "a blank reason, today's booking and a bonus send nothing more";
    // One reload for the whole batch, not one for each of the six employees.
    EXPECT_EQ(tab->state()->reloads(), 1);
    ASSERT_TRUE(waitRows(tab));
    // The subtitle shows the bonus once the month has been generated again and the list has been
    // read afresh.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QWidget *row = rowOf(tab, kKarim);
        return row && row->findChild<QLabel *>("payrollSubtitle")->text().contains(QStringLiteral("+150"));
    }, 8000)) << "the month was worked out again";
}

// Saves a November slip through the row's button and reads the text back out of the PDF to check
// its lines and sums.
TEST_F(PayrollTabTest, TheSlipIsSavedAsAnA4DocumentWithoutAPrinter)
{
    // Posted before November is opened, so the generate request sent on going there already finds
    // this bonus. The date puts it in November, not in the clock's December.
    json::object adjustment{{"type", "bonus"}, {"amount", 200}, {"date", "2026-11-12"}, {"reason", "Eid"}};
    TestSupport::await(services->api->post(QStringLiteral("/employees/2/adjustments"), json::value(adjustment)));
    PayrollTab *tab = open();
    QTest::mouseClick(tab->previousButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRows(tab));
    QWidget *mona = rowOf(tab, kMona);
    ASSERT_TRUE(mona);
    QTest::mouseClick(part<QToolButton>(mona, "payrollSlip"), Qt::LeftButton);
    const QString path = home.filePath(QStringLiteral("Documents/Tavlino/Payroll 2026-11.pdf"));
    // The file can exist before its content has been written, so its presence and its size are
    // waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&path] { return QFile::exists(path); }, 8000));
    QFile file(path);
    ASSERT_TRUE(QTest::qWaitFor([&file] { return file.size() > 0; }, 5000));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = PdfTools::text(file.readAll());
    // Labels and amounts stand in two columns: each column reads in the slip's order.
    const QList<QStringList> columns{{"Base", "Bonus", "Eid", "Deduction", "Absence deduction", "2 absent day(s) × 300",
                                      "Advance", "Net"},
                                     {"9,000", "+200", "+200", "0", "-600", "-600", "0", "8,600 EGP"}};
    // The amounts belong together: 9,000 base plus 200 bonus, less 2 absent days at 300, which is
    // 600, leaves 8,600 net.
    for (const QStringList &column : columns) {
        // Each column starts over from "Days absent", so the same words higher up on the slip
        // cannot be taken for these lines.
        qsizetype at = text.indexOf(QStringLiteral("Days absent"));
        for (const QString &piece : column) {
            // The search goes on from the end of the last piece, so "+200" listed twice has to
            // stand on the slip twice: once as the bonus total and once as the Eid line. The same
            // holds for "-600".
            const qsizetype found = text.indexOf(piece, at);
            EXPECT_GE(found, 0) << piece.toStdString() << " in order, in:\n" << text.toStdString();
            // A piece that is not found leaves the position where it was, so the pieces after it
            // are still checked and reported.
            if (found >= 0)
                at = found + piece.size();
        }
    }
}

// Adjusts the same employee twice, in the current month and in a past one, and compares the date
// each request carries and what is generated afterwards.
TEST_F(PayrollTabTest, AnAdjustmentOnAPastMonthCarriesItsLastDayThenRegeneratesThatEmployee)
{
    PayrollTab *tab = open();
    // The amount and the reason are asked for in two prompts, one after the other. Each turn fills
    // in the prompt on top and presses Return, and settling lets the next one open. An assertion
    // in here leaves the lambda alone, so the waits after each call are what stops the test.
    const auto answerPrompts = [this](const QString &amount, const QString &reason) {
        for (const QString &text : {amount, reason}) {
            OverlayRoute *route = top();
            ASSERT_TRUE(route);
            auto *field = route->findChild<QLineEdit *>(QStringLiteral("promptField"));
            ASSERT_TRUE(field);
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Return);
            TestUi::settle();
        }
    };
    // This button's name has the id in the middle, such as "payrollAdjust:3:bonus", so part(),
    // which puts the id last, cannot find it.
    const auto bonusOf = [&](const QString &name) -> QPushButton * {
        QWidget *row = rowOf(tab, name);
        return row ? row->findChild<QPushButton *>(QStringLiteral("payrollAdjust:%1:bonus").arg(row->objectName().section(u':', 1)))
                   : nullptr;
    };

    // The current month: the service books today, so no date is sent.
    QPushButton *bonus = bonusOf(kKarim);
    ASSERT_TRUE(bonus);
    QTest::mouseClick(bonus, Qt::LeftButton);
    answerPrompts(QStringLiteral("100"), QStringLiteral("Eid"));
    // The request is sent after the second prompt has been answered, so its arrival is waited for
    // before the body is read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return posted(QStringLiteral("/employees/3/adjustments")).size() == 1; }, 8000));
    EXPECT_FALSE(posted(QStringLiteral("/employees/3/adjustments"))[0].contains("date"));

    // November: the last day of November, then Karim alone is worked out again.
    QTest::mouseClick(tab->previousButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRows(tab));
    // Taken after the move to November has sent its own generate request, so the one counted below
    // comes from the adjustment.
    const qsizetype before = generated().size();
    bonus = bonusOf(kKarim);
    ASSERT_TRUE(bonus);
    QTest::mouseClick(bonus, Qt::LeftButton);
    // An empty reason types nothing; Return alone answers the second prompt.
    answerPrompts(QStringLiteral("75"), QString());
    ASSERT_TRUE(QTest::qWaitFor([this, before] { return generated().size() == before + 1; }, 8000));
    const QList<json::object> sent = posted(QStringLiteral("/employees/3/adjustments"));
    ASSERT_EQ(sent.size(), 2);
    // A past month needs a date inside it, as today would book the bonus in December: the last
    // day, 30 November, is sent.
    EXPECT_EQ(Json::text(sent[1], "date"), "2026-11-30");
    const json::object regenerated = generated().last().jsonObject();
    EXPECT_EQ(Json::text(regenerated, "period"), "2026-11");
    // Naming the employee limits the new calculation to Karim.
    EXPECT_EQ(Json::integer(regenerated, "employee_id"), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QWidget *row = rowOf(tab, kKarim);
        return row && row->findChild<QLabel *>("payrollSubtitle")->text().contains(QStringLiteral("+75"));
    }, 8000)) << "the page shows Karim's new bonus";
}

// The server refuses one payment; its own message must reach the user, the list must be read
// again, and the tab must be ready for a second try.
TEST_F(PayrollTabTest, AFailedPaymentSaysWhyAndTheListIsAskedAgain)
{
    PayrollTab *tab = open();
    QWidget *mona = rowOf(tab, kMona);
    ASSERT_TRUE(mona);
    // Kept as text, since the row is looked up again later while the path of the payment stays the
    // same.
    const QString id = mona->objectName().section(u':', 1);
    server->inject(QStringLiteral("POST"), QStringLiteral("/payrolls/:id/pay"),
                   FakeApi::Fault::answer(422, R"({"message":"The cash box holds too little."})").times(1));
    // Taken before the click, so a further read of the list can be told from the ones made at
    // opening.
    const qsizetype asked = server->requestsTo(QStringLiteral("GET"), QStringLiteral("/payrolls")).size();

    QTest::mouseClick(part<QPushButton>(mona, "payrollPay"), Qt::LeftButton);
    auto *dialog = sheet<PayDialog>();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toasts(ToastKind::error).isEmpty(); }, 8000));
    EXPECT_EQ(toasts(ToastKind::error), QStringList{"The cash box holds too little."});
    EXPECT_TRUE(toasts(ToastKind::success).isEmpty()) << "a refused payment is not reported as paid";
    // Both parts are needed: a new request for the list has gone out, and its answer has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return server->requestsTo(QStringLiteral("GET"), QStringLiteral("/payrolls")).size() > asked && waitRows(tab);
    }, 8000)) << "the list is asked again after the failure";
    EXPECT_FALSE(tab->state()->busy());
    EXPECT_TRUE(tab->payAllButton()->isEnabled());

    // The row is still a draft with its Pay button, and paying again goes through.
    mona = rowOf(tab, kMona);
    ASSERT_TRUE(mona);
    EXPECT_FALSE(part<StatusChip>(mona, "payrollPaid"));
    QPushButton *pay = part<QPushButton>(mona, "payrollPay");
    ASSERT_TRUE(pay);
    QTest::mouseClick(pay, Qt::LeftButton);
    dialog = sheet<PayDialog>();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return part<StatusChip>(rowOf(tab, kMona), "payrollPaid"); }, 8000));
    // The server's record holds the refused request as well as the one that went through.
    EXPECT_EQ(posted(QStringLiteral("/payrolls/%1/pay").arg(id)).size(), 2);
}

// A salary paid while the answer was lost, and a list that could not be reloaded after it: the
// row still offers Pay, and the next press learns from the service that it is paid.
TEST_F(PayrollTabTest, APaymentWhoseAnswerWasLostIsLookedUpBeforeThePayDialogOpens)
{
    // The tab is opened before the faults are set; otherwise its first load would use up the
    // failing answer meant for the reload.
    PayrollTab *tab = open();
    QWidget *mona = rowOf(tab, kMona);
    ASSERT_TRUE(mona);
    const QString path = QStringLiteral("/payrolls/%1/pay").arg(mona->objectName().section(u':', 1));
    // The server books the payment but its answer does not arrive, so the tab cannot tell whether
    // the salary was paid.
    server->inject(QStringLiteral("POST"), QStringLiteral("/payrolls/:id/pay"), FakeApi::Fault::loseReply().times(1));
    // Makes the reload after the payment fail too, which leaves the row as a draft with its Pay
    // button although the server has it as paid.
    server->inject(QStringLiteral("GET"), QStringLiteral("/payrolls"),
                   FakeApi::Fault::answer(FakeApi::Response::error(500, "Down.")).times(1));

    QTest::mouseClick(part<QPushButton>(mona, "payrollPay"), Qt::LeftButton);
    auto *dialog = sheet<PayDialog>();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
    // The wait for rows still succeeds after the failed reload, because the list keeps the page it
    // had.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts(ToastKind::error).isEmpty() && !tab->state()->busy() && waitRows(tab); }, 8000));
    EXPECT_EQ(toasts(ToastKind::error), QStringList{"Not sure it was saved: check before trying again."});
    mona = rowOf(tab, kMona);
    QPushButton *pay = part<QPushButton>(mona, "payrollPay");
    ASSERT_TRUE(pay) << "the reload failed: the row is as it was";

    QTest::mouseClick(pay, Qt::LeftButton);
    // The second press asks the service first; that answer turns the row to Paid without another
    // payment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return part<StatusChip>(rowOf(tab, kMona), "payrollPaid"); }, 8000));
    EXPECT_EQ(top(), nullptr) << "no pay dialog for a salary already paid";
    EXPECT_TRUE(toasts(ToastKind::success).contains("It was saved the first time: nothing was sent again."));
    // One request in all: the second press did not send the payment again.
    EXPECT_EQ(posted(path).size(), 1);
}

// Pay all whose answer was lost: the next press reads the month's drafts first. None left, the
// tab says the first one was saved and opens no dialog; drafts left, the dialog shows them afresh
// and pays them. Either way each salary is paid once.
TEST_F(PayrollTabTest, PayAllWhoseAnswerWasLostIsLookedUpBeforeItGoesAgain)
{
    // `booked` tells whether the server carried out the payment before the connection failed. The
    // user sees the same message either way, so the checks choose by this flag.
    struct Case
    {
        const char *name;
        FakeApi::Fault fault;
        bool booked;
    };
    const Case cases[] = {
        {"booked, answer lost", FakeApi::Fault::loseReply(), true},
        {"never arrived", FakeApi::Fault::drop(), false},
    };
    // Counts December's rows in the server's own state, so a paid salary shows here even when the
    // tab has not heard of it. Each comparison adds 0 or 1.
    const auto withStatus = [this](const char *status) {
        int count = 0;
        for (const json::value &row : server->state().rows("payrolls"))
            count += Json::text(row.as_object(), "period") == "2026-12" && Json::text(row.as_object(), "status") == status;
        return count;
    };
    // Both cases run on one server, and the first leaves every December salary paid; without the
    // reset to draft the second would have nothing to pay.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an unpaid month.
        for (std::size_t i = 0; i < server->state().rows("payrolls").size(); ++i)
            if (json::object &row = server->state().rowAt("payrolls", i); Json::text(row, "period") == "2026-12")
                row["status"] = "draft";
        PayrollTab *tab = open();
        // Both cases show the same message, so the toasts so far are marked and only newer ones
        // are looked at.
        const TestToasts::Seen earlier = TestToasts::seen();
        const int drafts = withStatus("draft");
        const int paidBefore = withStatus("paid");
        ASSERT_GT(drafts, 0);
        // The request record also runs on from one case to the next, so this is the number to
        // count from.
        const qsizetype posts = posted(QStringLiteral("/payrolls/pay-all")).size();
        server->inject(QStringLiteral("POST"), QStringLiteral("/payrolls/pay-all"), c.fault.times(1));
        QTest::mouseClick(tab->payAllButton(), Qt::LeftButton);
        auto *dialog = sheet<PayAllDialog>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->state()->summary().has_value(); }, 8000));
        QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !TestToasts::since(earlier).isEmpty() && !tab->state()->busy() && waitRows(tab); }, 8000));
        EXPECT_EQ(TestToasts::since(earlier), QStringList{"Not sure it was saved: check before trying again."});
        // This is where the cases part: with the answer lost all the drafts are already paid, with
        // the request dropped not one is, though the user was told the same.
        EXPECT_EQ(withStatus("paid"), paidBefore + (c.booked ? drafts : 0));

        QTest::mouseClick(tab->payAllButton(), Qt::LeftButton);
        if (c.booked) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return TestToasts::since(earlier).contains("It was saved the first time: nothing was sent again."); }, 8000));
            EXPECT_EQ(top(), nullptr) << "no dialog for salaries already paid";
        } else {
            // The dialog opens once the service's drafts are read back, a request away.
            ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = sheet<PayAllDialog>()) != nullptr; }, 8000));
            // The dialog adds up the drafts again before it can be paid from, so the total
            // confirmed is a fresh one.
            ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->state()->summary().has_value(); }, 8000));
            ASSERT_TRUE(dialog->payButton()->isEnabled());
            QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
            // Waits for the server's count to rise and for the tab to be free again, so the
            // deletion below does not come in the middle of a payment.
            ASSERT_TRUE(QTest::qWaitFor([&] { return withStatus("paid") > paidBefore && !tab->state()->busy(); }, 8000));
        }
        ASSERT_TRUE(waitRows(tab));
        EXPECT_EQ(withStatus("paid"), paidBefore + drafts) << "each salary paid once";
        EXPECT_EQ(withStatus("draft"), 0);
        // One request when the first was booked. Two when it was dropped, as the server's record
        // counts the dropped one too.
        EXPECT_EQ(posted(QStringLiteral("/payrolls/pay-all")).size(), posts + (c.booked ? 1 : 2));
        // The next case opens a tab of its own in the same layout, so this one is taken out,
        // deleted and its remaining events handled first.
        layout->removeWidget(tab);
        delete tab;
        TestUi::settle();
    }
}
