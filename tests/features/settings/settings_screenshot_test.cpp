// The settings screens as a reviewer looks at them, in English and Egyptian Arabic, at the
// smallest supported window and a large one; saved under build/screenshots/settings, each
// inspected as the screen inspection checks a screen.
#include "support/await_task.h"
#include "core/auth/auth_repository.h"
#include "core/sync/sync_cubit.h"
#include "core/sync/sync_service.h"
#include "core/utils/fmt.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/expandable_tile.h"
#include "core/widgets/lists/api_paged_list.h"
#include "features/settings/ui/account_page.h"
#include "features/settings/ui/audit_tile.h"
#include "features/settings/ui/settings_page.h"
#include "features/settings/ui/support_audit_pages.h"
#include "features/settings/ui/sync_center_page.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/motion_clock.h"
#include "support/screen_inspection.h"
#include "support/session_fixture.h"
#include "support/sessions.h"
#include "support/widget_helpers.h"
#include "sync_routes.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Keeps one signed-in session, sync service and sync cubit for all the pages of a test, so state
// prepared before a shoot call shows in all four of its pictures.
class SettingsScreenshots : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        // The date is fixed before the sync objects are built on this clock, so the times they
        // take from it are the same on every run.
        clock.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        sync = std::make_unique<SyncService>(*client, *db, clock);
        syncCubit = std::make_unique<SyncCubit>(*sync, connectivity, clock);
        // The date locale is shared beyond this fixture and shoot changes it for each language, so
        // the old value is kept here for TearDown to put back.
        m_savedDateLocale = Fmt::dateLocale();
    }

    void TearDown() override
    {
        Fmt::setDateLocale(m_savedDateLocale);
        // The cubit is built on the service, and the service on the base fixture's client and
        // database, so they are released in that order before the base class tears down.
        syncCubit.reset();
        sync.reset();
        TestUi::settle();
        SessionTest::TearDown();
    }

    using Build = std::function<QWidget *()>;
    using Prepare = std::function<void(QWidget *page)>;

    // Calls build once per language and size, four times in all, so it must return a new widget
    // each time: the page goes into a window that is destroyed after its picture. For "account"
    // the files are account_en_1024.png, account_en_1440.png, account_ar_1024.png and
    // account_ar_1440.png. The optional prepare step runs on the settled page, before the final
    // wait.
    void shoot(const char *name, const Build &build, const Prepare &prepare = {})
    {
        const struct
        {
            const char *language;
            QLocale locale;
        } languages[] = {{"en", TestUi::english()}, {"ar", TestUi::egyptian()}};
        const QSize sizes[] = {{1024, 768}, {1440, 900}};
        const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/settings");
        QDir().mkpath(dir);
        for (const auto &language : languages) {
            Fmt::setDateLocale(QString::fromLatin1(language.language));
            for (const QSize &size : sizes) {
                auto window = TestUi::window(language.locale, size);
                new AppScope(window.get(), nullptr, cubit.get(), syncCubit.get(), nullptr);
                auto *layout = new QVBoxLayout(window.get());
                layout->setContentsMargins(0, 0, 0, 0);
                QWidget *page = build();
                layout->addWidget(page);
                TestUi::settle();
                if (prepare)
                    prepare(page);
                // Gives motion started on this clock by the page or by prepare a full second to
                // finish before the grab.
                motion.advance(1000);
                TestUi::settle();
                const QString file = QStringLiteral("%1/%2_%3_%4.png")
                                         .arg(dir, QString::fromLatin1(name), QString::fromLatin1(language.language))
                                         .arg(size.width());
                // A fatal assertion returns only from the function it stands in, so a failed save
                // ends this shoot while the test body goes on to the next page.
                ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
                // The findings are looked up under the picture's name without its extension, such
                // as audit_ar_1440.
                known.expectClean(window.get(), QFileInfo(file).completeBaseName(), page);
                // The window goes, and its pending events are run, before the next one is built,
                // so two pages never share the cubits at the same time.
                window.reset();
                TestUi::settle();
            }
        }
    }

    // Waits up to five seconds for the load to end, then settles, so callers can reach for row
    // widgets afterwards.
    static void settleList(ApiPagedList *list)
    {
        ASSERT_TRUE(list);
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->cubit()->state().loading; }, 5000));
        TestUi::settle();
    }

    // Opens the first message the support team has answered, to show the reply.
    static void openAnswered(ApiPagedList *list)
    {
        settleList(list);
        PagedRows *rows = list->list()->rows();
        for (int i = 0; i < rows->count(); ++i) {
            QWidget *row = rows->rowWidget(i);
            // A row may be the tile itself or a widget holding one, and a null row is skipped. The
            // presence of a "reply" label is what marks a message as answered.
            auto *tile = row ? qobject_cast<ExpandableTile *>(row) : nullptr;
            if (!tile && row)
                tile = row->findChild<ExpandableTile *>();
            if (tile && tile->findChild<QLabel *>(QStringLiteral("reply"))) {
                tile->setExpanded(true);
                break;
            }
        }
        TestUi::settle();
    }

    ScreenInspection::KnownFindings known;
    MotionClock motion;
    FakeClock clock;
    FakeConnectivity connectivity;
    // Declared after the clock and connectivity they use, and service before cubit, so that
    // reverse destruction also follows the dependencies.
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<SyncCubit> syncCubit;

