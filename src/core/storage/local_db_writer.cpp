#include "core/storage/local_db_writer.h"

#include <future>

LocalDbWriter::LocalDbWriter(const QString &folder, bool inlineWrites, std::function<void()> ready)
    : m_ready(std::move(ready))
{
    const auto open = [this, folder] {
        m_connection = std::make_unique<LocalDbConnection>(openLocalDatabase(folder));
        m_connection->createStores();
        // A file or folder made read-only after the file was made still opens and reads; said
        // now, the user learns it before a sale, a sign-in or a draft fails on it.
        m_connection->probeWrite();
        m_filePath = m_connection->filePath();
    };
    if (inlineWrites) {
        open();
        return;
    }
    // Shared: the thread may still be inside set_value when the constructor has gone on.
    auto opened = std::make_shared<std::promise<void>>();
    std::future<void> done = opened->get_future();
    m_thread = std::thread([this, open, opened] {
        try {
            open();
        } catch (...) {
            // The connection belongs to this thread and goes with it.
            m_connection.reset();
            opened->set_exception(std::current_exception());
            return;
        }
        opened->set_value();
        run();
        m_connection.reset();
    });
    try {
        done.get();
    } catch (...) {
        m_thread.join();
        throw;
    }
}

LocalDbWriter::~LocalDbWriter()
{
    if (isInline()) {
        m_connection.reset();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void LocalDbWriter::submit(Job job)
{
    if (isInline()) {
        publish(write(job));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

std::optional<LocalDbWriter::Result> LocalDbWriter::take()
{
    std::lock_guard lock(m_mutex);
    if (m_results.empty())
        return std::nullopt;
    Result result = std::move(m_results.front());
    m_results.pop_front();
    return result;
}

void LocalDbWriter::waitFor(quint64 id)
{
    std::unique_lock lock(m_mutex);
    m_settledChanged.wait(lock, [&] { return settled() >= id; });
}

void LocalDbWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping still writes whatever was handed over before.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Result result = write(job);
        // A pulled page's rows are let go of here, not on the window's thread.
        job = {};
        publish(std::move(result));
        if (m_ready)
            m_ready();
    }
}

void LocalDbWriter::publish(Result result)
{
    const quint64 id = result.id;
    {
        std::lock_guard lock(m_mutex);
        m_results.push_back(std::move(result));
        m_settled.store(id, std::memory_order_release);
    }
    m_settledChanged.notify_all();
}

LocalDbWriter::Result LocalDbWriter::write(Job &job)
{
    Result result;
    result.id = job.id;
    if (job.knownFailure < m_lastFailure) {
        result.error = m_lastError;
        return result;
    }
    try {
        if (job.direct) {
            job.direct(*m_connection);
            return result;
        }
        m_connection->begin();
        try {
            for (const LocalDbWriteOp &op : job.ops) {
                if (!op.key.isValid())
                    m_connection->removeAll(op.store);
                else if (op.text)
                    m_connection->writeText(op.store, op.key, QString::fromUtf8(*op.text));
                else
                    m_connection->removeKey(op.store, op.key);
            }
            if (job.work) {
                LocalDb::Writing writing(*m_connection);
                job.work(writing);
            }
            result.changes = m_connection->commit();
        } catch (...) {
            m_connection->rollback();
            throw;
        }
    } catch (...) {
        result.error = std::current_exception();
        // A probe or a pragma is no write the next ones could have been made from.
        if (!job.direct) {
            m_lastFailure = job.id;
            m_lastError = result.error;
        }
    }
    return result;
}
