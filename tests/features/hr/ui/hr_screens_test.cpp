/*
 * Exercises the attendance kiosk, the employees page, the punch dialog and the attendance editor
 * against a fake service. A scan travels from key events or a direct call into the kiosk, on to
 * the service, and, when it surely was not taken, into the outbox that a sync empties. One derived
 * fixture swaps in a service that can lose requests or answers, and clears one employee's day so
 * that punches can be counted from nothing. The kiosk runs on a fake clock while the service
 * stamps with the real time, so tests that compare the two set the clock first. Dialogs are
 * awaited in detached coroutines that write into the test's local variables, so a test waits for
 * them to finish before it returns.
 */
#include "core/errors/uncaught.h"
#include "core/scanner/physical_key.h"
#include "core/storage/local_db.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/desk/desk_paged_table.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/hardware_keyboard.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/time_picker.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/hr/data/hr_rules.h"
#include "features/hr/ui/attendance_editor.h"
#include "features/hr/ui/employee_actions.h"
#include "features/hr/ui/hr_page.h"
#include "features/hr/ui/hr_routes.h"
#include "features/hr/ui/kiosk_page.h"
#include "features/hr/ui/punch_dialog.h"
#include "hr_routes.h"
#include "support/fake_clock.h"
#include "support/flaky_server.h"

#include <QLabel>
#include <QTcpServer>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The part before the dot is Karim's uuid, the same one the offline test stores locally so that
// the badge can be matched to him without the service.
constexpr const char *kKarimBadge = "8ab77947-9c96-47ad-a0ad-f12229c6d546.8b9347cb1a601505";

// The HR screens in a window signed in as the demo owner, over the real services.
class HrScreensTest : public FinanceUiTest
{
protected:
    void TearDown() override
    {
        // The replacement picker is set through a free function and not on the fixture, so it is
        // taken out here; otherwise its canned answer would reach later tests.
        setTimePicker(nullptr);
        FinanceUiTest::TearDown();
    }

    // A scanner types every character fast, then Enter.
    static void scanKeys(const QString &code)
    {
        // The keys go straight to the shared keyboard object, so no widget needs the focus for the
        // kiosk to receive them.
        for (const QChar c : code) {
            KeyEventInfo key;
            key.text = QString(c);
            HardwareKeyboard::instance().dispatch(key);
        }
        // Enter closes the code. It also ends a code that is too short, so the next scan starts
        // from nothing.
        KeyEventInfo enter;
        enter.usage = PhysicalKey::Enter;
        enter.text = QStringLiteral("\r");
        HardwareKeyboard::instance().dispatch(enter);
    }

    // Over the services' client, or over `client` (one that reaches no server, say).
    KioskPage *kiosk(ApiClient *client = nullptr)
    {
        // Only the client is replaced. The database and the outbox remain those of the services,
        // so a scan made through an unreachable client can still be inspected in services->sync.
        auto *page = new KioskPage(client ? *client : *services->api, *services->db, *services->sync, sync.get(), clock);
        layout->addWidget(page);
        TestUi::settle();
        return page;
    }

    // Useful for the first scan of a page. Once a message is up this returns at once, so later
    // scans wait on ok() or on a changed message instead.
    bool waitMessage(KioskPage *page)
    {
        return QTest::qWaitFor([page] { return page->message().has_value(); }, 8000);
    }

    FakeClock clock;
};

} // namespace

