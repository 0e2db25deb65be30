#include "bench_main.h"
#include "bench_till.h"

#include "core/auth/auth_repository.h"
#include "core/auth/session.h"
#include "core/auth/session_cubit.h"
#include "core/network/api_client.h"
#include "core/platform/secure_storage.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "core/storage/secure_store.h"
#include "core/sync/sync_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/invoice_submitter.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/pos_page.h"
#include "features/pos/ui/products_pane.h"
#include "features/products/data/catalog_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QCoroTask>
#include <QMap>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <malloc.h>
#include <memory>

// The whole till over 100,000 cached products: a scanned barcode, from the scanner's closing
// Enter until its line is in the cart and the screen has been painted. A frame is 16 ms.
namespace {

constexpr int kSaleProducts = BenchTill::kProducts;
// The products a full cart's lines are of, this id on.
constexpr qint64 kHeldFrom = 50000;

using SaleShop = BenchTill::Till;
using BenchTill::typeScannerKey;

SaleShop &saleShop()
{
    static SaleShop *made = [] {
        AppTheme::apply(true);
        return BenchTill::make().release();
    }();
    return *made;
}

// The code of the `next`th scan, after which `next` has moved on. A product whose line the cart
// already holds (ids `heldFrom` on, `heldCount` of them) is passed over: its scan would add to
// that line's quantity, and a benchmark timing a new line would wait for one that never comes.
QString saleBenchScanCode(qint64 &next, qint64 heldFrom = 0, qint64 heldCount = 0)
{
    for (;;) {
        const qint64 id = (next * 7919) % kSaleProducts + 1;
        ++next;
        if (id < heldFrom || id >= heldFrom + heldCount)
            return QString::number(6220000000000LL + id);
    }
}

// The stamps keep growing across benchmarks, as the window system's clock does.
ulong &scannerStamp()
{
    static ulong stamp = 1000000;
    return stamp;
}

// What the till's event loop does between two scans. Processing events outside a loop does not
// delete what the last changes let go of, and the left-overs would pile up: they go here.
void settleBetweenScans()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ScanToPaintedCartLine(benchmark::State &state)
{
    SaleShop &s = saleShop();
    PosView *view = s.page->view();
    qint64 next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        view->cart().clear();
        settleBetweenScans();
        const QString code = saleBenchScanCode(next);
        state.ResumeTiming();
        QCoro::waitFor(view->code(code));
        // The new row's layout is posted; the frame that shows it runs it first.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        s.window->repaint();
    }
    state.counters["lines"] = double(view->cart().state().lines().size());
}
BENCHMARK(BM_ScanToPaintedCartLine)->Unit(benchmark::kMillisecond);

