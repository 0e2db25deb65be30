#pragma once

#include "core/auth/auth_repository.h"
#include "core/auth/session_cubit.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/sync/sync_service.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/fake_connectivity.h"
#include "support/memory_secure_storage.h"
#include "support/motion_clock.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"
#include "support/json_keys.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// The money screens in a window of the application's screen tree, signed in as the demo
// owner: the real services (a database file with its outbox, the client of the fake service),
// the session and sync holders, and the sheets opening over the window.
class FinanceUiTest : public FakeApiTest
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
        services = AppServices::create(options);
        session = std::make_unique<SessionCubit>(AuthRepository(*services->api), *services->api,
                                                 *services->secureStore, *services->db);
        TestSupport::await(session->restore());
        TestSupport::await(session->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_TRUE(session->session());
        sync = std::make_unique<SyncCubit>(*services->sync, connectivity, *services->clock);
        show(TestUi::english(), {1024, 768});
        server->clearRequests();
    }

    void TearDown() override
    {
        window.reset();
        TestUi::settle();
        sync.reset();
        session.reset();
        services.reset();
        FakeApiTest::TearDown();
    }

    void show(const QLocale &locale, QSize size)
    {
        window.reset();
        TestUi::settle();
        window = TestUi::window(locale, size);
        new AppScope(window.get(), services.get(), session.get(), sync.get(), nullptr);
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        host = new QWidget;
        layout->addWidget(host);
        TestUi::settle();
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

    // Chooses the entry holding `value` as a user would.
    static void pick(AppDropdown *dropdown, const AppDropdown::Value &value)
    {
        for (qsizetype i = 0; i < dropdown->items().size(); ++i)
            if (dropdown->items()[i].value == value) {
                dropdown->combo()->setCurrentIndex(int(i));
                Q_EMIT dropdown->combo()->activated(int(i));
                return;
            }
        ADD_FAILURE() << "no entry holds the value";
    }

    static void type(AppField *field, const QString &text)
    {
        field->lineEdit()->clear();
        field->lineEdit()->setFocus();
        TestUi::typeText(field->lineEdit(), text);
    }

    // Presses the button and waits until its work is over.
    void press(AsyncButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isBusy(); }, 5000));
        TestUi::settle();
    }

    QList<json::object> posted(const QString &path) const
    {
        QList<json::object> out;
        for (const FakeApi::Request &request : server->requestsTo(QStringLiteral("POST"), path))
            out.append(request.jsonObject());
        return out;
    }


    static QStringList toasts(ToastKind kind)
    {
        QStringList out;
        for (ToastCard *card : Toaster::shown())
            if (card->kind() == kind)
                out << card->message();
        return out;
    }

    std::shared_ptr<MemorySecureStorage::Shared> keyring = std::make_shared<MemorySecureStorage::Shared>();
    std::unique_ptr<AppServices> services;
    std::unique_ptr<SessionCubit> session;
    FakeConnectivity connectivity;
    std::unique_ptr<SyncCubit> sync;
    MotionClock motion;
    std::unique_ptr<QWidget> window;
    QVBoxLayout *layout = nullptr;
    QWidget *host = nullptr;

private:
    QTemporaryDir m_dir;
};
