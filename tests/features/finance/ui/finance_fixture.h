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
#include "support/services_ui_fixture.h"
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
class FinanceUiTest : public ServicesUiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        createServices();
        signIn(SeedUsers::ownerEmail, SeedUsers::ownerPassword);
        if (HasFatalFailure())
            return;
        show(TestUi::english(), {1024, 768});
        server->clearRequests();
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

    QList<json::object> posted(const QString &path) const { return bodies(QStringLiteral("POST"), path); }

    QVBoxLayout *layout = nullptr;
    QWidget *host = nullptr;
};
