// The roles, HR and kiosk screens as a reviewer looks at them, in English and Egyptian Arabic,
// at the smallest supported window and a large one; saved under build/screenshots/hr, each
// inspected as the screen inspection checks a screen.
#include "core/errors/uncaught.h"
#include "core/utils/fmt.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/lists/api_paged_list.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/hr/ui/attendance_editor.h"
#include "features/hr/ui/hr_page.h"
#include "features/hr/ui/kiosk_page.h"
#include "features/hr/ui/punch_dialog.h"
#include "features/staff/ui/staff_page.h"
#include "support/fake_clock.h"
#include "support/screen_inspection.h"

#include <QDir>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// The two fields must name the same language: `code` drives date formatting, the API's
// Accept-Language and the picture's file name, while `locale` goes to the window through show().
struct HrShotLanguage
{
    const char *code;
    QLocale locale;
};

// The date locale set through Fmt outlasts a single test, so SetUp notes it and TearDown puts it
// back; the pictures themselves are taken by save() after use() has set the language.
class HrScreenshots : public FinanceUiTest
{
protected:
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        m_dateLocale = Fmt::dateLocale();
        // Saving a pixmap does not create folders, so without this the first save() would fail its
        // assertion.
        QDir().mkpath(dir);
    }
    void TearDown() override
    {
        Fmt::setDateLocale(m_dateLocale);
        FinanceUiTest::TearDown();
    }

    QList<HrShotLanguage> languages() const { return {{"en", TestUi::english()}, {"ar", TestUi::egyptian()}}; }

    // Call this before building a page: the requests a page sends while it opens must already
    // carry the language its picture is meant to show.
    void use(const HrShotLanguage &language, QSize size)
    {
        Fmt::setDateLocale(QString::fromLatin1(language.code));
        services->api->setAcceptLanguage(QString::fromLatin1(language.code));
        show(language.locale, size);
    }

    // The assertion ends this helper alone, not the calling test: a picture that cannot be written
    // skips its inspection, and the test goes on to the next screen.
    void save(const QString &name)
    {
        motion.advance(1000);
        TestUi::settle();
        // A real wait that keeps the event loop running, so late events are handled before the
        // grab.
        QTest::qWait(300);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
        known.expectClean(window.get(), name);
    }

    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/hr");
    ScreenInspection::KnownFindings known;

private:
    QString m_dateLocale;
};

} // namespace

TEST_F(HrScreenshots, RolesAndTheHrTabs)
{
    // Added before the first save(), because every save() checks the window against this list.
    known.add(QStringLiteral("check a | *EmployeesTable*ElidedLabel | \"Cashier\" | *"),
              QStringLiteral("demo data: the role \"Cashier\" shares its name with a catalogue text"));
    for (const HrShotLanguage &language : languages()) {
        // Two languages at two sizes give four rounds of four pictures, 16 files, named like
        // roles_en_1024.png; the width alone tells the sizes apart.
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            use(language, size);
            const QString suffix = QStringLiteral("%1_%2").arg(QString::fromLatin1(language.code)).arg(size.width());
            auto *staff = new StaffPage(*services->api);
            layout->addWidget(staff);
            TestUi::settle();
            auto *grid = staff->findChild<RolesGrid *>();
            ASSERT_TRUE(grid);
            // One card is not enough: the picture waits for the reply and at least two role cards.
            ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->reply().has_value() && grid->cards().size() > 1; }, 5000));
            save(QStringLiteral("roles_") + suffix);
            // Copied out before the page is deleted, since the grid that holds the reply goes with
            // it and the editor below is built from it.
            const json::object reply = *grid->reply();
            delete staff;

            // Edits the third role of the reply, so the demo data must hold at least three.
            auto *editor = new RoleEditor(*services->api, {RoleRules::roles(reply).at(2), RoleRules::catalogue(reply)});
            layout->addWidget(editor);
            save(QStringLiteral("role_editor_") + suffix);
            delete editor;

            auto *page = new HrPage(*services->api);
            layout->addWidget(page);
            TestUi::settle();
            auto *table = page->findChild<EmployeesTable *>();
            ASSERT_TRUE(QTest::qWaitFor([table] { return table->cubit()->state().page.has_value(); }, 5000));
            save(QStringLiteral("hr_employees_") + suffix);
            // The list is looked up after the switch because currentBody() follows the selected
            // tab.
            page->tabs()->tabBar()->setCurrentIndex(1);
            TestUi::settle();
            auto *list = page->tabs()->currentBody()->findChild<ApiPagedList *>();
            ASSERT_TRUE(list);
            ASSERT_TRUE(QTest::qWaitFor([list] { return !list->cubit()->state().loading; }, 5000));
            save(QStringLiteral("hr_attendance_") + suffix);
            delete page;
        }
    }
}

