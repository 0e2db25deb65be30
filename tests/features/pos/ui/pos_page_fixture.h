#pragma once

#include "core/network/api_client.h"
#include "core/printing/print_settings.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/sync/sync_service.h"
#include "core/auth/session.h"
#include "core/errors/app_exception.h"
#include "core/theme/app_theme.h"
#include "core/utils/fmt.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/cart_persistence.h"
#include "features/pos/data/invoice_submitter.h"
#include "features/pos/ui/pos_page.h"
#include "features/pos/ui/summary_panel.h"
#include "features/products/data/catalog_store.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_printers.h"
#include "support/motion_clock.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"
#include "till_session_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The till over a signed-in owner of the demo store: the catalogue pulled from the fake service
// into a real database, the real submitter and outbox, and a printer whose network transport
// the test reads (and can make fail).
class PosPageTest : public TillSessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        clock->setNow(QDateTime(QDate(2026, 12, 15), QTime(15, 5), Qt::LocalTime));
    }

    void TearDown() override
    {
        TestToasts::hideAll();
        window.reset();
        TestUi::settle();
        services.submitter.reset();
        services.catalog.reset();
        services.printer.reset();
        services.sync.reset();
        services.api.reset();
        SessionTest::TearDown();
        services.db.reset();
    }

    // Signs the owner in without `without` among the role's permissions and with `settings`
    // merged into the store's settings, and pulls the catalogue.
    void signIn(QStringList without = {}, const char *settings = nullptr)
    {
        shapeOwner(without, settings);
        TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        services.clock = clock;
        services.api = std::make_unique<ApiClient>(server->origin());
        services.api->setToken(client->token());
        services.api->setBranchId(client->branchId());
        services.db = std::move(db);
        services.sync = std::make_unique<SyncService>(*services.api, *services.db, *clock);
        PrinterService::Transports transports;
        transports.network = [this](QString address, QByteArray bytes) -> QCoro::Task<void> {
            if (failPrinter)
                throw AppException(AppError::printerUnreachable, address);
            printed << bytes;
            co_return;
        };
        transports.documentsFolder = documents.path();
        services.printer = std::make_unique<PrinterService>(*services.db, transports);
        services.catalog = std::make_unique<CatalogStore>(*services.db);
        services.submitter = std::make_unique<InvoiceSubmitter>(*services.api, *services.sync, *services.db,
                                                                *services.catalog, *clock);
        services.submitter->setPostTimeout(std::chrono::milliseconds(1500));
        TestSupport::await(services.sync->pull());
        // Cases run in turn on one device: a till left by the case before must not come back.
        services.db->remove(LocalDb::meta, CartPersistence::metaKey(QString::fromLatin1(CartPersistence::kPosKey),
                                                                    cubit->session()->branchId()));
        // A receipt printer the test reads, no drawer, nothing printed without a press.
        printSettings(R"({"mode":"network","address":"127.0.0.1:9100","auto_print":false})");
    }

    void printSettings(const char *settings)
    {
        services.db->setMeta(PrintSettings::kMetaKey, Json::parse(QByteArray(settings)));
    }

    PosPage *open(const QLocale &locale = TestUi::english(), QSize size = {1024, 768})
    {
        AppTheme::apply(locale.language() == QLocale::English);
        window = TestUi::window(locale, size);
        new AppScope(window.get(), &services, cubit.get(), nullptr, nullptr);
        auto *box = new QVBoxLayout(window.get());
        box->setContentsMargins(0, 0, 0, 0);
        page = new PosPage(services, *cubit, nullptr, window.get());
        box->addWidget(page);
        page->show();
        settle();
        return page;
    }

    PosView *view() const { return page->view(); }
    CartCubit &cart() const { return page->view()->cart(); }

    // The catalogue's product, its stock included.
    Product product(qint64 id)
    {
        for (const Product &p : TestSupport::await(services.catalog->products(100000)))
            if (p.id() == id)
                return p;
        ADD_FAILURE() << "no product " << id;
        return Product();
    }

    template<typename Predicate>
    bool until(Predicate predicate)
    {
        return QTest::qWaitFor([&] {
            settle();
            return predicate();
        }, 8000);
    }

    // Finishes through the checkout panel, as F12 does, and waits until it is done.
    void finish()
    {
        SummaryPanel *panel = view()->summary();
        panel->finish();
        settle();
        ASSERT_TRUE(until([&] { return !panel->isBusy() || top(); }));
    }

    static void clearToasts()
    {
        TestToasts::dismissAll();
        TestUi::settle();
    }

    // The action of the newest toast that carries it.
    static QAbstractButton *toastAction(const QString &label)
    {
        for (ToastCard *card : Toaster::shown()) {
            if (card->isLeaving())
                continue;
            for (QAbstractButton *button : card->findChildren<QAbstractButton *>())
                if (button->text() == label)
                    return button;
        }
        return nullptr;
    }

    // Answers the open prompt with `text`.
    void answerPrompt(const QString &text)
    {
        ASSERT_TRUE(until([&] { return top() && top()->findChild<QLineEdit *>(QStringLiteral("promptField")); }));
        auto *field = top()->findChild<QLineEdit *>(QStringLiteral("promptField"));
        field->selectAll();
        // At once: four keys or more in a burst would read as a barcode scan.
        field->insert(text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        ASSERT_TRUE(until([&] { return !top(); }));
    }

    // Every open shift is closed, so the shift sheet starts from "Open shift".
    void closeShifts()
    {
        for (json::value &shift : server->state().table("shifts"))
            shift.as_object()["status"] = "closed";
    }

    int invoicesPosted() const { return int(server->requestsTo("POST", "/invoices").size()); }

    QTemporaryDir documents;
    PosPage *page = nullptr;
    QList<QByteArray> printed;
    bool failPrinter = false;
};
