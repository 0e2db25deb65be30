#pragma once

#include "core/storage/local_db.h"
#include "core/storage/local_db_connection.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One write the window's thread made: a record put or removed, or a store emptied at once.
struct LocalDbWriteOp
{
    StoreInfo store;
    // Invalid: the whole store.
    QVariant key;
    // The JSON text to store; none removes.
    std::optional<QByteArray> text;
};

// The one owner of the database's write connection. Every write reaches the file through it,
// in the order it was handed over, each batch in one transaction with a full sync on its commit,
// on a thread of its own: the window's thread hands a write over and goes on drawing while the
// disk syncs it. What each batch changed, or why it failed, comes back in the same order.
//
// Inline (for a comparison with writes made on the calling thread, as before), it writes at once
// on the calling thread instead.
class LocalDbWriter final
{
public:
    using Work = std::function<void(LocalDb::Writing &)>;

    struct Job
    {
        quint64 id = 0;
        // The newest failed batch the window's thread had been told of when it made this one:
        // a batch made before an earlier one's failure was known is failed with it, as code
        // that wrote after a failing write would not have gone on to write.
        quint64 knownFailure = 0;
        std::vector<LocalDbWriteOp> ops;
        Work work;
        // Run on the connection itself, outside any transaction, instead of the above.
        std::function<void(LocalDbConnection &)> direct;
    };

    struct Result
    {
        quint64 id = 0;
        LocalDbChanges changes;
        std::exception_ptr error;
    };

    // Opens the file in `folder` (see openLocalDatabase), makes the stores and checks that the
    // file takes writes, on the writer's own thread unless `inline`. `ready` is called, on the
    // writer's thread, whenever a result waits to be taken. Throws LocalDbError.
    LocalDbWriter(const QString &folder, bool inlineWrites, std::function<void()> ready);
    // Writes everything handed over, then stops.
    ~LocalDbWriter();
    LocalDbWriter(const LocalDbWriter &) = delete;
    LocalDbWriter &operator=(const LocalDbWriter &) = delete;

    bool isInline() const { return !m_thread.joinable(); }
    const QString &filePath() const { return m_filePath; }

    void submit(Job job);
    // The oldest result not taken yet.
    std::optional<Result> take();
    // Every batch up to this id has been committed or has failed.
    quint64 settled() const { return m_settled.load(std::memory_order_acquire); }
    // Blocks until the batch `id` has settled.
    void waitFor(quint64 id);

private:
    void run();
    Result write(Job &job);
    void publish(Result result);

    QString m_filePath;
    std::unique_ptr<LocalDbConnection> m_connection;
    std::function<void()> m_ready;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_settledChanged;
    std::deque<Job> m_jobs;
    std::deque<Result> m_results;
    bool m_stopping = false;
    std::atomic<quint64> m_settled{0};
    // Only the writer's own thread reads and writes these.
    quint64 m_lastFailure = 0;
    std::exception_ptr m_lastError;

    std::thread m_thread;
};