TEST_F(HrScreenshots, DialogsAndTheKiosk)
{
    auto fake = std::make_shared<FakeClock>();
    // A fixed time keeps the pictures the same from run to run; 14:05:30 lies after the 10:00
    // handed to the punch dialog.
    fake->setNow(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 30)));
    const std::shared_ptr<Clock> real = services->clock;
    services->clock = fake;
    for (const HrShotLanguage &language : languages()) {
        use(language, {1024, 768});
        const QString code = QString::fromLatin1(language.code);

        bool done = false;
        // The lambda captures nothing and takes its values as parameters: the closure dies at the
        // end of this statement, while the coroutine's own copies of the parameters live on until
        // the dialog closes.
        Uncaught::detach([](QWidget *host, bool *finished) -> QCoro::Task<void> {
            co_await showPunchDialog(host, QDateTime(QDate(2026, 12, 15), QTime(10, 0)), false, QStringLiteral("كريم الكاشير"), QTime(18, 0));
            *finished = true;
        }(host, &done));
        auto *punch = top()->findChild<PunchDialog *>();
        ASSERT_TRUE(punch);
        punch->setAnotherTime(true);
        // 09:30 is earlier than the 10:00 the dialog was opened with, which brings up the error to
        // be pictured.
        punch->setTime(QTime(9, 30));
        save(QStringLiteral("punch_error_") + code);
        top()->dismiss();
        // The coroutine writes to `done`, a local of this round, so it has to finish before the
        // round ends.
        ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));

        const json::object record = Json::parseObject(R"({"id": 1, "date": "2026-12-14", "status": "late",
            "check_in": "2026-12-14T08:20:00Z", "check_out": "2026-12-14T16:05:00Z", "late_minutes": 20,
            "employee": {"id": 3, "name": "كريم الكاشير"}})");
        auto *tile = new AttendanceTile(record, true, {}, host);
        layout->addWidget(tile);
        bool closed = false;
        // The record is taken by value, so the suspended coroutine keeps its own copy.
        Uncaught::detach([](QWidget *host, json::object record, bool *finished) -> QCoro::Task<void> {
            co_await showAttendanceEditor(host, record);
            *finished = true;
        }(host, record, &closed));
        ASSERT_TRUE(top());
        save(QStringLiteral("attendance_editor_") + code);
        top()->dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&closed] { return closed; }, 5000));
        delete tile;

        // The kiosk borrows the fake clock by reference, so it is deleted while `fake` still holds
        // it.
        auto *kiosk = new KioskPage(*services->api, *services->db, *services->sync, sync.get(), *fake);
        layout->addWidget(kiosk);
        kiosk->scan(QStringLiteral("8ab77947-9c96-47ad-a0ad-f12229c6d546.8b9347cb1a601505"));
        ASSERT_TRUE(QTest::qWaitFor([kiosk] { return kiosk->message().has_value(); }, 5000));
        save(QStringLiteral("kiosk_green_") + code);
        kiosk->scan(QStringLiteral("nobody-at-all.x"));
        // Waiting for a message would end at once here, as the first scan already left one; the
        // change of ok() to false is what marks the second answer.
        ASSERT_TRUE(QTest::qWaitFor([kiosk] { return !kiosk->ok(); }, 5000));
        save(QStringLiteral("kiosk_red_") + code);
        delete kiosk;
    }
    services->clock = real;
}
