#include "core/printing/pdf_document.h"

#include "core/errors/platform_errors.h"
#include "core/printing/pdf_direct_text.h"
#include "core/utils/large_blocks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace Pdf {

namespace {

// The writer draws every document at 72 units an inch, so one unit is one point.
constexpr int kPointsPerInch = 72;

// Qt's PDF writer takes two buffers of some 16 MiB for each page it compresses. Past glibc's
// own thresholds they are mapped and unmapped, or handed back when freed, a page at a time,
// and faulted in again for the next page: a long statement spends a quarter of its time on
// that. While a document is written the allocator keeps large blocks; when the last document
// being written ends, the thresholds go back to what the program set for the process, or, where
// it set none, to where glibc itself moves them once the writer's first buffers are freed: once
// set they no longer move, and glibc's starting values would map and fault in every later buffer
// past 128 KiB (the receipt's picture, for one) for the rest of the process.
class PdfWriteAllocatorHold
{
public:
    PdfWriteAllocatorHold()
    {
#if defined(__GLIBC__)
        const std::lock_guard lock(s_mutex);
        if (s_holders++ == 0)
            LargeBlocks::apply({.mmapThreshold = kHeldMmapThreshold,
                                .trimThreshold = kHeldTrimThreshold,
                                .topPad = kHeldTopPad,
                                .fastBlocks = kHeldFastBlocks});
#endif
    }

    ~PdfWriteAllocatorHold()
    {
#if defined(__GLIBC__)
        const std::lock_guard lock(s_mutex);
        if (--s_holders == 0) {
            // No malloc_trim: it hands back every free page in the heap, which the receipt's
            // picture then faults in again (a receipt to the printer took twice as long). The
            // kept blocks lie at the heap's top, and the next free that reaches it hands back
            // what is past the threshold set here, as glibc would have.
            LargeBlocks::apply(LargeBlocks::processBounds().value_or(
                LargeBlocks::Bounds{.mmapThreshold = kAfterMmapThreshold, .trimThreshold = kAfterTrimThreshold}));
        }
#endif
    }

    PdfWriteAllocatorHold(const PdfWriteAllocatorHold &) = delete;
    PdfWriteAllocatorHold &operator=(const PdfWriteAllocatorHold &) = delete;

private:
#if defined(__GLIBC__)
    // The largest mapping threshold glibc takes on a 64-bit machine; trimming waits for twice it.
    static constexpr int kHeldMmapThreshold = 32 * 1024 * 1024;
    static constexpr int kHeldTrimThreshold = 64 * 1024 * 1024;
    // A painting thread's heap is at most 64 MiB, and once its texts leave no room for the
    // writer's two buffers they are put in a heap of their own, which glibc maps for the page
    // and unmaps when they are freed, unless the heaps before it keep this much room.
    static constexpr int kHeldTopPad = 32 * 1024 * 1024;
    // No quick lists: painting a long document frees some hundreds of thousands of small blocks
    // past what a thread's cache holds, and merging the quick lists each time a larger block
    // was asked for cost more than merging each block as it is freed (a long statement took
    // a twentieth longer).
    static constexpr int kHeldFastBlocks = 0;
    static constexpr int kAfterMmapThreshold = 16 * 1024 * 1024;
    static constexpr int kAfterTrimThreshold = 2 * kAfterMmapThreshold;
    // Documents written at once on several threads share the process's allocator.
    static inline std::mutex s_mutex;
    static inline int s_holders = 0;
#endif
};

class Writer
{
public:
    Writer(const Theme &theme, Direction direction, const QString &name)
        : m_pdf(&m_buffer), m_context(theme, direction, &m_pdf, &m_text)
    {
        start(name);
    }

    // A writer of some of the pages `laidOut` measured, painted on the thread that makes it.
    Writer(const Context &laidOut, const QString &name)
        : m_pdf(&m_buffer), m_context(Context::painting(laidOut, &m_pdf, &m_text))
    {
        start(name);
        m_text.writeDirect();
    }