TEST_F(HrScreensTest, TheKioskTakesTenCharactersAndGreetsByName)
{
    KioskPage *page = kiosk();
    scanKeys(QStringLiteral("123456789"));
    // Settling gives a wrongly accepted code the time to send its request before the list is
    // checked.
    TestUi::settle();
    EXPECT_TRUE(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/attendance/scan")).isEmpty())
        << "nine characters are no badge";
    scanKeys(QString::fromLatin1(kKarimBadge));
    ASSERT_TRUE(waitMessage(page));
    const QList<json::object> sent = posted(QStringLiteral("/attendance/scan"));
    // Two codes were typed and one request left, with the whole badge in it and none of the nine
    // earlier characters.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Json::text(sent[0], "badge"), QString::fromLatin1(kKarimBadge));
    EXPECT_TRUE(page->ok());
    EXPECT_TRUE(page->message()->startsWith(QStringLiteral("كريم الكاشير \u2705 "))) << page->message()->toStdString();

    const QString before = page->findChild<QLabel *>("kioskClock")->text();
    // Two minutes always cross a minute boundary, so the label must change even if it shows no
    // seconds. Setting the time alone does not redraw it; the advance of 1000 ms lets the kiosk's
    // own tick do that.
    clock.setNow(clock.now().addSecs(120));
    clock.advance(1000);
    EXPECT_NE(page->findChild<QLabel *>("kioskClock")->text(), before) << "the clock ticks by itself";
}

TEST_F(HrScreensTest, TheKioskShowsRefusalsInRedAndQueuesNothing)
{
    KioskPage *page = kiosk();
    page->scan(QStringLiteral("nobody-0000.sig"));
    ASSERT_TRUE(waitMessage(page));
    EXPECT_FALSE(page->ok());
    EXPECT_EQ(*page->message(), QStringLiteral("الكارت ده مش معروف.")) << "the server's own words, in the shop's language";
    // A refusal is an answer, so the service has decided. Queueing the scan would send it again
    // for the same refusal.
    EXPECT_EQ(services->sync->pendingCount(), 0);

    // A success that names nobody must not leave the last greeting up as if it worked.
    page->scan(QString::fromLatin1(kKarimBadge));
    // The refusal already left a message, so the wait is on ok() turning true and not on a message
    // appearing.
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->ok(); }, 8000));
    // A successful status with an empty object: there is no name to greet, and the kiosk must
    // treat it as an error.
    server->inject(QStringLiteral("POST"), QStringLiteral("/attendance/scan"), FakeApi::Fault::answer(FakeApi::Response::ok(json::object{})));
    page->scan(QString::fromLatin1(kKarimBadge));
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->ok(); }, 8000));
    EXPECT_EQ(*page->message(), "Something went wrong, try again");
    EXPECT_EQ(services->sync->pendingCount(), 0);
}

TEST_F(HrScreensTest, AnOfflineScanIsQueuedAtTheInstantItWasRead)
{
    // This row is what lets the kiosk name the holder without the service: its uuid equals the
    // part of the badge before the dot. The greeting and the queued employee_id below come from
    // it.
    json::object karim{{"id", 3}, {"uuid", "8ab77947-9c96-47ad-a0ad-f12229c6d546"}, {"name", "Karim"}};
    services->db->putRow(LocalDb::employees, karim);
    // No server listens where this client calls: the scan surely never left.
    QTcpServer closed;
    // Listening first gets a free port from the system; closing it again leaves a port number
    // where a connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    ApiClient unreachable(QStringLiteral("http://127.0.0.1:%1").arg(port));
    unreachable.setToken(services->api->token());
    // The scan is read at 09:05:00 and its failure is handled with the clock at 09:05:25. The
    // queued punch must carry the first time, written in UTC; in a zone two hours ahead that is
    // 07:05:00.
    clock.setNow(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 0)));
    KioskPage *page = kiosk(&unreachable);
    // The sync object keeps its own pending count beside the outbox, so the check below is on a
    // rise of one from this value.
    const qint64 pendingBefore = sync->state().pending;
    page->scan(QString::fromLatin1(kKarimBadge));
    // The failure comes later (after a time-out, on a real network); the kiosk's clock moves on
    // meanwhile.
    clock.setNow(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 25)));
    ASSERT_TRUE(waitMessage(page));
    EXPECT_TRUE(page->ok());
    EXPECT_EQ(*page->message(), QStringLiteral("Karim \u2705 (Offline)"));
    const auto queued = services->sync->pending();
    ASSERT_EQ(queued.size(), 1u);
    const json::object &payload = queued[0].value.at("payload").as_object();
    EXPECT_EQ(Json::integer(payload, "employee_id"), 3);
    EXPECT_EQ(Json::text(payload, "method"), "qr");
    EXPECT_EQ(Json::text(payload, "at"), QDateTime(QDate(2026, 12, 15), QTime(9, 5, 0)).toUTC().toString(Qt::ISODate));
    // The count in the sync state may follow the queued entry a little later, hence a wait and not
    // a plain comparison.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sync->state().pending == pendingBefore + 1; }, 5000));

    // No stored employee matches this badge, so there is nobody to book the punch for: the kiosk
    // reports an error and the outbox stays at one entry.
    page->scan(QStringLiteral("someone-else.sig"));
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->ok(); }, 8000));
    EXPECT_EQ(*page->message(), "Something went wrong, try again");
    EXPECT_EQ(services->sync->pending().size(), 1u);
}

namespace {

constexpr qint64 kKarimId = 3;

// The kiosk over a service whose answers can be lost on the wire, with the employees synced
// down and Karim's day still empty.
class KioskLostReplyTest : public HrScreensTest
{
protected:
    std::unique_ptr<FakeApi::Server> makeServer() override { return std::make_unique<FlakyServer>(); }

