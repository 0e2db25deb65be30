#pragma once

#include "core/errors/platform_errors.h"
#include "core/platform/secure_storage.h"

#include <QMap>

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
    QCoro::Task<void> pause();

    std::shared_ptr<Shared> m_shared;
};
