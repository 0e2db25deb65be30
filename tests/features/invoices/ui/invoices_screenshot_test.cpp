// The invoice screens as a reviewer looks at them, in English and Egyptian Arabic, at the
// smallest supported window and a large one; saved under build/screenshots/invoices, each
// inspected as the screen inspection checks a screen.
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "features/finance/ui/record_payment_sheet.h"
#include "features/invoices/ui/find_invoice_page.h"
#include "features/invoices/ui/invoice_details_page.h"
#include "features/invoices/ui/invoice_panel.h"
#include "features/invoices/ui/invoices_page.h"
#include "features/invoices/ui/return_page.h"
#include "invoices_fixture.h"
#include "support/screen_inspection.h"

#include <QDir>
#include <QPushButton>

namespace {

// One window and one started app serve a whole shoot. ASSERT in these void helpers leaves only the
// helper it stands in, so a picture that fails inside save() is reported while shoot() goes on to
// the next screen.
class InvoicesScreenshots : public InvoicesUiTest
{
protected:
    // Takes the picture and inspects the same state of the window. The fixed 450 ms wait between
    // the two settles gives timed changes a chance to end; without it a half-moved panel or sheet
    // could be saved and inspected.
    void save(const QString &name)
    {
        TestUi::settle();
        QTest::qWait(450);
        TestUi::settle();
        QDir().mkpath(dir);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
        known.expectClean(window.get(), name, app->router().currentPage());
    }

    void shoot(const char *code)
    {
        // The width goes into the name, so the two sizes do not overwrite each other: "en" at 1024
        // gives list_panel_en_1024.png.
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            window->resize(size);
            const QString tail = QStringLiteral("%1_%2").arg(QString::fromLatin1(code)).arg(size.width());

            app->router().go(QStringLiteral("/invoices"));
            auto *list = qobject_cast<InvoicesPage *>(app->router().currentPage());
            ASSERT_TRUE(list);
            // The list loads asynchronously, so its first page has to be there before a row is
            // selected; the panel then loads its own invoice and is waited for separately.
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->list().state().page.has_value(); }, 8000));
            list->select(invoice(QStringLiteral("INV-000005")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->panel() && list->panel()->invoice().has_value(); }, 8000));
            save(QStringLiteral("list_panel_") + tail);

            auto *details = open<InvoiceDetailsPage>(QStringLiteral("/invoices/%1").arg(idOf(QStringLiteral("INV-000005"))));
            ASSERT_TRUE(details && QTest::qWaitFor([&] { return details->invoice().has_value(); }, 8000));
            save(QStringLiteral("details_") + tail);

            auto *finder = open<FindInvoicePage>(QStringLiteral("/invoices/find?return=1"));
            ASSERT_TRUE(finder);
            save(QStringLiteral("finder_") + tail);

            auto *giveBack = open<ReturnPage>(QStringLiteral("/invoices/%1/return").arg(idOf(QStringLiteral("INV-000002"))));
            ASSERT_TRUE(giveBack && QTest::qWaitFor([&] { return giveBack->loaded(); }, 8000));
            // One piece is added first, so the picture shows a return with something in it instead
            // of an untouched draft.
            QTest::mouseClick(giveBack->plusFor(ReturnDraft::lineId(giveBack->draft().lines()[0].as_object())), Qt::LeftButton);
            save(QStringLiteral("return_") + tail);

            auto *owing = open<InvoiceDetailsPage>(QStringLiteral("/invoices/%1").arg(idOf(QStringLiteral("INV-000002"))));
            ASSERT_TRUE(owing && QTest::qWaitFor([&] { return owing->invoice().has_value(); }, 8000));
            // The call hands back a pending result that ends only with the sheet, so it is kept
            // here while the picture is taken.
            auto payment = showRecordPayment(owing, 164.96, std::nullopt, QStringLiteral("in"), idOf(QStringLiteral("INV-000002")));
            save(QStringLiteral("payment_sheet_") + tail);
            // From here to the end of the loop body this list hides the fixture's open<>().
            const QList<OverlayRoute *> open = Layers::openOn(window.get());
            ASSERT_FALSE(open.isEmpty());
            // The sheet lies on top, so it is the last route. It is dismissed before the await,
            // which would otherwise wait on a sheet nobody closes, and both happen before the next
            // size navigates away.
            open.last()->dismiss();
            TestSupport::await(std::move(payment));
        }
    }

    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/invoices");
    ScreenInspection::KnownFindings known;
};

} // namespace

TEST_F(InvoicesScreenshots, English)
{
    start({}, {1024, 768}, TestUi::english());
    shoot("en");
}

TEST_F(InvoicesScreenshots, Arabic)
{
    start({}, {1024, 768}, TestUi::egyptian());
    shoot("ar");
}
