/*
 * Opens the staff profile page of one employee against the fake server and checks what it shows,
 * requests and reloads. Access is varied by signing in as another account before the page is
 * opened; failures are varied by injecting faults ahead of a load. The page's state, with its
 * employee, user, kpis and stats parts, is the common thread: a part that did not arrive removes
 * the cards or buttons that depend on it. Its reload counter also feeds the keys of the history
 * logs, so a recorded change restarts them while a plain load does not.
 */
#include "core/platform/bluetooth_printing.h"
#include "core/printing/print_settings.h"
#include "core/printing/printer_service.h"
#include "core/widgets/error_state.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/stat_card.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/hr/ui/employee_kpi_grid.h"
#include "features/staff/ui/person_log.h"
#include "features/staff/ui/person_profile_page.h"
#include "support/fake_printers.h"
#include "support/pdf_tools.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Cashier Karim of the seed: employee 3 with the sign-in account 3.
constexpr qint64 kKarim = 3;

// Gathers the steps the tests share: opening a page, changing the account, and finding parts of
// the page by object name.
class PersonProfileTest : public FinanceUiTest
{
protected:
    // Loaded also becomes true after a failed or refused load, so tests of failures can use this
    // too and look at the state afterwards. The wait uses EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    PersonProfilePage *open(qint64 id = kKarim)
    {
        auto *page = new PersonProfilePage(*services->api, id);
        layout->addWidget(page);
        TestUi::settle();
        EXPECT_TRUE(QTest::qWaitFor([page] { return page->state().loaded; }, 8000));
        TestUi::settle();
        return page;
    }

    // Has to run before open(), as the page loads with the rights of the current session. Clearing
    // the requests afterwards means later checks see just what the page itself sent.
    void signInAs(const QString &email, const QString &password)
    {
        TestSupport::await(session->login(email, password));
        server->clearRequests();
    }

    // Tab texts double an ampersand so that Qt does not take it for a shortcut mark; it is halved
    // again here, turning "Sales && stock" into "Sales & stock". Without a tab page the list is
    // empty.
    static QStringList tabs(PersonProfilePage *page)
    {
        QStringList labels;
        if (auto *desk = page->findChild<DeskTabsPage *>())
            for (int i = 0; i < desk->tabBar()->count(); ++i)
                labels << desk->tabBar()->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"));
        return labels;
    }

    template<typename T>
    static T *named(PersonProfilePage *page, const char *name)
    {
        return page->findChild<T *>(QString::fromLatin1(name));
    }
};

TEST_F(PersonProfileTest, TheOwnerSeesTheWholeProfile)
{
    PersonProfilePage *page = open();
    // All four parts are required first, because the cards checked below depend on them.
    ASSERT_TRUE(page->state().employee && page->state().user && page->state().kpis && page->state().stats);
    EXPECT_NE(named<QWidget>(page, "todayCard"), nullptr);
    EXPECT_NE(page->findChild<EmployeeKpiGrid *>(), nullptr);
    EXPECT_NE(named<QWidget>(page, "activityGrid"), nullptr);
    EXPECT_EQ(named<QWidget>(page, "noLoginNote"), nullptr);
    EXPECT_NE(named<QWidget>(page, "editEmployee"), nullptr);
    EXPECT_NE(named<QWidget>(page, "printBadge"), nullptr);
    EXPECT_EQ(server->requestsTo(QStringLiteral("GET"), QStringLiteral("/users/3/profile")).size(), 1);
    EXPECT_EQ(tabs(page), (QStringList{"Overview", "Attendance & pay", "Sales & stock", "Money & shifts", "Logs"}));
    auto *logs = page->findChild<PersonLog *>(QStringLiteral("personLog:logs"));
    ASSERT_NE(logs, nullptr);
    ASSERT_EQ(logs->variants().size(), 2);
    // The second log variant is narrowed to sign-in actions and to account 3. Comparing the whole
    // object also catches a key that should not be there.
    EXPECT_EQ(logs->variants()[1].query, (json::object{{"actions", "login,pin_failed"}, {"involves", 3}}));
    // The 0 is the reload count; it becomes 1 once a change has been recorded, as the punch test
    // shows with work1.
    EXPECT_EQ(logs->key(), QStringLiteral("logs0"));
}

