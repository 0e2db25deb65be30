#include "core/platform/keychain_secure_storage.h"

#include "core/errors/platform_errors.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

struct JobDeleter
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template<typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    job->setAutoDelete(false);
    // Never a plain-file fallback when the platform store is missing.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// The code names what failed in words the failure texts understand: a refused access says
// "Permission" so that the user is told to check permissions.
QString codeOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return QStringLiteral("NoError");
    case QKeychain::EntryNotFound: return QStringLiteral("EntryNotFound");
    case QKeychain::CouldNotDeleteEntry: return QStringLiteral("CouldNotDeleteEntry");
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied: return QStringLiteral("PermissionDenied");
    case QKeychain::NoBackendAvailable: return QStringLiteral("NoBackendAvailable");
    case QKeychain::NotImplemented: return QStringLiteral("NotImplemented");
    case QKeychain::OtherError: break;
    }
    return QStringLiteral("KeychainError");
}

[[noreturn]] void fail(const QKeychain::Job &job)
{
    // The error string describes the store, never the value.
    throw PlatformChannelError(codeOf(job.error()), job.errorString());
}

template<typename JobType>
QCoro::Task<void> run(JobType &job)
{
    // Some back ends finish inside start(); only wait for what has not happened yet.
    bool finished = false;
    const QMetaObject::Connection seen =
        QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    if (!finished)
        co_await qCoro(&job, &QKeychain::Job::finished);
    QObject::disconnect(seen);
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QByteArray>> KeychainSecureStorage::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job);
    co_return job->binaryData();
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QByteArray value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setBinaryData(value);
    co_await run(*job);
    if (job->error() != QKeychain::NoError)
        fail(*job);
}

QCoro::Task<void> KeychainSecureStorage::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
}
