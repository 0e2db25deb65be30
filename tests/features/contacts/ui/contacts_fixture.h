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
#include "support/services_ui_fixture.h"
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
class ContactsUiTest : public ServicesUiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        // The demo's invoices of every kind, so histories, figures and statements have rows.
        FakeApi::InvoiceControl::seedSamples(server->state());
        server->state().settleChanges();
        AppServices::Options options;
        options.fileSelector = files;
        options.clock = clock;
        createServices(std::move(options));
        clock->setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    }

    // Signs `email` in (the owner unless told) and shows an empty window of `size`.
    void start(const QString &email = SeedUsers::ownerEmail, const QString &password = SeedUsers::ownerPassword,
               const QLocale &locale = TestUi::english(), QSize size = {1280, 900})
    {
        signIn(email, password);
        if (HasFatalFailure())
            return;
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

    std::shared_ptr<FakeFileSelector> files = std::make_shared<FakeFileSelector>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ContactsNavigator *navigator = nullptr;
    QVBoxLayout *host = nullptr;
};
