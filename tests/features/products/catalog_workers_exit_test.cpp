#include "features/products/data/catalog_store.h"
#include "features/products/data/catalog_workers.h"

#include "core/storage/local_db.h"
#include "support/child_program.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// A catalogue build still running as the program ends (a pull just before the till is closed)
// must finish while what it uses is there: the pool its parts run on was torn down under it, so
// the program crashed or hung on its way out.
namespace {

constexpr auto kExitChildFolder = "TAVLINO_CATALOG_EXIT_CHILD_FOLDER";
constexpr auto kExitChildQueued = "build queued";
constexpr auto kExitChildIdle = "catalogue workers idle as the application went: ";

QSemaphore &exitChildGate()
{
    // Left to the end of the process: the held threads may still be waking when statics go.
    static auto *gate = new QSemaphore;
    return *gate;
}

void exitChildOpenGate()
{
    exitChildGate().release(CatalogWorkers::builds().maxThreadCount());
}

void exitChildReportWorkers()
{
    const bool idle = CatalogWorkers::builds().activeThreadCount() == 0 && CatalogWorkers::parts().activeThreadCount() == 0;
    std::printf("%s%s\n", kExitChildIdle, idle ? "yes" : "no");
    std::fflush(stdout);
}

} // namespace

// The child half of the case below; skipped when run on its own.
TEST(CatalogWorkersAtExit, ChildEndsWithABuildUnderWay)
{
    const QString folder = qEnvironmentVariable(kExitChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of CatalogWorkersAtExit.ABuildUnderWayFinishesBeforeTheApplicationGoes";
    // The application's end calls the routines last added first: this report comes after
    // whatever the catalogue's workers added, and the gate opens before them.
    qAddPostRoutine(exitChildReportWorkers);
    auto db = LocalDb::open(folder);
    {
        LocalDb::Transaction tx(*db);
        for (qint64 id = 1; id <= 3000; ++id) {
            db->putRow(LocalDb::products, json::object{{"id", id}, {"name", "Item " + std::to_string(id)}, {"sku", id}});
            db->put(LocalDb::stock, LocalDb::stockKey(id, 1), LocalDb::stockRecord(double(id)));
        }
        tx.commit();
    }
    auto catalog = std::make_unique<CatalogStore>(*db);
    // Every build thread is held until the application goes, and the build waits behind them.
    for (int i = 0; i < CatalogWorkers::builds().maxThreadCount(); ++i)
        CatalogWorkers::builds().start([] { exitChildGate().acquire(); });
    // Never resumed: the event loop does not turn again.
    new QCoro::Task<std::shared_ptr<const CatalogIndex>>(catalog->index());
    qAddPostRoutine(exitChildOpenGate);
    // The screen and its store go; the build goes on.
    catalog.reset();
    db.reset();
    std::printf("%s\n", kExitChildQueued);
    std::fflush(stdout);
}

TEST(CatalogWorkersAtExit, ABuildUnderWayFinishesBeforeTheApplicationGoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    ASSERT_TRUE(ChildProgram::start(child, QStringLiteral("CatalogWorkersAtExit.ChildEndsWithABuildUnderWay"),
                                    {{kExitChildFolder, dir.path()}}));
    const bool ended = child.waitForFinished(60000);
    if (!ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    const std::string out = child.readAllStandardOutput().toStdString();
    const std::string errors = child.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << "the child hung on its way out\n" << out << errors;
    ASSERT_NE(out.find(kExitChildQueued), std::string::npos) << out << errors;
    EXPECT_NE(out.find(std::string(kExitChildIdle) + "yes"), std::string::npos) << out << errors;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out << errors;
    EXPECT_EQ(child.exitCode(), 0) << out << errors;
}
