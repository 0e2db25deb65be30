#include "features/products/data/catalog_workers.h"

#include "features/products/data/held_blocks.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A whole nice step below the loop weighs a worker at about a third of the loop on a shared
// core; the loop then waits one short slice at most for it.
constexpr int kNiceBelowLoop = 5;

void setUp(QThreadPool &pool, int threads)
{
    pool.setMaxThreadCount(threads);
    // Honoured where the platform maps it to a real priority (below normal on Windows); Linux
    // takes lowerThisThread's nice value instead.
    pool.setThreadPriority(QThread::LowPriority);
}

// A build still running as the program ends (a pull or a sale just before it closes) reads the
// database and hands its parts to the other pool: both finish while the application object and
// everything the jobs use are still there, not during the teardown of statics, where the pool of
// the parts may already be gone.
void finishCatalogWorkersAtExit()
{
    CatalogWorkers::builds().waitForDone();
    CatalogWorkers::parts().waitForDone();
}

} // namespace

QThreadPool &CatalogWorkers::builds()
{
    // A build waits for its parts on the other pool: made first, it is torn down after this one
    // in a program that ends without an application object.
    parts();
    // A build, the freeing of the catalogue it replaces, and a build started by a change while
    // the first still runs.
    static QThreadPool pool;
    static const bool ready = (setUp(pool, 3), qAddPostRoutine(finishCatalogWorkersAtExit), true);
    Q_UNUSED(ready);
    return pool;
}

QThreadPool &CatalogWorkers::parts()
{
    // With the thread of the build itself, one core stays free for the loop.
    static QThreadPool pool;
    static const bool ready = (setUp(pool, std::max(1, QThread::idealThreadCount() - 2)), true);
    Q_UNUSED(ready);
    return pool;
}

void CatalogWorkers::returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void CatalogWorkers::returnFreedMemorySoon()
{
    builds().start([] {
        lowerThisThread();
        returnFreedMemory();
    });
}

std::size_t CatalogWorkers::heldBytes()
{
    // The blocks count too: a catalogue let go of frees them and the heap's share beside them,
    // which alone may fall below what is worth handing back.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    return mallinfo2().uordblks + HeldBlocks::mappedBytes();
#else
    return 0;
#endif
}

void CatalogWorkers::returnMemoryFreedSince(std::size_t before)
{
    const std::size_t now = heldBytes();
    if (before > now && before - now >= kMuchFreed)
        returnFreedMemory();
}

void CatalogWorkers::lowerThisThread()
{
#ifdef Q_OS_LINUX
    // Linux keeps a nice value per thread; raising one's own needs no privilege.
    // Never the loop's own thread, whoever calls.
    thread_local bool lowered = false;
    const QCoreApplication *app = QCoreApplication::instance();
    if (!lowered && !(app && QThread::currentThread() == app->thread())) {
        setpriority(PRIO_PROCESS, id_t(gettid()), kNiceBelowLoop);
        lowered = true;
    }
#endif
}