    void SetUp() override
    {
        HrScreensTest::SetUp();
        // A fatal failure in the base set-up returns from that function only, so without this
        // check the steps below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The day is emptied at the service before the sync, so neither side starts with a punch
        // of today.
        clearKarimsDay();
        TestSupport::await(sync->syncNow());
        // The kiosk needs the local row to recognise the badge offline, and karim() dereferences
        // it without a check.
        ASSERT_TRUE(services->db->get(LocalDb::employees, kKarimId)) << "the employees were synced down";
        // The service stamps punches with its own clock: the kiosk's reads the same time.
        clock.setNow(QDateTime::currentDateTime());
    }

    // The cast holds because makeServer above always builds a FlakyServer.
    FlakyServer &flaky() { return static_cast<FlakyServer &>(*server); }

    // Removes Karim's records of today and leaves his other days and the other employees alone.
    // The first ten characters of the date are the yyyy-MM-dd part, so a stored text with a time
    // after it still matches.
    void clearKarimsDay()
    {
        // Taken by reference, since the erase has to change the service's own table and not a
        // copy.
        json::array &days = server->state().table("attendance");
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        days.erase(std::remove_if(days.begin(), days.end(),
                                  [&](const json::value &row) {
                                      return Json::integer(row.as_object(), "employee_id") == kKarimId
                                             && Json::text(row.as_object(), "date").left(10) == today;
                                  }),
                   days.end());
    }

    // The condition stays in force until heal() is called. Matching the end of the path makes it
    // independent of what comes before it in the address.
    void failScans(FlakyServer::Failure failure)
    {
        flaky().failWhen([](const QHttpServerRequest &request, int) {
            return request.url().path().endsWith(QLatin1String("/attendance/scan"));
        }, failure);
    }

    // Karim's check-in of today at the service moved to `at`.
    void setKarimsCheckIn(const QDateTime &at)
    {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // Changes a record that is already there and adds none, so the scan that makes the record
        // must come first. The text has whole seconds, the same form the later comparison uses.
        for (json::value &row : server->state().table("attendance")) {
            json::object &day = row.as_object();
            if (Json::integer(day, "employee_id") == kKarimId && Json::text(day, "date").left(10) == today)
                day["check_in"] = Json::jval(at.toUTC().toString(Qt::ISODate));
        }
    }

    // Karim's day at the service: whether he is checked in and whether checked out.
    std::pair<bool, bool> karimsDay()
    {
        // No record and a record without times both give {false, false}. After a check-in the pair
        // is {true, false}, after the check-out {true, true}.
        const json::object *day = FakeApi::AttendanceControl::recordOf(server->state(), kKarimId, QDate::currentDate());
        if (!day)
            return {false, false};
        return {!Json::text(*day, "check_in").isEmpty(), !Json::text(*day, "check_out").isEmpty()};
    }

    QString karim() const
    {
        // The name is read as it was synced, so the expected greeting follows the service's data
        // and is not written out in the tests.
        return Json::text(*services->db->get(LocalDb::employees, kKarimId), "name");
    }
};

} // namespace

// The service took the scan and the answer was lost: the kiosk learns that the punch is there
// and queues nothing, so the sync after it does not punch Karim out in the same second.
TEST_F(KioskLostReplyTest, APunchTakenBeforeItsAnswerWasLostIsRecordedOnce)
{
    KioskPage *page = kiosk();
    // The failure is armed after the kiosk is built and before the scan, so this scan is the one
    // it strikes.
    failScans(FlakyServer::Failure::LoseReply);
    page->scan(QString::fromLatin1(kKarimBadge));
    ASSERT_TRUE(waitMessage(page));
    // Without this check the test could pass on an ordinary scan whose answer arrived, since the
    // greeting would look the same.
    ASSERT_TRUE(flaky().fired());
    EXPECT_TRUE(page->ok()) << page->message()->toStdString();
    EXPECT_TRUE(page->message()->startsWith(karim() + QStringLiteral(" \u2705 "))) << page->message()->toStdString();
    EXPECT_FALSE(page->message()->contains(QStringLiteral("Offline"))) << page->message()->toStdString();
    EXPECT_EQ(services->sync->pendingCount(), 0);

    flaky().heal();
    TestSupport::await(sync->syncNow());
    // Had the kiosk queued the punch too, this sync would have sent it a second time and the pair
    // would read {true, true}.
    EXPECT_EQ(karimsDay(), std::make_pair(true, false)) << "one punch: a check-in and no check-out";
    EXPECT_EQ(services->sync->pendingCount(), 0);
}

