#pragma once

#include "app/router/app_router.h"
#include "app/tavlino_app.h"
#include "core/services/app_services.h"
#include "support/fake_api_fixture.h"
#include "support/fake_connectivity.h"
#include "support/fake_file_drop.h"
#include "support/fake_file_selector.h"
#include "support/memory_secure_storage.h"
#include "support/widget_helpers.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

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
        services = AppServices::create(options);
    }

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