    const Context &context() const { return m_context; }

    // Starts a page of `size` points and returns the painter for it.
    QPainter &page(QSizeF size)
    {
        // The writer only keeps whole points; it gets the size rounded up and the exact one is
        // set when the document is finished.
        const QPageSize rounded(QSizeF(std::ceil(size.width() - 1e-6), std::ceil(size.height() - 1e-6)),
                                QPageSize::Point, QString(), QPageSize::ExactMatch);
        m_pdf.setPageSize(rounded);
        if (m_painter.isActive())
            m_pdf.newPage();
        else if (!m_painter.begin(&m_pdf))
            throw FileSystemError(QStringLiteral("The PDF document could not be started"));
        m_sizes.push_back(size);
        m_text.startPage();
        return m_painter;
    }

    QByteArray finish()
    {
        if (m_painter.isActive())
            m_painter.end();
        return finishDocument(m_buffer.data(), m_sizes, m_text);
    }

    // Finished as a part of a longer document, to be joined to the others; none when it was
    // given no page.
    std::shared_ptr<FinishedPart> finishPart(bool backToFront)
    {
        if (!m_painter.isActive())
            return nullptr;
        drawDirectFonts();
        m_painter.end();
        return Pdf::finishPart(m_buffer.data(), m_sizes, m_text, backToFront);
    }

private:
    // The glyphs the pages' text was written with past the writer, given to the writer on a
    // page after the part's last, each font's in the order of their codes: the writer embeds
    // them and numbers them in the order it is given them (see DirectText).
    void drawDirectFonts()
    {
        const DirectText *direct = m_text.direct();
        if (!direct || direct->fonts().empty())
            return;
        m_pdf.newPage();
        // The writer draws no text without a pen, nor any outside the clip.
        m_painter.resetTransform();
        m_painter.setClipping(false);
        m_painter.setOpacity(1);
        m_painter.setPen(Qt::black);
        double y = 0;
        for (const DirectText::Font &font : direct->fonts()) {
            QGlyphRun run;
            run.setRawFont(font.font);
            run.setGlyphIndexes(QList<quint32>(font.glyphs.begin(), font.glyphs.end()));
            run.setPositions(QList<QPointF>(qsizetype(font.glyphs.size()), QPointF()));
            y += font.font.pixelSize();
            m_painter.drawGlyphRun(QPointF(0, y), run);
        }
    }

    void start(const QString &name)
    {
        m_buffer.open(QIODevice::WriteOnly);
        m_pdf.setResolution(kPointsPerInch);
        m_pdf.setCreator(QStringLiteral("Tavlino"));
        // A viewer's title bar and a search of saved files show the document by this name.
        m_pdf.setTitle(name);
        m_pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    }

    // First, so it holds until the writer and its buffers are gone.
    PdfWriteAllocatorHold m_allocatorHold;
    QBuffer m_buffer;
    QPdfWriter m_pdf;
    QPainter m_painter;
    TextLayer m_text;
    Context m_context;
    std::vector<QSizeF> m_sizes;
};

double innerWidth(const PageFormat &format) { return format.width - format.margins.left() - format.margins.right(); }

// A flowing document this long is painted in parts, each on a thread of its own, and the parts
// joined: painting and writing the pages is most of a long statement's time, and every page is
// laid out before the first is painted. Shorter ones are not worth the threads and the fonts
// each part embeds again.
constexpr int kPagesForParts = 8;
constexpr int kLeastPagesAPart = 4;
constexpr int kMostParts = 4;
// A table this long runs over more than kPagesForParts pages (an A4 page holds some forty rows):
// the threads that will paint its parts are started before it is laid out, and each shapes its
// share of the table's texts while the calling thread shapes the first share.
constexpr std::size_t kRowsToShapeAhead = 400;

int mostParts() { return std::clamp(QThread::idealThreadCount(), 1, kMostParts); }

int flowParts(int pages, int most)
{
    if (pages < kPagesForParts)
        return 1;
    return std::clamp(std::min(most, pages / kLeastPagesAPart), 1, kMostParts);
}

// The threads that shape and paint the parts of long documents, kept from one document to the
// next. A thread's fonts are its own (Qt loads a font's tables and shaping plans for each
// thread): a new thread for every part loaded them all again, a good part of painting one. A
// thread left without work for a while ends, and all of them end with the application, while
// its fonts are still there.
class PaintingCrew
{
public:
    static PaintingCrew &instance()
    {
        // Never destroyed: a document may be written on a thread of its own as statics go.
        static PaintingCrew *crew = [] {
            auto *made = new PaintingCrew;
            if (QCoreApplication::instance())
                qAddPostRoutine([] { PaintingCrew::instance().end(); });
            return made;
        }();
        return *crew;
    }