// The scan went out but the service never took it (the connection closed first): the
// service's day shows no punch, so the kiosk keeps it and the sync records it once.
TEST_F(KioskLostReplyTest, APunchTheServiceNeverTookIsQueuedAndSyncedOnce)
{
    KioskPage *page = kiosk();
    failScans(FlakyServer::Failure::Drop);
    page->scan(QString::fromLatin1(kKarimBadge));
    ASSERT_TRUE(waitMessage(page));
    EXPECT_TRUE(page->ok()) << page->message()->toStdString();
    // The offline mark is the visible difference from the lost-answer case, where the kiosk greets
    // as after a normal scan.
    EXPECT_EQ(*page->message(), karim() + QStringLiteral(" \u2705 (Offline)"));
    // The day is still empty at the service, which is what makes it right to keep the punch in the
    // outbox.
    EXPECT_EQ(karimsDay(), std::make_pair(false, false));
    ASSERT_EQ(services->sync->pendingCount(), 1);

    flaky().heal();
    TestSupport::await(sync->syncNow());
    // The queued punch arrives as the check-in, and the outbox is empty afterwards, so a further
    // sync has nothing to repeat.
    EXPECT_EQ(karimsDay(), std::make_pair(true, false));
    EXPECT_EQ(services->sync->pendingCount(), 0);
}

// When the service cannot be asked either, the kiosk says it is not sure and keeps nothing:
// a punch sent again blind could be the one the service already has.
TEST_F(KioskLostReplyTest, WhenTheServiceCannotBeAskedTheKioskSaysItIsNotSure)
{
    KioskPage *page = kiosk();
    // Karim's day is read before the scan leaves; every read after that is lost.
    auto reads = std::make_shared<int>(0);
    // The count sits behind a shared pointer so that copies of the condition share it and a lambda
    // with constant captures can still raise it.
    flaky().failWhen([reads](const QHttpServerRequest &request, int) {
        const QString path = request.url().path();
        // The first read raises the count to 1, and 1 > 1 is false, so it is answered. The second
        // makes it 2 and is lost, as is each one after it.
        if (path.endsWith(QLatin1String("/employees")))
            return ++*reads > 1;
        return path.endsWith(QLatin1String("/attendance/scan"));
    }, FlakyServer::Failure::LoseReply);
    page->scan(QString::fromLatin1(kKarimBadge));
    ASSERT_TRUE(waitMessage(page));
    // Neither success nor a queued entry: the person is told to check, because the kiosk cannot
    // tell whether the punch exists.
    EXPECT_FALSE(page->ok());
    EXPECT_EQ(*page->message(), "Not sure it was saved: check before trying again.");
    EXPECT_EQ(services->sync->pendingCount(), 0);
}

