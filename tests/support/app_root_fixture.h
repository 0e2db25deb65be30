#pragma once

#include "app/router/app_router.h"
#include "app/shell/app_shell.h"
#include "app/tavlino_app.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/locale_cubit.h"
#include "core/services/app_services.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/fake_connectivity.h"
#include "support/fake_file_drop.h"
#include "support/fake_file_selector.h"
#include "support/memory_secure_storage.h"
#include "support/motion_clock.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// The program's root object over real services: a database file in a temporary folder, the
// fake service over HTTP and an in-memory credential store that outlives each run of the app.
// Derived fixtures make `window` and `app` as their cases need them.
class AppRootTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        AppServices::Options options;
        options.apiOrigin = server->origin();
        options.dataFolder = m_dir.path();
        options.secureStorage = std::make_shared<MemorySecureStorage>(keyring);
        // A real dialog would wait for a person.
        options.fileSelector = files;
        options.fileDrop = drops;
        configure(options);
        services = AppServices::create(options);
    }

    // What a fixture changes of the services before they are made (its own platform fakes).
    virtual void configure(AppServices::Options &) {}

    void TearDown() override
    {
        delete app;
        window.reset();
        TestUi::settle();
        services.reset();
        FakeApiTest::TearDown();
    }

    QString location() const { return app->router().location().toString(); }
    bool reaches(const QString &path)
    {
        return QTest::qWaitFor([&] { return location() == path; }, 5000);
    }
    bool reaches(const char *path) { return reaches(QString::fromLatin1(path)); }

    // The whole program in a 1024x768 window, started in the language `code` and signed in as
    // the owner, standing on Home.
    void startSignedIn(const char *code)
    {
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), code);
        window = TestUi::window(TestUi::english(), {1024, 768});
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app = new TavlinoApp(*services, connectivity, window.get(), AppShell::factory());
        window->layout()->addWidget(app);
        ASSERT_TRUE(reaches("/login"));
        TestSupport::await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_TRUE(reaches("/home"));
        TestUi::settle();
    }

    // A new run of the app in `window` (whose layout it joins), standing on Home signed in as
    // the owner: a run after one that kept its session starts signed in.
    void runSignedIn()
    {
        delete app;
        app = new TavlinoApp(*services, connectivity, window.get());
        window->layout()->addWidget(app);
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == "/login" || location() == "/home"; }, 5000));
        if (location() == "/login")
            TestSupport::await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_TRUE(reaches("/home"));
    }

    // Until the demo server has answered everything the screen asked for and every motion on
    // `motions` has ended.
    void settleWithServer(MotionClock &motions)
    {
        qsizetype requests = -1;
        int quiet = 0;
        for (int round = 0; round < 200 && quiet < 2; ++round) {
            TestUi::settle();
            motions.advance(400);
            const qsizetype now = server->requests().size();
            quiet = now == requests ? quiet + 1 : 0;
            if (now != requests)
                QTest::qWait(1);
            requests = now;
        }
        TestUi::settle();
    }

    std::shared_ptr<MemorySecureStorage::Shared> keyring = std::make_shared<MemorySecureStorage::Shared>();
    std::unique_ptr<AppServices> services;
    FakeConnectivity connectivity;
    std::shared_ptr<FakeFileSelector> files = std::make_shared<FakeFileSelector>();
    std::shared_ptr<FakeFileDrop> drops = std::make_shared<FakeFileDrop>();
    std::unique_ptr<QWidget> window;
    QPointer<TavlinoApp> app;

private:
    QTemporaryDir m_dir;
};
