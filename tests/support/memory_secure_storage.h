#pragma once

#include "core/errors/platform_errors.h"
#include "core/platform/secure_storage.h"

#include <QCoreApplication>
#include <QMap>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

// The secure-storage plug-in in memory. Can refuse entries above a size (as Windows Credential
// Manager does), fail a chosen call, and make every call wait for one event-loop pass, so
// that overlapping operations really overlap.
class MemorySecureStorage final : public SecureStorage
{
public:
    struct Shared
    {
        QMap<QString, QByteArray> entries;
        qsizetype entryLimit = -1; // -1: no limit
        int writes = 0;
        // Called before each write with its 1-based number; throwing there fails that write.
        std::function<void(int, const QString &)> beforeWrite;
        bool yieldEachCall = false;
        // While set, writes wait until releaseWrites(): a platform store that is slow to save.
        bool holdWrites = false;
        std::deque<std::coroutine_handle<>> heldWrites;

        void releaseWrites()
        {
            holdWrites = false;
            for (const std::coroutine_handle<> write : heldWrites)
                QMetaObject::invokeMethod(QCoreApplication::instance(), [write] { write.resume(); }, Qt::QueuedConnection);
            heldWrites.clear();
        }
    };

    explicit MemorySecureStorage(std::shared_ptr<Shared> shared = std::make_shared<Shared>())
        : m_shared(std::move(shared))
    {
    }

    const std::shared_ptr<Shared> &shared() const { return m_shared; }

    QCoro::Task<std::optional<QByteArray>> read(QString key) override
    {
        co_await pause();
        const auto it = m_shared->entries.constFind(key);
        if (it == m_shared->entries.constEnd())
            co_return std::nullopt;
        co_return *it;
    }

    QCoro::Task<void> write(QString key, QByteArray value) override
    {
        co_await pause();
        WriteGate waiting{m_shared.get()};
        co_await waiting;
        const int number = ++m_shared->writes;
        if (m_shared->beforeWrite)
            m_shared->beforeWrite(number, key);
        if (m_shared->entryLimit >= 0 && value.size() > m_shared->entryLimit)
            throw PlatformChannelError(QStringLiteral("EntryTooLarge"), QStringLiteral("credential too large"));
        m_shared->entries.insert(key, value);
    }

    QCoro::Task<void> remove(QString key) override
    {
        co_await pause();
        m_shared->entries.remove(key);
    }

private:
    struct WriteGate
    {
        Shared *shared;
        bool await_ready() const noexcept { return !shared->holdWrites; }
        void await_suspend(std::coroutine_handle<> write) { shared->heldWrites.push_back(write); }
        void await_resume() const noexcept {}
    };

    QCoro::Task<void> pause();

    std::shared_ptr<Shared> m_shared;
};