// Two scans two minutes apart, the second's answer lost: Karim's check-in from the first is no
// sign that the second was taken. Lost before the service took it, the second waits in the
// outbox and the sync records it once, as the check-out at the instant of the scan; lost after
// it was booked, it is greeted and kept nowhere, and the sync records nothing more.
TEST_F(KioskLostReplyTest, ASecondScanMinutesAfterTheFirstIsNotTakenForIt)
{
    struct Case
    {
        const char *what;
        FakeApi::Fault fault;
        // Says whether the service had recorded the second punch when the connection failed, and
        // so which of the two outcomes below is expected.
        bool booked;
    };
    const Case cases[] = {
        {"lost before it reached the service", FakeApi::Fault::drop(), false},
        {"lost after it was booked", FakeApi::Fault::loseReply(), true},
    };
    KioskPage *page = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts over: an empty day, no faults left, and a new kiosk. The new page has
        // no message yet, which waitMessage depends on. In the first case the pointer is null and
        // the delete does nothing.
        clearKarimsDay();
        server->clearFaults();
        delete page;
        page = kiosk();

        // The first scan, two minutes ago, as the service stamped it then.
        const QDateTime first = QDateTime::currentDateTime().addSecs(-120);
        // Only the kiosk's clock goes back two minutes. The service stamps with the present, so if
        // it is 10:02:00 now, the check-in is first written as about 10:02:00 and then moved to
        // 10:00:00 below.
        clock.setNow(first);
        page->scan(QString::fromLatin1(kKarimBadge));
        ASSERT_TRUE(waitMessage(page));
        ASSERT_TRUE(page->ok()) << page->message()->toStdString();
        ASSERT_EQ(karimsDay(), std::make_pair(true, false));
        setKarimsCheckIn(first);

        const QDateTime second = QDateTime::currentDateTime();
        clock.setNow(second);
        const qsizetype scansBefore = server->requestsTo(QStringLiteral("POST"), QStringLiteral("/attendance/scan")).size();
        // The fault strikes one scan and is then used up, so the syncs at the end of the case are
        // not hit by it.
        server->inject(QStringLiteral("POST"), QStringLiteral("/attendance/scan"), c.fault.times(1));
        // The first scan left a greeting and ok() is already true, so neither tells when the
        // second scan is done; a message that differs from this one does.
        const std::optional<QString> greeted = page->message();
        page->scan(QString::fromLatin1(kKarimBadge));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->message() != greeted; }, 8000));
        // Exactly one more request: the kiosk does not post the scan again by itself after the
        // failure.
        EXPECT_EQ(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/attendance/scan")).size(), scansBefore + 1);
        EXPECT_TRUE(page->ok()) << page->message()->toStdString();
        if (c.booked) {
            EXPECT_TRUE(page->message()->startsWith(karim() + QStringLiteral(" \u2705 "))) << page->message()->toStdString();
            EXPECT_FALSE(page->message()->contains(QStringLiteral("Offline"))) << page->message()->toStdString();
            EXPECT_EQ(services->sync->pendingCount(), 0);
            // The service holds both times already, so there is nothing to queue.
            EXPECT_EQ(karimsDay(), std::make_pair(true, true));
        } else {
            EXPECT_EQ(*page->message(), karim() + QStringLiteral(" \u2705 (Offline)"));
            EXPECT_EQ(karimsDay(), std::make_pair(true, false));
            const auto queued = services->sync->pending();
            ASSERT_EQ(queued.size(), 1u);
            // The entry carries the instant of the scan, not of the later sync, which is what lets
            // the check-out below come out exact.
            EXPECT_EQ(Json::text(queued[0].value.at("payload").as_object(), "at"), PunchRules::utcText(second));
        }

        TestSupport::await(sync->syncNow());
        // A second sync must change nothing. An entry left in the outbox after the first would be
        // sent again here.
        TestSupport::await(sync->syncNow());
        EXPECT_EQ(services->sync->pendingCount(), 0);
        EXPECT_EQ(karimsDay(), std::make_pair(true, true)) << "one check-in, one check-out";
        const json::object *after = FakeApi::AttendanceControl::recordOf(server->state(), kKarimId, QDate::currentDate());
        ASSERT_TRUE(after);
        EXPECT_EQ(Json::text(*after, "check_in"), first.toUTC().toString(Qt::ISODate)) << "the first scan stays the check-in";
        // Compared only when the punch came through the outbox with its own time. In the booked
        // case the service stamped the check-out itself, which may be a second off from the
        // kiosk's instant.
        if (!c.booked) {
            EXPECT_EQ(Json::text(*after, "check_out"), second.toUTC().toString(Qt::ISODate))
                << "checked out at the instant of the scan";
        }
    }
}

TEST_F(HrScreensTest, TheOwnerSeesEveryTabAndRowActions)
{
    HrRoutes::section({}, {}); // the HR route brings its payroll tab
    auto *page = new HrPage(*services->api);
    layout->addWidget(page);
    TestUi::settle();
    ASSERT_TRUE(page->tabs());
    QStringList labels;
    for (int i = 0; i < page->tabs()->tabBar()->count(); ++i)
        labels << page->tabs()->tabBar()->tabText(i);
    EXPECT_EQ(labels, (QStringList{"Employees", "Attendance", "Payroll"}));
    EXPECT_TRUE(page->findChild<QPushButton *>("kiosk"));
    EXPECT_TRUE(page->findChild<QPushButton *>("newEmployee"));
    auto *table = page->findChild<EmployeesTable *>();
    ASSERT_TRUE(table);
    // The rows and their buttons are built from the first page of data, so they cannot be looked
    // up before the cubit has it. Each row's actions are named by the employee id.
    ASSERT_TRUE(QTest::qWaitFor([table] { return table->cubit()->state().page.has_value(); }, 5000));
    TestUi::settle();
    auto *owner = page->findChild<RowActions *>("rowActions:1");
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner->punchButton());
    EXPECT_TRUE(owner->editButton());
    // The tool tip tells which punch comes next; with no check-in today it offers the check-in.
    EXPECT_EQ(owner->punchButton()->toolTip(), "Record check-in");
}

