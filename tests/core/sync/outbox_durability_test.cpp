#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/sync/sync_service.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cstdio>

// A sale queued offline must survive the till being switched off a moment later: enqueue
// returns only once the operation is in the file.
namespace {

constexpr auto kChildFolderVariable = "TAVLINO_OUTBOX_CHILD_FOLDER";
constexpr auto kKey = "sale-before-the-kill";
constexpr auto kReadyLine = "enqueued";

} // namespace

// The child half of the test below; skipped when run on its own.
TEST(OutboxKillChild, EnqueueThenWaitToBeKilled)
{
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of OutboxDurability";
    auto db = LocalDb::open(folder);
    ApiClient client(QStringLiteral("http://127.0.0.1:9")); // never called
    const std::unique_ptr<Clock> clock = Clock::makeSystem();
    SyncService service(client, *db, *clock);
    // Told as the sale is: once the write is on the disk.
    QCoro::waitFor(service.enqueue("invoice", json::object{{"total", 99.5}}, QString::fromLatin1(kKey)));
    std::printf("%s\n", kReadyLine);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

TEST(OutboxDurability, AnOperationQueuedJustBeforeAKillIsThereWhenTheFileIsOpenedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolderVariable), dir.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OutboxKillChild.EnqueueThenWaitToBeKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));

    bool ready = false;
    while (!ready && child.state() == QProcess::Running) {
        if (!child.canReadLine() && !child.waitForReadyRead(30000))
            break;
        while (child.canReadLine())
            ready = ready || child.readLine().trimmed() == kReadyLine;
    }
    ASSERT_TRUE(ready) << child.readAllStandardError().toStdString();

    child.kill(); // SIGKILL: no destructor, no clean close of the database
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    auto db = LocalDb::open(dir.path());
    const auto record = db->get(LocalDb::outbox, QString::fromLatin1(kKey));
    ASSERT_TRUE(record);
    EXPECT_EQ(Json::write(record->at("payload")), R"({"total":99.5})");
    EXPECT_EQ(db->count(LocalDb::outbox), 1);
}
