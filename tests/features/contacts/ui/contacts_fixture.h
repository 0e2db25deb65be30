#pragma once

#include "core/auth/auth_repository.h"
#include "core/auth/session_cubit.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/sync/sync_service.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "core/widgets/navigation.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fake_file_selector.h"
#include "support/memory_secure_storage.h"
#include "support/motion_clock.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"
#include "invoice_routes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Records where the screens ask to go; the screens sit in it.
class ContactsNavigator final : public QWidget, public NavigatorView, public Navigator
{
public:
    Navigator *navigator() const override { return const_cast<ContactsNavigator *>(this); }
    void go(const QString &location, std::any) override { pushed << QStringLiteral("go ") + location; }
    void push(const QString &location, std::any) override { pushed << location; }
    std::shared_ptr<OverlayOutcome> pushAwaited(const QString &location, std::any) override
    {
        pushed << location;
        return {};
    }
    void pop() override {}
    bool canPop() const override { return false; }

    QStringList pushed;
};

// The contact screens in a window with the application's services over the fake service,
// signed in as a chosen user; file dialogs answer from a queue, sheets open over the window.
class ContactsUiTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // The demo's invoices of every kind, so histories, figures and statements have rows.
        FakeApi::InvoiceControl::seedSamples(server->state());
        server->state().settleChanges();
        AppServices::Options options;
        options.apiOrigin = server->origin();
        options.dataFolder = m_dir.path();
        options.secureStorage = std::make_shared<MemorySecureStorage>(keyring);
        options.fileSelector = files;
        options.clock = clock;
        services = AppServices::create(options);
        clock->setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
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

    // Signs `email` in (the owner unless told) and shows an empty window of `size`.
    void start(const QString &email = SeedUsers::ownerEmail, const QString &password = SeedUsers::ownerPassword,
               const QLocale &locale = TestUi::english(), QSize size = {1280, 900})
    {
        session = std::make_unique<SessionCubit>(AuthRepository(*services->api), *services->api, *services->secureStore,
                                                 *services->db);
        TestSupport::await(session->restore());
        TestSupport::await(session->login(email, password));
        ASSERT_TRUE(session->session());
        sync = std::make_unique<SyncCubit>(*services->sync, connectivity, *services->clock);
        window = TestUi::window(locale, size);
        new AppScope(window.get(), services.get(), session.get(), sync.get(), nullptr);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new ContactsNavigator;
        layout->addWidget(navigator);
        host = new QVBoxLayout(navigator);
        host->setContentsMargins(0, 0, 0, 0);
        window->show();
        TestUi::settle();
        server->clearRequests();
    }

    // Gives the seeded role `roleId` exactly these permissions before anyone signs in.
    void setPermissions(qint64 roleId, const QStringList &keys)
    {
        json::array permissions;
        for (const QString &key : keys)
            permissions.push_back(Json::jstr(key));
        for (json::value &role : server->state().table("roles"))
            if (Json::intOpt(role.as_object(), "id") == roleId)
                role.as_object()["permissions"] = permissions;
    }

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
    QPushButton *buttonIn(QWidget *root, const QString &text)
    {
        for (QPushButton *button : root->findChildren<QPushButton *>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    // As a person types it, where the field has one line; else set.
    static void type(AppField *field, const QString &text)
    {
        if (QLineEdit *line = field->lineEdit()) {
            line->clear();
            line->setFocus();
            QTest::keyClicks(line, text);
            return;
        }
        field->setText(text);
    }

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

    static QStringList toasts(ToastKind kind)
    {
        QStringList out;
        for (ToastCard *card : Toaster::shown())
            if (card->kind() == kind)
                out << card->message();
        return out;
    }

    std::shared_ptr<MemorySecureStorage::Shared> keyring = std::make_shared<MemorySecureStorage::Shared>();
    std::shared_ptr<FakeFileSelector> files = std::make_shared<FakeFileSelector>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<AppServices> services;
    std::unique_ptr<SessionCubit> session;
    FakeConnectivity connectivity;
    std::unique_ptr<SyncCubit> sync;
    MotionClock motion;
    std::unique_ptr<QWidget> window;
    ContactsNavigator *navigator = nullptr;
    QVBoxLayout *host = nullptr;
    QTemporaryDir m_dir;
};