TEST_F(HrScreensTest, APunchFromTheRowSendsNowAsAnEmptyBody)
{
    auto *table = new EmployeesTable(*services->api);
    layout->addWidget(table);
    ASSERT_TRUE(QTest::qWaitFor([table] { return table->cubit()->state().page.has_value(); }, 5000));
    TestUi::settle();
    auto *row = table->findChild<RowActions *>("rowActions:3");
    ASSERT_TRUE(row);
    QTest::mouseClick(row->punchButton(), Qt::LeftButton);
    OverlayRoute *dialog = top();
    ASSERT_TRUE(dialog);
    auto *punch = dialog->findChild<PunchDialog *>();
    ASSERT_TRUE(punch);
    EXPECT_TRUE(punch->nowMode());
    QTest::mouseClick(punch->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !posted("/employees/3/punch").isEmpty(); }, 5000));
    // An empty object carries no time, which leaves the moment of the punch to the service.
    EXPECT_EQ(Json::write(posted("/employees/3/punch").first()), "{}");
    ASSERT_TRUE(QTest::qWaitFor([&] { return FakeApi::AttendanceControl::recordOf(server->state(), 3, QDate::currentDate()); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The row is looked up afresh in each poll, because a reload may replace the row
            // widgets and leave the earlier pointer dangling.
            auto *again = table->findChild<RowActions *>("rowActions:3");
            return again && again->punchButton() && again->punchButton()->toolTip() == "Record check-out";
        },
        5000))
        << "the table reloads after the punch";
}

TEST_F(HrScreensTest, ThePunchDialogRefusesTheFutureAndCheckOutsBeforeTheCheckIn)
{
    // The dialog reads the application's one clock: 14:05 for this test.
    auto fake = std::make_shared<FakeClock>();
    fake->setNow(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 30)));
    const std::shared_ptr<Clock> real = services->clock;
    services->clock = fake;
    struct Case
    {
        bool checkingIn;
        std::optional<QDateTime> checkIn;
        QTime time;
        QString error;
    };
    const QDateTime in(QDate(2026, 12, 15), QTime(10, 0));
    // With the clock at 14:05:30, 14:06 is still ahead and refused while 14:05 is accepted.
    // Against a check-in at 10:00, 9:59 is refused and 10:00 itself accepted: the dialog allows
    // equal times, which the attendance editor does not.
    const QList<Case> cases{{true, std::nullopt, QTime(14, 6), "That time has not come yet"},
                            {true, std::nullopt, QTime(14, 5), QString()},
                            {false, in, QTime(9, 59), "The check-out time is before the check-in"},
                            {false, in, QTime(10, 0), QString()}};
    for (const Case &c : cases) {
        std::optional<PunchChoice> chosen;
        // Cancelling leaves the choice empty, the same as a dialog still open, so a separate flag
        // marks the end.
        bool done = false;
        // The coroutine lambda captures nothing and takes what it needs as parameters. Parameters
        // are copied into the coroutine's frame, while captures would live in the temporary lambda
        // and be gone after the first suspension. The two pointers lead to locals of this pass, so
        // the pass waits for the flag before it ends.
        Uncaught::detach([](QWidget *host, Case c, std::optional<PunchChoice> *out, bool *finished) -> QCoro::Task<void> {
            *out = co_await showPunchDialog(host, c.checkIn, c.checkingIn, QStringLiteral("Sara"), QTime(9, 0));
            *finished = true;
        }(host, c, &chosen, &done));
        OverlayRoute *dialog = top();
        ASSERT_TRUE(dialog);
        auto *punch = dialog->findChild<PunchDialog *>();
        ASSERT_TRUE(punch);
        EXPECT_FALSE(punch->error()) << "now is always fine";
        punch->setAnotherTime(true);
        EXPECT_EQ(punch->time(), QTime(9, 0)) << "the shift start, which has passed";
        punch->setTime(c.time);
        // A missing error and an empty text count as the same here, which lets the accepted cases
        // expect an empty string.
        EXPECT_EQ(punch->error().value_or(QString()), c.error) << c.time.toString().toStdString();
        EXPECT_EQ(punch->recordButton()->isEnabled(), c.error.isEmpty());
        EXPECT_EQ(dialog->findChild<QLabel *>("punchError")->isVisible(), !c.error.isEmpty());
        QTest::keyClick(dialog, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
        EXPECT_FALSE(chosen) << "Escape cancels";
        motion.advance(500);
        TestUi::settle();
    }
    services->clock = real;
}

