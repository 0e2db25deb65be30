/*
 * Stands the checkout panel up over a cart of its own and takes the place of the selling screen by
 * recording what the panel hands over when a sale is finished. A test signs in, stores printer
 * settings if it needs them, then calls open(), which builds the services, the cart, the window
 * and the panel in that order. From then on add() changes the cart and the panel follows, while
 * finished, failNext and gate let the test watch, fail or hold a completion.
 */
#pragma once

#include "core/errors/api_exception.h"
#include "core/printing/print_settings.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/ui/summary_panel.h"
#include "features/products/data/catalog_store.h"
#include "support/await_signal.h"
#include "support/fake_clock.h"
#include "support/motion_clock.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"
#include "till_session_fixture.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

// A signed-in owner of the seeded store (with the permissions and settings a case changes)
// and the checkout column over an open cart, in a window of its own.
class CheckoutTest : public TillSessionTest
{
protected:
    // The window goes first because its panel was built on the cart and its scope on the services.
    // It is a base class member, so left to the destructors it would outlive the cart.
    void TearDown() override
    {
        TestToasts::hideAll();
        window.reset();
        TestUi::settle();
        services.printer.reset();
        services.catalog.reset();
        SessionTest::TearDown();
    }

    // Signs the owner in without `without` among the role's permissions and with `settings`
    // merged into the store's settings.
    void signIn(QStringList without = {}, const char *settings = nullptr)
    {
        shapeOwner(without, settings);
        TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    }

    void printSettings(const char *settings) { db->setMeta(PrintSettings::kMetaKey, Json::parse(QByteArray(settings))); }

    // The panel for a sale, or for a purchase on the supplier side.
    SummaryPanel *open(bool purchase = false, const QLocale &locale = TestUi::english(), QSize size = {1024, 768})
    {
        AppTheme::apply(locale.language() == QLocale::English);
        services.clock = clock;
        services.catalog = std::make_unique<CatalogStore>(*db);
        services.printer = std::make_unique<PrinterService>(*db);
        // A second open() in one test destroys the earlier cart here, before the window is
        // replaced below, so such a test has to reset the window itself first.
        cart = std::make_unique<CartCubit>(nullptr, purchase, *clock);
        cart->setWarehouseId(1);
        window = TestUi::window(locale, size);
        new AppScope(window.get(), &services, cubit.get(), nullptr, nullptr);
        auto *row = new QHBoxLayout(window.get());
        row->setContentsMargins(0, 0, 0, 0);
        page = new QWidget(window.get());
        row->addWidget(page, 1);
        SummaryPanel::Params params;
        params.contactType = purchase ? QStringLiteral("supplier") : QStringLiteral("customer");
        params.onFinish = [this](PaymentResult result) -> QCoro::Task<> {
            // Recorded ahead of the failure and the wait, so an attempt that throws or is still
            // pending counts in finished too.
            finished.append(result);
            if (failNext) {
                failNext = false;
                throw ApiException(QStringLiteral("The server is busy"), 503);
            }
            if (gate)
                co_await TestSupport::nextEmission(gate.get(), &QTimer::timeout);
        };
        panel = new SummaryPanel(*cart, params, window.get());
        row->addWidget(panel);
        panel->show();
        settle();
        return panel;
    }

    void add(double price, double quantity = 1)
    {
        // Braced lists are evaluated left to right, so the name uses the raised number: the first
        // product has id 1001 and is called "Item 1001". The fresh id gives it a cart line of its
        // own.
        json::object product{{"id", ++m_nextProduct},   {"name", "Item " + std::to_string(m_nextProduct)},
                             {"sell_price", price},     {"cost_price", price},   {"track_stock", false}};
        cart->add(Product(std::move(product)), quantity);
        settle();
    }

    static void clearToasts() { TestToasts::dismissAll(); }


    std::unique_ptr<CartCubit> cart;
    QWidget *page = nullptr;
    SummaryPanel *panel = nullptr;
    QList<PaymentResult> finished;
    bool failNext = false;
    // While set and not fired, a finish waits.
    std::unique_ptr<QTimer> gate;

private:
    qint64 m_nextProduct = 1000;
};