// The same into a cart that already holds lines: 30, a big shop's basket, and 100, a wholesale one.
void BM_ScanToPaintedCartLineIntoAFullCart(benchmark::State &state)
{
    SaleShop &s = saleShop();
    PosView *view = s.page->view();
    const auto held = int(state.range(0));
    qint64 next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        view->cart().clear();
        for (int i = 0; i < held; ++i)
            QCoro::waitFor(view->code(QString::number(6220000000000LL + kHeldFrom + i)));
        settleBetweenScans();
        const QString code = saleBenchScanCode(next, kHeldFrom, held);
        state.ResumeTiming();
        QCoro::waitFor(view->code(code));
        // The new row's layout is posted; the frame that shows it runs it first.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        s.window->repaint();
        state.PauseTiming();
        const QList<QWidget *> rows = view->cartList()->rows();
        if (rows.size() != held + 1 || !rows.first()->isVisible()) {
            state.SkipWithError("the scanned line is not on the screen");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["lines"] = double(view->cart().state().lines().size());
}
BENCHMARK(BM_ScanToPaintedCartLineIntoAFullCart)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

// A scanner at the till as it opens, its search field focused: the digits reach the field as
// keys 4 ms apart by their stamps, then Enter; timed from the Enter until its line is painted,
// into a cart of 0, 100 and 300 lines. "digits_ms" is what the twelve keys after the first cost
// the event loop before the Enter: a scanner types them faster than a list can be filtered.
void BM_TypedScanToPaintedCartLine(benchmark::State &state)
{
    SaleShop &s = saleShop();
    PosView *view = s.page->view();
    QWidget *field = view->pane()->field();
    const auto held = int(state.range(0));
    view->cart().clear();
    for (int i = 0; i < held; ++i)
        QCoro::waitFor(view->code(QString::number(6220000000000LL + kHeldFrom + i)));
    s.window->activateWindow();
    field->setFocus();
    const auto key = [field](QChar c, ulong at) { typeScannerKey(field, c, at); };
    qint64 next = 1;
    double digitsMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settleBetweenScans();
        const QString code = saleBenchScanCode(next, kHeldFrom, held);
        ulong &stamp = scannerStamp();
        stamp += 1000; // a new burst
        key(code.front(), stamp);
        QElapsedTimer digits;
        digits.start();
        for (qsizetype i = 1; i < code.size(); ++i)
            key(code.at(i), stamp += 4);
        digitsMs += double(digits.nsecsElapsed()) / 1e6;
        const qsizetype before = view->cart().state().lines().size();
        state.ResumeTiming();
        key(QChar(u'\r'), stamp += 4);
        QElapsedTimer waited;
        waited.start();
        while (view->cart().state().lines().size() == before && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        s.window->repaint();
        state.PauseTiming();
        const bool added = view->cart().state().lines().size() == before + 1;
        const QList<QWidget *> rows = view->cartList()->rows();
        const bool shown = rows.size() == before + 1 && rows.first()->isVisible();
        const bool cleared = static_cast<QLineEdit *>(field)->text().isEmpty();
        // Back to the cart of `held` lines for the next scan.
        if (added)
            view->cart().remove(view->cart().lastIndex());
        state.ResumeTiming();
        if (!added || !shown || !cleared) {
            state.SkipWithError(!added   ? "the scan made no new line"
                                : !shown ? "the scanned line is not on the screen"
                                         : "the scan stayed in the search field");
            break;
        }
    }
    state.counters["lines"] = double(held);
    state.counters["digits_ms"] = digitsMs / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_TypedScanToPaintedCartLine)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// The next customer's first item: a sale of 5 or 100 lines is finished as the till finishes one
// without its server (the sale kept for the outbox, the warehouse's stock moved, the cart
// emptied with the sale as its last invoice), the frame that shows the emptied till is painted,
// and the scanner types the first code into the focused search field. Timed from its Enter to
// the painted line; the catalogue's work after the stock moved is under way meanwhile.
void BM_FirstScanAfterASale(benchmark::State &state)
{
    SaleShop &s = saleShop();
    PosView *view = s.page->view();
    QWidget *field = view->pane()->field();
    const auto sold = int(state.range(0));
    const Session session(json::object{{"user", json::object{{"name", "Bench"}}}});
    s.window->activateWindow();
    field->setFocus();
    qint64 next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        view->cart().clear();
        for (int i = 0; i < sold; ++i)
            QCoro::waitFor(view->code(QString::number(6220000000000LL + 60000 + (next * 131 + i) % 30000)));
        settleBetweenScans();
        const CartState cart = view->cart().state();
        SubmitOptions options;
        options.uuid = view->cart().beginCheckout();
        const QList<json::object> payments{
            json::object{{"account_id", 1}, {"method", "cash"}, {"amount", cart.totals().total()}}};
        const json::object invoice = QCoro::waitFor(s.services.submitter->submit(
            view->cart().state(), payments, session, QString::fromLatin1(InvoiceSubmitter::kSaleType), 1, options));
        view->cart().completed(invoice);
        QApplication::processEvents();
        // The sold cart's rows go as the till's loop lets them go, before the next customer's
        // first key: processing events outside a loop leaves them for the timed scan.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s.window->repaint();
        const QString code = saleBenchScanCode(next);
        ulong &stamp = scannerStamp();
        stamp += 1000;
        for (const QChar c : code)
            typeScannerKey(field, c, stamp += 4);
        state.ResumeTiming();
        typeScannerKey(field, u'\r', stamp += 4);
        QElapsedTimer waited;
        waited.start();
        while (view->cart().state().lines().isEmpty() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        s.window->repaint();
        state.PauseTiming();
        const bool shown = view->cartList()->rows().size() == 1 && view->cartList()->rows().first()->isVisible();
        const bool cleared = static_cast<QLineEdit *>(field)->text().isEmpty();
        state.ResumeTiming();
        if (!shown || !cleared) {
            state.SkipWithError(shown ? "the scan stayed in the search field" : "the scanned line is not on the screen");
            break;
        }
    }
    state.counters["sold_lines"] = double(sold);
}
BENCHMARK(BM_FirstScanAfterASale)->Arg(5)->Arg(100)->Unit(benchmark::kMillisecond);


// What the cart's rows cost the main thread on a scan: a cart of 0, 100 and 300 lines of the
// shop's products, shown in a list of the till's size, takes one more line. "render_us" is the
// cart's change with the list brought in line with it, "paint_us" the list laid out and painted.
// The rest of the till (its search, the summary, the draft) is left out: this is the list's share.
void BM_CartListAddedLine(benchmark::State &state)
{
    SaleShop &s = saleShop();
    const auto held = int(state.range(0));
    CartCubit cart(nullptr, false, *s.services.clock);
    cart.setWarehouseId(1);
    QWidget window;
    applyLanguage(&window, QLocale(QLocale::English));
    new AppScope(&window, &s.services, s.session.get(), nullptr, nullptr);
    window.resize(560, 800);
    auto *box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    auto *list = new CartList(cart, &window);
    box->addWidget(list);
    window.show();
    const auto productOf = [&s](qint64 id) {
        return QCoro::waitFor(s.services.catalog->findByCode(QString::number(6220000000000LL + id)))->product;
    };
    for (int i = 0; i < held; ++i)
        cart.add(productOf(kHeldFrom + i), 1);
    QList<Product> fresh;
    for (qint64 id = 1; id <= 64; ++id)
        fresh << productOf(id);
    qsizetype next = 0;
    qint64 renderNs = 0;
    qint64 paintNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settleBetweenScans();
        const Product &product = fresh[next++ % fresh.size()];
        state.ResumeTiming();
        QElapsedTimer step;
        step.start();
        cart.add(product, 1);
        renderNs += step.nsecsElapsed();
        step.restart();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        list->repaint();
        paintNs += step.nsecsElapsed();
        state.PauseTiming();
        const bool shown = list->rows().size() == held + 1 && list->rows().first()->isVisible();
        cart.remove(0);
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the added line is not on the screen");
            break;
        }
    }
    state.counters["lines"] = double(held);
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["render_us"] = double(renderNs) / 1e3 / runs;
    state.counters["paint_us"] = double(paintNs) / 1e3 / runs;
}
BENCHMARK(BM_CartListAddedLine)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// The heap a cart line costs while the till shows it: 300 lines scanned into the till, the
// draft written, against the empty till, in KiB a line ("line_kb"); "resident_kb" the same in
// the resident set, which keeps what the scans used on the way; "kept_kb" is what stays once
// the cart is emptied again.
void BM_CartLineHeap(benchmark::State &state)
{
    SaleShop &s = saleShop();
    PosView *view = s.page->view();
    constexpr int kLines = 300;
    const auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks + info.hblkhd) / 1024;
    };
    const auto settle = [] {
        QElapsedTimer waited;
        waited.start();
        // The draft is written once the cart has been quiet for a moment.
        while (waited.elapsed() < 600)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The resident set, as the system counts what the program holds.
    const auto resident = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0.0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble();
        return 0.0;
    };
    for (auto _ : state) {
        view->cart().clear();
        settle();
        const double empty = heap();
        const double emptyResident = resident();
        for (int i = 0; i < kLines; ++i) {
            QCoro::waitFor(view->code(QString::number(6220000000000LL + kHeldFrom + i)));
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            s.window->repaint();
        }
        settle();
        const double full = heap();
        const double fullResident = resident();
        if (view->cartList()->rows().size() != kLines) {
            state.SkipWithError("the cart does not show its lines");
            break;
        }
        const double widgets = double(view->cartList()->findChildren<QWidget *>().size());
        view->cart().clear();
        settle();
        state.counters["line_kb"] = (full - empty) / kLines;
        state.counters["resident_kb"] = (fullResident - emptyResident) / kLines;
        state.counters["kept_kb"] = (heap() - empty) / kLines;
        state.counters["widgets"] = widgets;
    }
}
BENCHMARK(BM_CartLineHeap)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