    // Runs `job` on a thread of the crew that waits for work, or on a new one. False when no
    // thread can be had (the process at its limit, or the application ending).
    bool run(std::function<void()> job)
    {
        const std::lock_guard lock(m_mutex);
        if (m_ended)
            return false;
        for (const std::shared_ptr<Member> &member : m_members)
            if (member->idle) {
                member->idle = false;
                member->job = std::move(job);
                member->wake.notify_one();
                return true;
            }
        joinGone();
        auto member = std::make_shared<Member>();
        member->job = std::move(job);
        try {
            member->thread = std::thread(&PaintingCrew::serve, this, member);
        } catch (const std::system_error &) {
            return false;
        }
        m_members.push_back(std::move(member));
        return true;
    }

private:
    // Long enough for a statement printed again or saved as well as printed.
    static constexpr std::chrono::seconds kIdle{30};

    struct Member
    {
        std::thread thread;
        std::function<void()> job;
        std::condition_variable wake;
        bool idle = false;
        bool gone = false;
    };

    void serve(const std::shared_ptr<Member> &self)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            std::function<void()> job = std::move(self->job);
            self->job = nullptr;
            lock.unlock();
            job();
            // What the job holds is let go of here, with this thread's fonts.
            job = nullptr;
            lock.lock();
            self->idle = true;
            const bool given = self->wake.wait_for(lock, kIdle, [&] { return !self->idle || m_ended; });
            if (!given || self->idle) {
                self->idle = false;
                self->gone = true;
                return;
            }
        }
    }

    // Threads that ended for want of work are joined off the thread asking for one, by the
    // application's pool, which the application waits for as it ends.
    void joinGone()
    {
        auto ending = std::make_shared<std::vector<std::thread>>();
        std::erase_if(m_members, [&](const std::shared_ptr<Member> &member) {
            if (!member->gone)
                return false;
            ending->push_back(std::move(member->thread));
            return true;
        });
        if (ending->empty())
            return;
        const auto joinAll = [ending] {
            for (std::thread &thread : *ending)
                thread.join();
        };
        if (QThreadPool *pool = QThreadPool::globalInstance())
            pool->start(joinAll);
        else
            joinAll();
    }

    void end()
    {
        std::vector<std::shared_ptr<Member>> members;
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
            members = std::move(m_members);
            for (const std::shared_ptr<Member> &member : members)
                member->wake.notify_one();
        }
        for (const std::shared_ptr<Member> &member : members)
            member->thread.join();
    }

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Member>> m_members;
    bool m_ended = false;
};

} // namespace

QByteArray contentPage(const Theme &theme, Direction direction, const PageFormat &format, const NodePtr &content,
                       const QString &name)
{
    Writer writer(theme, direction, name);
    const Context &context = writer.context();
    const double width = innerWidth(format);
    const double height = content->height(context, width);
    QPainter &painter = writer.page(QSizeF(format.width, format.margins.top() + height + format.margins.bottom()));
    content->paint(context, painter, QRectF(format.margins.left(), format.margins.top(), width, height));
    return writer.finish();
}

