#pragma once

#include "core/auth/auth_repository.h"
#include "core/auth/session_cubit.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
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
#include "features/finance/ui/transfer_sheet.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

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

    // Opens the transfer sheet over `host` and saves 10 from box `from` to box `to`; the service
    // books it and the answer is lost. Then 5 more reach `from` from `other`, so its balance no
    // longer tells whether the transfer was saved. The sheet stays open with it in doubt;
    // `saving` is the sheet's own task.
    void transferInDoubt(std::optional<QCoro::Task<>> &saving, TransferSheet *&transfer, qint64 from, qint64 to,
                         qint64 other)
    {
        // A transfer an earlier round kept back in doubt would be met first: each starts anew.
        for (const StoredRecord<QString> &kept : services->db->find(LocalDb::doubts))
            services->db->remove(LocalDb::doubts, kept.key);
        server->inject("POST", "/accounts/transfer", FakeApi::Fault::loseReply().times(1));
        saving.emplace(showTransferSheet(host));
        transfer = sheet<TransferSheet>();
        ASSERT_TRUE(transfer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return transfer->boxes().size() == 5; }, 5000));
        pick(transfer->from(), from);
        pick(transfer->to(), to);
        type(transfer->amount(), "10");
        const std::size_t booked = server->state().rows("transfers").size();
        press(transfer->saveButton());
        ASSERT_EQ(server->state().rows("transfers").size(), booked + 1) << "booked, its answer lost";
        TestSupport::await(services->api->post(
            QStringLiteral("/accounts/transfer"),
            json::value(json::object{{"from_account_id", other}, {"to_account_id", from}, {"amount", 5}})));
    }

    QVBoxLayout *layout = nullptr;
    QWidget *host = nullptr;
};
