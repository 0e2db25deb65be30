#include "core/printing/escpos_drawing.h"

#include "core/errors/platform_errors.h"
#include "core/printing/escpos_encoder.h"
#include "core/utils/signal_wait.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <exception>
#include <utility>

namespace EscPosEncoder {

namespace {

// One step of the worker: a piece, the end, or the failure that ends it.
struct DrawingStep
{
    QByteArray piece = {};
    std::exception_ptr failure = nullptr;
    bool end = false;
};

// Receipts draw on threads of their own: Qt's shared pool may be busy filling large areas for
// the window, and a receipt waiting behind them would hold its printer back. Destroyed at exit
// after the page being drawn, so no page is still drawing while Qt Pdf is torn down.
QThreadPool &receiptDrawingThreads()
{
    static QThreadPool threads;
    static const bool sized = [] {
        threads.setMaxThreadCount(2);
        return true;
    }();
    Q_UNUSED(sized);
    return threads;
}

void drawReceiptJob(QPromise<DrawingStep> &promise, const QByteArray &pdf, int printWidthMm,
                    const Drawing::PageHook &beforePage)
{
    try {
        PdfJob job(pdf, printWidthMm);
        // Piece 0 is the initialisation; piece n (from 1) draws page n - 1.
        for (int piece = 0; !promise.isCanceled(); ++piece) {
            if (beforePage && piece >= 1 && piece <= job.pageCount())
                beforePage(piece - 1);
            std::optional<QByteArray> bytes = job.next();
            if (!bytes) {
                promise.addResult(DrawingStep{.end = true});
                return;
            }
            promise.addResult(DrawingStep{.piece = std::move(*bytes)});
        }
    } catch (...) {
        promise.addResult(DrawingStep{.failure = std::current_exception()});
    }
}

} // namespace

struct Drawing::State
{
    QFuture<DrawingStep> future;
    // Lives on the caller's thread: it hears of each step from the worker.
    QFutureWatcher<DrawingStep> watcher;
    int taken = 0;
    bool ended = false;
};

Drawing::Drawing(QByteArray pdf, int printWidthMm, PageHook beforePage) : m_state(std::make_unique<State>())
{
    m_state->future = QtConcurrent::run(&receiptDrawingThreads(), drawReceiptJob, std::move(pdf), printWidthMm,
                                        std::move(beforePage));
    m_state->watcher.setFuture(m_state->future);
}

Drawing::~Drawing()
{
    if (!m_state->ended)
        m_state->future.cancel();
}

QCoro::Task<std::optional<QByteArray>> Drawing::next()
{
    State &state = *m_state;
    if (state.ended)
        co_return std::nullopt;
    // The worker's steps reach the watcher through this thread's event loop, which does not
    // run between the count and the wait: no step can slip past. A page that takes this long
    // is not coming.
    const int wanted = state.taken;
    QFutureWatcher<DrawingStep> &watcher = state.watcher;
    // Both made before the await: GCC 12 may destroy a temporary lambda of a co_await twice.
    auto drawn = [&state, wanted]() -> std::optional<bool> {
        if (state.future.resultCount() > wanted)
            return true;
        return std::nullopt;
    };
    auto hearSteps = [&watcher](QObject *context, std::function<void()> recheck, std::function<void()>) {
        QObject::connect(&watcher, &QFutureWatcherBase::resultReadyAt, context, recheck);
    };
    const bool ready = co_await SignalWait(std::chrono::minutes(5), std::move(drawn), std::move(hearSteps));
    if (!ready) {
        state.ended = true;
        state.future.cancel();
        throw DataFormatError(QStringLiteral("the receipt's page %1 was not drawn in time").arg(wanted));
    }
    DrawingStep step = state.future.resultAt(state.taken++);
    if (step.failure) {
        state.ended = true;
        std::rethrow_exception(step.failure);
    }
    if (step.end) {
        state.ended = true;
        co_return std::nullopt;
    }
    co_return std::move(step.piece);
}

QCoro::Task<QByteArray> Drawing::rest()
{
    QByteArray bytes;
    while (std::optional<QByteArray> piece = co_await next())
        bytes.append(*piece);
    co_return bytes;
}

} // namespace EscPosEncoder