TEST_F(PersonProfileTest, WithoutUsersManageTheAccountStaysOut)
{
    signInAs(QStringLiteral("manager@tavlino.test"), QStringLiteral("manager1234"));
    PersonProfilePage *page = open();
    // The account is not asked for at all, as opposed to being asked for and refused. The user
    // part therefore stays empty, and the page treats Karim like an employee without a sign-in.
    EXPECT_TRUE(server->requestsTo(QStringLiteral("GET"), QStringLiteral("/users/3/profile")).isEmpty());
    EXPECT_FALSE(page->state().user);
    EXPECT_NE(named<QWidget>(page, "noLoginNote"), nullptr) << "even for an employee who has an account";
    EXPECT_EQ(named<QWidget>(page, "activityGrid"), nullptr);
    EXPECT_EQ(named<QWidget>(page, "setTarget"), nullptr) << "no payroll.manage";
    EXPECT_EQ(tabs(page), (QStringList{"Overview", "Attendance & pay"}));
    auto *work = page->findChild<PersonLog *>(QStringLiteral("personLog:work"));
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->variants().size(), 1);
    EXPECT_TRUE(work->chips().isEmpty()) << "one history, no chips";
}

TEST_F(PersonProfileTest, WithoutEmployeesViewNothingIsShownButTryAgain)
{
    signInAs(QStringLiteral("cashier@tavlino.test"), QStringLiteral("cashier1234"));
    PersonProfilePage *page = open();
    // The page knows from the session that it may not view employees and sends nothing, so the
    // empty state with its button is all there is to show.
    EXPECT_TRUE(server->requestsTo(QStringLiteral("GET"), QStringLiteral("/employees/3")).isEmpty());
    auto *empty = page->findChild<EmptyState *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), QStringLiteral("Nothing here yet"));
    QPushButton *again = empty->findChild<QPushButton *>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), QStringLiteral("Try again"));
}

TEST_F(PersonProfileTest, AFailedAccountIsSwallowedAndMissingFiguresHideEdit)
{
    // The account request fails while the employee request succeeds. The failure does not reach
    // the page's error, and the page looks as it does for someone without an account, Edit
    // included.
    server->inject(QStringLiteral("GET"), QStringLiteral("/users/:id/profile"),
                   FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("down"))));
    PersonProfilePage *page = open();
    EXPECT_FALSE(page->state().error);
    EXPECT_TRUE(page->state().employee.has_value());
    EXPECT_NE(named<QWidget>(page, "noLoginNote"), nullptr);
    EXPECT_EQ(named<QWidget>(page, "activityGrid"), nullptr);
    EXPECT_NE(named<QWidget>(page, "editEmployee"), nullptr);

    // An employee answer without its figures: no Edit, even for a manager of employees.
    const json::object bare{{"employee", json::object{{"id", kKarim}, {"name", "Karim"}}}};
    // This answer names the employee but carries no kpis, so after the reload both the Edit button
    // and the today card must be gone from the page that showed Edit a moment ago.
    server->inject(QStringLiteral("GET"), QStringLiteral("/employees/:id"), FakeApi::Fault::answer(FakeApi::Response::ok(bare)));
    TestSupport::await(page->load());
    TestUi::settle();
    EXPECT_FALSE(page->state().kpis);
    EXPECT_EQ(named<QWidget>(page, "editEmployee"), nullptr);
    EXPECT_EQ(named<QWidget>(page, "todayCard"), nullptr);
}

TEST_F(PersonProfileTest, AFailedFirstLoadShowsTheErrorAndALaterOneKeepsTheData)
{
    // The fault is limited to one use, so the three loads of this test run as failure, success,
    // failure.
    server->inject(QStringLiteral("GET"), QStringLiteral("/employees/:id"),
                   FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("Broken"))).times(1));
    PersonProfilePage *page = open();
    EXPECT_TRUE(page->state().error);
    EXPECT_NE(page->findChild<ErrorState *>(), nullptr);
    TestSupport::await(page->load());
    TestUi::settle();
    ASSERT_TRUE(page->state().employee);
    // This time there is data to keep. The failure must neither clear the employee nor put the
    // error view in its place.
    server->inject(QStringLiteral("GET"), QStringLiteral("/employees/:id"),
                   FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("Broken"))).times(1));
    TestSupport::await(page->load());
    TestUi::settle();
    EXPECT_TRUE(page->state().employee) << "the last good data stay";
    EXPECT_EQ(page->findChild<ErrorState *>(), nullptr);
}