TEST_F(HrScreensTest, AnotherTimeIsSentInUtc)
{
    // Stands in for the picker window and answers 00:01 at once. That time has already passed for
    // nearly the whole day, so the dialog does not refuse it as being in the future.
    setTimePicker([](QWidget *, QTime, QString) -> QCoro::Task<std::optional<QTime>> { co_return QTime(0, 1); });
    std::optional<PunchChoice> chosen;
    bool done = false;
    Uncaught::detach([](QWidget *host, std::optional<PunchChoice> *out, bool *finished) -> QCoro::Task<void> {
        *out = co_await showPunchDialog(host, std::nullopt, true, QStringLiteral("Sara"), std::nullopt);
        *finished = true;
    }(host, &chosen, &done));
    auto *punch = top()->findChild<PunchDialog *>();
    ASSERT_TRUE(punch);
    punch->modeChoice()->setValue(QStringLiteral("other"));
    punch->setAnotherTime(true);
    QTest::mouseClick(punch->timeButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([punch] { return punch->time() == QTime(0, 1); }, 5000)) << "the picker's answer";
    QTest::mouseClick(punch->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
    ASSERT_TRUE(chosen && chosen->at);
    // The picked time is joined to today's date.
    EXPECT_EQ(chosen->at->time(), QTime(0, 1));
    EXPECT_EQ(chosen->at->date(), QDate::currentDate());
}

TEST_F(HrScreensTest, ThePunchDialogsTwoWaysLeadWithTheirIconsAndNoTick)
{
    bool done = false;
    Uncaught::detach([](QWidget *host, bool *finished) -> QCoro::Task<void> {
        co_await showPunchDialog(host, std::nullopt, true, QStringLiteral("Sara"), std::nullopt);
        *finished = true;
    }(host, &done));
    OverlayRoute *dialog = top();
    ASSERT_TRUE(dialog);
    auto *punch = dialog->findChild<PunchDialog *>();
    ASSERT_TRUE(punch);
    SegmentedChoice *mode = punch->modeChoice();
    // Lightning, clock, and the check a chosen segment would otherwise show.
    const QList<char16_t> glyphs{0xEA0B, 0xE8B5, 0xE5CA};
    // The glyph standing before a segment's centred label, read from the bar's picture.
    const auto glyphOf = [mode, &glyphs](int index) {
        constexpr int kGlyph = 18;
        const QRect box = mode->segmentRect(index);
        const int text = mode->fontMetrics().horizontalAdvance(mode->segments().at(index).label);
        // Icon, gap and label are centred as one group of 18 + 6 + text width. In a segment 120
        // wide starting at 0 with a label of 60, the group takes 84 and starts at 18, so the icon
        // is at 18 from left to right, or at 18 + 60 + 6 = 84 from right to left.
        const int start = box.left() + (box.width() - (text + kGlyph + 6)) / 2;
        const int x = mode->layoutDirection() == Qt::RightToLeft ? start + text + 6 : start;
        // Pixels darker than grey 170 count as ink, and the result is compared with positions in
        // the glyph list: 0 is lightning, 1 the clock, 2 the check.
        return TestUi::drawnGlyph(mode->grab().toImage(), QRect(x, (mode->height() - kGlyph) / 2, kGlyph, kGlyph),
                                  [](QRgb pixel) { return qGray(pixel) < 170; }, glyphs);
    };
    // Both segments are read under each choice, since a tick would replace the icon only on the
    // chosen one.
    for (const QString &chosen : {QStringLiteral("now"), QStringLiteral("other")}) {
        SCOPED_TRACE(chosen.toStdString());
        mode->setValue(chosen);
        EXPECT_EQ(glyphOf(0), 0) << "lightning before \"Now\", chosen or not";
        EXPECT_EQ(glyphOf(1), 1) << "clock before \"Another time\", chosen or not";
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
}

TEST_F(HrScreensTest, TheEditorGuardsTimesAndSendsWhatTheStatusAllows)
{
    // The employee map holds a name but no id, so the address of the save has to be built from
    // employee_id.
    const json::object record = Json::parseObject(R"({"id": 77, "date": "2026-12-01", "status": "present",
        "check_in": "2026-12-01T07:00:00Z", "check_out": null, "late_minutes": 0, "employee": {"name": "Karim"}, "employee_id": 3})");
    // Three states: empty while the dialog is open, true after a save, false after a cancel.
    std::optional<bool> saved;
    Uncaught::detach([](QWidget *host, json::object record, std::optional<bool> *out) -> QCoro::Task<void> {
        *out = co_await showAttendanceEditor(host, record);
    }(host, record, &saved));
    auto *editor = top()->findChild<AttendanceEditor *>();
    ASSERT_TRUE(editor);
    // The check-out must be later than the check-in, so equal times raise the warning and block
    // the save; one minute more lifts the block.
    editor->setCheckOut(editor->checkIn());
    EXPECT_TRUE(editor->warning()->isVisible());
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "equal times";
    editor->setCheckOut(editor->checkIn()->addSecs(60));
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    QTest::mouseClick(editor->findChild<QPushButton *>("status:leave"), Qt::LeftButton);
    EXPECT_FALSE(editor->lateField()->isVisible());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&saved] { return saved.has_value(); }, 5000));
    EXPECT_TRUE(*saved);
    const QList<json::object> sent = posted("/employees/3/attendance");
    ASSERT_EQ(sent.size(), 1) << "the id comes from employee_id when the employee map has none";
    // Leave has no working hours: the check-in, the check-out set above and the late minutes are
    // all left out of the body.
    EXPECT_EQ(Json::write(sent[0]), R"({"date":"2026-12-01","status":"leave"})");

    // Emptied so that the wait below sees the answer of the second dialog and not the true left by
    // the first.
    saved.reset();
    Uncaught::detach([](QWidget *host, json::object record, std::optional<bool> *out) -> QCoro::Task<void> {
        *out = co_await showAttendanceEditor(host, record);
    }(host, record, &saved));
    OverlayRoute *dialog = top();
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&saved] { return saved.has_value(); }, 5000));
    EXPECT_FALSE(*saved);
}