QByteArray fixedPages(const Theme &theme, Direction direction, QSizeF size, QMarginsF margins,
                      const std::vector<NodePtr> &pages, VAlign valign, const QString &name)
{
    Writer writer(theme, direction, name);
    const Context &context = writer.context();
    const QRectF inner = QRectF(QPointF(0, 0), size).marginsRemoved(margins);
    for (const NodePtr &node : pages) {
        QPainter &painter = writer.page(size);
        const double height = node->height(context, inner.width());
        double top = inner.top();
        if (valign == VAlign::centre)
            top += (inner.height() - height) / 2;
        else if (valign == VAlign::bottom)
            top += inner.height() - height;
        node->paint(context, painter, QRectF(inner.left(), top, inner.width(), height));
    }
    return writer.finish();
}

QByteArray flowPages(const Theme &theme, Direction direction, const PageFormat &format, Flow flow,
                     const QString &name)
{
    Writer writer(theme, direction, name);
    const Context &context = writer.context();
    const double width = innerWidth(format);
    const double pageHeight = format.height.value_or(0);
    const double usable = pageHeight - format.margins.top() - format.margins.bottom();

    struct Placed
    {
        NodePtr node;
        double y;
        double height;
    };
    struct Page
    {
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<Placed> body;
    };
    std::vector<Page> pages;
    const auto paintPage = [&](Writer &into, int i, const NodePtr &header, const NodePtr &footer) {
        const Page &page = pages[std::size_t(i)];
        const Context &on = into.context();
        QPainter &painter = into.page(QSizeF(format.width, pageHeight));
        const double left = format.margins.left();
        const double top = format.margins.top();
        if (header)
            header->paint(on, painter, QRectF(left, top, width, page.headerHeight));
        for (const Placed &placed : page.body)
            placed.node->paint(on, painter, QRectF(left, top + page.headerHeight + placed.y, width, placed.height));
        if (footer)
            footer->paint(on, painter,
                          QRectF(left, pageHeight - format.margins.bottom() - page.footerHeight, width, page.footerHeight));
    };
    std::vector<NodePtr> headers;
    std::vector<NodePtr> footers;
    // Two parts share a stretch of consecutive pages, the first painting it from its front and
    // the second from its back, a page at a time, until they meet: a part whose thread is held
    // up (its core shared with other work) paints fewer pages and the other more, and both end
    // together. The second part's writer so holds its pages last first, which joining turns.
    // Each stretch starts as the two parts' even shares, whose texts their threads shaped.
    struct Stretch
    {
        std::mutex mutex;
        int front = 0;
        int back = 0;
    };
    std::vector<Stretch> stretches;
    const auto shareStart = [&](int part, int parts) {
        const int count = int(pages.size());
        return part * (count / parts) + std::min(part, count % parts);
    };
    const auto paintPart = [&](Writer &into, int part) {
        Stretch &stretch = stretches[std::size_t(part / 2)];
        const bool fromBack = part % 2 == 1;
        for (;;) {
            int i = 0;
            {
                const std::lock_guard lock(stretch.mutex);
                if (stretch.front >= stretch.back)
                    break;
                i = fromBack ? --stretch.back : stretch.front++;
            }
            paintPage(into, i, headers[std::size_t(i)], footers[std::size_t(i)]);
        }
        return into.finishPart(fromBack);
    };

    // Every part is painted on a thread of its own (of the painting crew), this thread only
    // joining them: it would otherwise let go of its part's writer, and of all it drew, before it
    // could join. A thread makes its writer, and so its fonts, itself; started before the
    // layout, it first shapes its share of a long table's texts, whose sizes the layout then
    // takes without shaping them here, and paints its part from what it shaped. Nodes are only
    // read off this thread, and only once every page is laid out and every header and footer
    // made here (the builders may keep what they make). Once it has said it painted, a thread
    // reads nothing here: it lets go of its writer while this one joins the parts and returns.
    struct Helper
    {
        bool running = false;
        std::shared_ptr<MeasuredShare> measured;
        std::shared_ptr<FinishedPart> finished;
        std::exception_ptr failure;
    };
    const int most = mostParts();
    const bool ahead = most > 1 && tableRows(flow.body) >= kRowsToShapeAhead;
    const std::shared_ptr<ShapingRows> shaping = ahead ? shapingRows(flow.body, most) : nullptr;
    std::vector<Helper> helpers(static_cast<std::size_t>(most));
    // Read by the helpers once `laidOut` lets them go: the number of parts they paint, none when
    // the document is painted here in one or was given up.
    int parts = 0;
    QSemaphore measured;
    QSemaphore laidOut;
    // Held by the threads too: they may still be leaving its release when this one returns.
    const auto painted = std::make_shared<QSemaphore>();
    const auto help = [&, painted](int part, bool shapeAhead) {
        Helper &self = helpers[std::size_t(part)];
        // Its fonts belong to this thread.
        std::optional<Writer> writer;
        try {
            writer.emplace(context, name);
            if (shapeAhead)
                self.measured = shapeShare(writer->context(), *shaping, part);
        } catch (...) {
            self.failure = std::current_exception();
        }
        measured.release();
        laidOut.acquire();
        // The calling thread has taken the sizes; what this thread measured is let go of here,
        // with its writer, once its pages are painted (the painting finds its texts by those
        // sizes). Let go of on the calling thread, it was freed into this thread's heap while
        // this thread freed its writer there, and held the join up by as long as joining took.
        std::shared_ptr<MeasuredShare> shaped = std::move(self.measured);
        if (part < parts && !self.failure) {
            try {
                self.finished = paintPart(*writer, part);
            } catch (...) {
                self.failure = std::current_exception();
            }
        }
        painted->release();
        writer.reset();
        shaped.reset();
    };
    // However this ends, the helpers are let go and waited for until they have said they
    // painted: until then they read what is here.
    struct HelperThreads
    {
        int &parts;
        QSemaphore &laidOut;
        QSemaphore &painted;
        int started = 0;
        bool released = false;
        bool painting = true;

        void release(int count)
        {
            parts = count;
            released = true;
            laidOut.release(started);
        }
        void waitPainted()
        {
            painting = false;
            painted.acquire(started);
        }
        ~HelperThreads()
        {
            if (!released)
                release(0);
            if (painting)
                waitPainted();
        }
    } threads{parts, laidOut, *painted};
    const auto startHelpers = [&](int count, bool shapeAhead) {
        for (int part = 0; part < count; ++part) {
            // No thread to be had (the process at its limit): its share is shaped and its part
            // painted here, after the layout.
            if (PaintingCrew::instance().run([help, part, shapeAhead] { help(part, shapeAhead); })) {
                helpers[std::size_t(part)].running = true;
                ++threads.started;
            }
        }
    };

    if (ahead) {
        startHelpers(most, true);
        measured.acquire(threads.started);
        // The sizes are held until the pages are painted: the part threads find what they
        // shaped by them.
        for (Helper &helper : helpers)
            if (helper.measured)
                takeSizes(*helper.measured);
    }

    double y = 0;
    double room = 0;
    const auto startPage = [&] {
        Page page;
        const int number = int(pages.size()) + 1;
        page.headerHeight = flow.header ? flow.header(number, 0)->height(context, width) : 0;
        page.footerHeight = flow.footer ? flow.footer(number, 0)->height(context, width) : 0;
        room = usable - page.headerHeight - page.footerHeight;
        y = 0;
        pages.push_back(std::move(page));
    };

    // Lay every page out first: the footers print the page count.
    startPage();
    std::deque<NodePtr> queue(flow.body.begin(), flow.body.end());
    while (!queue.empty()) {
        const NodePtr node = queue.front();
        const double height = node->height(context, width);
        if (y + height <= room + 1e-6) {
            pages.back().body.push_back({node, y, height});
            y += height;
            queue.pop_front();
            continue;
        }
        if (std::optional<Node::Parts> split = node->split(context, width, room - y)) {
            const double headHeight = split->head->height(context, width);
            pages.back().body.push_back({split->head, y, headHeight});
            queue.front() = split->tail;
            startPage();
            continue;
        }
        if (pages.back().body.empty()) {
            // Taller than a whole page and unbreakable: it runs over the footer rather than
            // pushing empty pages ahead of itself for ever.
            pages.back().body.push_back({node, y, height});
            queue.pop_front();
        }
        startPage();
    }
    while (pages.size() > 1 && pages.back().body.empty())
        pages.pop_back();

    const int count = int(pages.size());
    const int partCount = flowParts(count, most);
    if (partCount == 1) {
        threads.release(0);
        for (int i = 0; i < count; ++i)
            paintPage(writer, i, flow.header ? flow.header(i + 1, count) : nullptr,
                      flow.footer ? flow.footer(i + 1, count) : nullptr);
        return writer.finish();
    }

    headers.resize(static_cast<std::size_t>(count));
    footers.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (flow.header && (headers[i] = flow.header(int(i) + 1, count)))
            headers[i]->height(context, width);
        if (flow.footer && (footers[i] = flow.footer(int(i) + 1, count)))
            footers[i]->height(context, width);
    }
    stretches = std::vector<Stretch>(static_cast<std::size_t>((partCount + 1) / 2));
    for (int k = 0; k < int(stretches.size()); ++k) {
        stretches[std::size_t(k)].front = shareStart(2 * k, partCount);
        stretches[std::size_t(k)].back = shareStart(std::min(2 * k + 2, partCount), partCount);
    }
    if (!ahead)
        startHelpers(partCount, false);
    threads.release(partCount);

    // Any part whose thread could not be had is painted here.
    std::vector<std::shared_ptr<FinishedPart>> finished(static_cast<std::size_t>(partCount));
    for (int part = 0; part < partCount; ++part) {
        if (helpers[std::size_t(part)].running)
            continue;
        Writer into(context, name);
        finished[std::size_t(part)] = paintPart(into, part);
    }
    threads.waitPainted();
    for (int part = 0; part < partCount; ++part) {
        Helper &helper = helpers[std::size_t(part)];
        if (helper.failure)
            std::rethrow_exception(helper.failure);
        if (helper.running)
            finished[std::size_t(part)] = std::move(helper.finished);
    }
    // Joining reads nothing of the nodes, and letting go of a long table's nodes takes about as
    // long as joining: the parts are joined on a thread of the crew while this one lets go of
    // the nodes (theirs are this thread's fonts). Letting go of the parts' documents is as long
    // as a good part of joining them, and the bytes are out by then: it is done on that thread
    // too (a part holds nothing of a thread's own, no fonts), the allocator still keeping large
    // blocks until it is done.
    struct Joining
    {
        std::vector<std::shared_ptr<FinishedPart>> parts;
        std::promise<QByteArray> bytes;
        std::shared_ptr<PdfWriteAllocatorHold> hold = std::make_shared<PdfWriteAllocatorHold>();

        void run()
        {
            try {
                bytes.set_value(joinParts(parts));
            } catch (...) {
                bytes.set_exception(std::current_exception());
            }
            parts.clear();
            hold.reset();
        }
    };
    auto joining = std::make_shared<Joining>();
    joining->parts = std::move(finished);
    std::future<QByteArray> joined = joining->bytes.get_future();
    if (PaintingCrew::instance().run([joining] { joining->run(); })) {
        pages.clear();
        headers.clear();
        footers.clear();
        flow.body.clear();
    } else {
        // No thread to be had: joined here.
        joining->run();
    }
    return joined.get();
}

} // namespace Pdf