TEST_F(PersonProfileTest, ATargetIsSavedAndTheHistoriesStartAgain)
{
    PersonProfilePage *page = open();
    QPushButton *target = named<QPushButton>(page, "setTarget");
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton);
    OverlayRoute *prompt = top();
    ASSERT_NE(prompt, nullptr);
    auto *field = prompt->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    // The prompt is filled in and confirmed with the Return key, as a user would do it, and not by
    // calling the save directly.
    TestUi::typeText(field, QStringLiteral("25000"));
    QTest::keyClick(field, Qt::Key_Return);
    // The counter going from 0 to 1 shows that the save was taken as a change.
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->state().reloads == 1; }, 8000));
    const QList<json::object> sent = posted(QStringLiteral("/employees/3/target"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(jsonKeys(sent[0]), (QStringList{"period", "sales_target"}));
    EXPECT_DOUBLE_EQ(Json::num(sent[0], "sales_target"), 25000);
    // The new figure is awaited separately, because the counter alone does not prove that the
    // fresh kpis have arrived.
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->state().kpis && Json::num(*page->state().kpis, "sales_target") == 25000; }, 8000));
}

TEST_F(PersonProfileTest, APunchRecordedFromTheProfileRestartsTheHistories)
{
    PersonProfilePage *page = open();
    QPushButton *punch = named<QPushButton>(page, "profilePunch");
    ASSERT_NE(punch, nullptr);
    ASSERT_TRUE(punch->isEnabled());
    QTest::mouseClick(punch, Qt::LeftButton);
    OverlayRoute *dialog = top();
    ASSERT_NE(dialog, nullptr);
    auto *record = dialog->findChild<QWidget *>(QStringLiteral("punchRecord"));
    ASSERT_NE(record, nullptr);
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->state().reloads == 1; }, 8000));
    EXPECT_EQ(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/employees/3/punch")).size(), 1);
    // The log is looked up again on each poll, since a pointer taken before the punch could belong
    // to a widget the page has since replaced.
    ASSERT_TRUE(QTest::qWaitFor([page] {
        auto *work = page->findChild<PersonLog *>(QStringLiteral("personLog:work"));
        return work && work->key() == QStringLiteral("work1");
    }, 8000));
    // A plain reload (as after an edit) keeps the histories where they are.
    auto *work = page->findChild<PersonLog *>(QStringLiteral("personLog:work"));
    // Selecting the second variant makes a restart visible: a log that started over would stand at
    // 0 again. The pointer check covers the other possibility, a newly built widget.
    work->select(1);
    TestSupport::await(page->load());
    TestUi::settle();
    EXPECT_EQ(page->findChild<PersonLog *>(QStringLiteral("personLog:work")), work);
    EXPECT_EQ(work->selected(), 1);
}

TEST_F(PersonProfileTest, TheBadgeCarriesTheCodeNameAndJob)
{
    auto printing = std::make_shared<TestPrinters::FakePrinting>();
    // The fake system offers one printer, and the settings stored below name that same one.
    // Service and settings are both in place before the page opens, so the click on the badge
    // button ends in the fake's list of documents.
    printing->list = {{QStringLiteral("Office"), true}};
    PrinterService::Transports transports;
    transports.spooler = std::make_shared<TestPrinters::FakeSpooler>();
    transports.bluetooth = std::make_shared<NoBluetoothPrinting>();
    transports.printing = printing;
    services->printer = std::make_unique<PrinterService>(*services->db, transports);
    services->db->setMeta(PrintSettings::kMetaKey, Json::parse(QByteArray(R"({"mode":"system","paper":"mm80","printer_name":"Office"})")));

    PersonProfilePage *page = open();
    auto *print = named<QToolButton>(page, "printBadge");
    ASSERT_NE(print, nullptr);
    print->click();
    ASSERT_TRUE(QTest::qWaitFor([&printing] { return !printing->documents.isEmpty(); }, 8000));
    const QByteArray pdf = printing->documents.first();
    const QString badge = Json::text(*page->state().employee, "badge");
    // The rendered badge is read by a real barcode reader, which puts the code type before the
    // content. Comparing with a one-item list also rules out a second code on the badge.
    EXPECT_EQ(PdfTools::zbar(PdfTools::render(pdf, 300)), QStringList{QStringLiteral("QR-Code:") + badge});
    // The reader may split an Arabic word where the glyphs are spaced: compare without blanks.
    const auto bare = [](QString text) { return PdfTools::normalised(text).remove(QRegularExpression(QStringLiteral("\\s"))); };
    const QString text = bare(PdfTools::text(pdf));
    // The name is taken from the account and the job title from the employee, so the badge is
    // checked against both parts of the state.
    EXPECT_TRUE(text.contains(bare(Json::text(*page->state().user, "name")))) << text.toStdString();
    EXPECT_TRUE(text.contains(bare(Json::text(*page->state().employee, "job_title")))) << text.toStdString();
}

} // namespace