private:
    QString m_savedDateLocale;
};

TEST_F(SettingsScreenshots, HubAccountSyncSupportAndAudit)
{
    const Session owner = *cubit->session();
    shoot("hub_owner", [&] { return new SettingsPage(owner); });
    json::object cashierData = TestSessions::withPermissions({"sales.create", "sales.view"}).data();
    // The cashier borrows the owner's tenant, so both hub pictures show the same store.
    cashierData["tenant"] = owner.tenant();
    const Session cashier(cashierData);
    shoot("hub_cashier", [&] { return new SettingsPage(cashier); });
    shoot("account", [&] { return new AccountPage(AuthRepository(*client), *cubit); });

    // The sync centre needs one refused and one waiting operation. The invoice is queued and then
    // rejected during syncNow; the expense is queued only after that sync, so it is still unsent
    // when the pictures are taken.
    const QString refused = TestSupport::await(sync->enqueue("invoice", json::object{{"number", 1}}));
    FakeApi::SyncControl::reject(server->state(), refused, "invalid", "Product 10 is out of stock");
    TestSupport::await(syncCubit->syncNow());
    // Five minutes in milliseconds, 300,000, which sets the expense apart in time from the sync
    // before it.
    clock.advance(5 * 60'000);
    TestSupport::await(sync->enqueue("expense", json::object{{"amount", 50}}));
    // The expense went straight to the service, so the cubit has to be told to read the pending
    // operations again.
    syncCubit->refreshPending();
    shoot("sync_centre", [&] { return new SyncCenterPage(*sync, *syncCubit); });
    // A push the network drops: the status card turns to offline, the rows stay.
    server->inject(QStringLiteral("POST"), QString::fromLatin1(SyncService::kPushPath), FakeApi::Fault::drop());
    TestSupport::await(syncCubit->syncNow());
    server->clearFaults();
    // Without this check, a sync that got through would save an online card under the offline
    // name.
    ASSERT_FALSE(syncCubit->state().online);
    shoot("sync_centre_offline", [&] { return new SyncCenterPage(*sync, *syncCubit); });

    shoot("support", [&] { return new SupportPage(*client, &motion); },
          [](QWidget *page) { openAnswered(static_cast<SupportPage *>(page)->list()); });
    shoot("audit", [&] { return new AuditPage(*client, &motion); },
          [](QWidget *page) {
              ApiPagedList *list = static_cast<AuditPage *>(page)->list();
              settleList(list);
              // Opens the second entry, at index 1. If that row is not an AuditTile, the picture
              // is taken with it closed.
              if (auto *row = qobject_cast<AuditTile *>(list->list()->rows()->rowWidget(1)))
                  row->tile()->setExpanded(true);
              TestUi::settle();
          });
}

} // namespace
