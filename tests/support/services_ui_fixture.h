#pragma once

#include "core/auth/auth_repository.h"
#include "core/auth/session_cubit.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/widgets/async_button.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/fake_connectivity.h"
#include "support/memory_secure_storage.h"
#include "support/motion_clock.h"
#include "support/toasts.h"
#include "support/widget_helpers.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Screens over the application's real services and the fake service: a database file with its
// outbox, the client, credentials kept in memory, the session and sync holders, and the sheets
// that open over the case's window.
class ServicesUiTest : public FakeApiTest
{
protected:
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
        sync.reset();
        session.reset();
        services.reset();
        FakeApiTest::TearDown();
    }

    // The services on a data folder of the case's own; `options` brings what the case adds.
    void createServices(AppServices::Options options = {})
    {
        ASSERT_TRUE(m_dir.isValid());
        options.apiOrigin = server->origin();
        options.dataFolder = m_dir.path();
        options.secureStorage = std::make_shared<MemorySecureStorage>(keyring);
        services = AppServices::create(options);
    }

    // Signs `email` in over the services and starts the sync holder.
    void signIn(const QString &email, const QString &password)
    {
        session = std::make_unique<SessionCubit>(AuthRepository(*services->api), *services->api,
                                                 *services->secureStore, *services->db);
        TestSupport::await(session->restore());
        TestSupport::await(session->login(email, password));
        ASSERT_TRUE(session->session());
        sync = std::make_unique<SyncCubit>(*services->sync, connectivity, *services->clock);
    }

    // The sheet or dialog on top, once its opening motion is over.
    OverlayRoute *top()
    {
        motion.advance(300);
        TestUi::settle();
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        return open.isEmpty() ? nullptr : open.last();
    }
    template<typename Sheet>
    Sheet *sheet()
    {
        OverlayRoute *route = top();
        return route ? route->findChild<Sheet *>() : nullptr;
    }

    // Presses the button and waits until its work is over.
    void press(AsyncButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isBusy(); }, 8000));
        TestUi::settle();
    }

    QList<json::object> bodies(const QString &method, const QString &path) const
    {
        QList<json::object> out;
        for (const FakeApi::Request &request : server->requestsTo(method, path))
            out.append(request.jsonObject());
        return out;
    }

    static QStringList toasts(ToastKind kind) { return TestToasts::ofKind(kind); }

    std::shared_ptr<MemorySecureStorage::Shared> keyring = std::make_shared<MemorySecureStorage::Shared>();
    std::unique_ptr<AppServices> services;
    std::unique_ptr<SessionCubit> session;
    FakeConnectivity connectivity;
    std::unique_ptr<SyncCubit> sync;
    MotionClock motion;
    std::unique_ptr<QWidget> window;

private:
    QTemporaryDir m_dir;
};