// In the program the services hang under the application's root widget, and a dialog opens
// over the whole window, outside it: Save did nothing there.
TEST_F(HrScreensTest, TheEditorSavesWhenTheServicesAreBelowTheWindow)
{
    // The fixture's own window goes first, so that the dialog opens over the one built here with
    // its deeper widget tree.
    window.reset();
    TestUi::settle();
    window = TestUi::window(TestUi::english(), {1024, 768});
    auto *root = new QWidget;
    (new QVBoxLayout(window.get()))->addWidget(root);
    // The scope is attached to the inner root and not to the window, so a search that starts at
    // the dialog and goes up through its parents does not meet it.
    new AppScope(root, services.get(), session.get(), sync.get(), nullptr);
    auto *screen = new QWidget;
    (new QVBoxLayout(root))->addWidget(screen);
    TestUi::settle();
    const json::object record = Json::parseObject(R"({"id": 77, "date": "2026-12-01", "status": "present",
        "check_in": "2026-12-01T07:00:00Z", "check_out": null, "employee": {"id": 3, "name": "Karim"}})");
    std::optional<bool> saved;
    // The host passed in is a widget below the root, from which the services can be reached
    // although the dialog itself is elsewhere.
    Uncaught::detach([](QWidget *host, json::object record, std::optional<bool> *out) -> QCoro::Task<void> {
        *out = co_await showAttendanceEditor(host, record);
    }(screen, record, &saved));
    auto *editor = top()->findChild<AttendanceEditor *>();
    ASSERT_TRUE(editor);
    ASSERT_FALSE(root->isAncestorOf(editor)) << "the dialog is outside the services' root, as in the program";
    QTest::mouseClick(editor->findChild<QPushButton *>("status:leave"), Qt::LeftButton);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&saved] { return saved.has_value(); }, 5000));
    EXPECT_TRUE(*saved);
    ASSERT_EQ(posted("/employees/3/attendance").size(), 1);
}

TEST_F(HrScreensTest, TheEmptyTablesNewEmployeeNeedsThePermissionToo)
{
    const FakeApi::Response empty = FakeApi::Response::paged(json::array{}, 1, 10);
    for (const bool owner : {true, false}) {
        // The fixture starts signed in as the owner, so that case runs first and the second pass
        // changes the account before its page is built.
        if (!owner) {
            TestSupport::await(session->logout());
            TestSupport::await(session->login(QStringLiteral("cashier@tavlino.test"), QStringLiteral("cashier1234")));
            ASSERT_TRUE(session->session());
        }
        // The empty answer is set before the page exists, because the table asks for its employees
        // when it is created.
        server->inject(QStringLiteral("GET"), QStringLiteral("/employees"), FakeApi::Fault::answer(empty));
        auto *page = new HrPage(*services->api);
        layout->addWidget(page);
        TestUi::settle();
        auto *table = page->findChild<EmployeesTable *>();
        ASSERT_TRUE(table);
        ASSERT_TRUE(QTest::qWaitFor([table] { return table->cubit()->state().page.has_value(); }, 5000));
        TestUi::settle();
        auto *add = page->findChild<QPushButton *>("emptyNewEmployee");
        ASSERT_TRUE(add);
        // isVisibleTo asks whether the button would show with the page, so the answer does not
        // depend on the window being on screen. This button is built for both accounts and hidden
        // for the cashier, while the one checked next is not built at all.
        EXPECT_EQ(add->isVisibleTo(page), owner) << (owner ? "the owner" : "a cashier who records attendance only");
        EXPECT_EQ(page->findChild<QPushButton *>("newEmployee") != nullptr, owner);
        EXPECT_TRUE(page->findChild<QPushButton *>("kiosk"));
        // The page goes before the next pass signs the owner out, so it does not live through the
        // change of account.
        delete page;
    }
}
