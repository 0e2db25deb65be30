#include "core/auth/session_cubit.h"

#include "core/errors/api_exception.h"
#include "core/errors/app_exception.h"
#include "core/errors/friendly_error.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/storage/secure_store.h"

#include <QDebug>
#include <QPointer>

namespace {

// Log lines carry the failure's own text only: never the token or the session map.
void logFailure(const char *prefix, std::exception_ptr error)
{
    qDebug().noquote() << QString::fromLatin1(prefix) + errorText(std::move(error));
}

} // namespace

SessionCubit::SessionCubit(AuthRepository repository, ApiClient &api, SecureStore &secureStore, LocalDb &db,
                           QObject *parent)
    : Cubit<SessionState>(SessionUnknown{}, parent),
      m_repository(repository),
      m_api(api),
      m_secureStore(secureStore),
      m_db(db)
{
    m_api.setOnUnauthorized([self = QPointer<SessionCubit>(this)] {
        if (self)
            self->expire();
    });
}

SessionCubit::~SessionCubit() = default;

std::optional<Session> SessionCubit::session() const
{
    if (const auto *active = std::get_if<SessionActive>(&state()))
        return active->session;
    return std::nullopt;
}

std::optional<qint64> SessionCubit::dataTenant() const
{
    const std::optional<json::value> value = m_db.getMeta<json::value>(QString::fromLatin1(kDataTenantKey));
    return value ? Session::idOf(&*value) : std::nullopt;
}

void SessionCubit::newGeneration()
{
    ++m_generation;
    ++m_revision;
}

QCoro::Task<bool> SessionCubit::activate(Session session)
{
    QPointer<SessionCubit> self(this);
    const quint64 mine = ++m_revision;
    m_api.setToken(session.token());
    m_api.setBranchId(session.branchId());
    co_await m_secureStore.writeSession(session.data());
    // A sign-out or another session that came in while this one was being stored wins.
    if (!self || m_revision != mine)
        co_return false;
    if (const std::optional<qint64> tenant = Session::idOf(Json::find(session.tenant(), Session::kId)))
        m_db.setMeta(QString::fromLatin1(kDataTenantKey), *tenant);
    emit(SessionActive{std::move(session)});
    co_return true;
}

QCoro::Task<void> SessionCubit::startSession(json::object payload, quint64 generation)
{
    QPointer<SessionCubit> self(this);
    const std::optional<json::object> stored = co_await m_secureStore.readSession();
    // Signed out, expired or taken over while the device was read: this answer is too late.
    if (!self || m_generation != generation)
        co_return;
    std::optional<qint64> storedTenant;
    if (stored)
        storedTenant = Session::idOf(Json::find(Session(*stored).tenant(), Session::kId));
    // The data's own owner survives a sign-out; the stored session is the fallback for data
    // kept before the owner was recorded.
    const std::optional<qint64> owner = dataTenant() ? dataTenant() : storedTenant;

    const Session session(std::move(payload));
    const QString token = session.token();
    const qint64 tenant = session.tenantId();
    // Put back on refusal: the active user's own token, or none for a guest.
    const std::optional<QString> tokenBefore = this->session() ? m_api.token() : std::nullopt;
    m_api.setToken(token);

    if (owner && *owner != tenant) {
        std::exception_ptr failure;
        try {
            const qint64 waiting = m_db.count(LocalDb::outbox);
            if (waiting > 0)
                throw AppException(AppError::unsyncedSales, QString::number(waiting));
            LocalDb::Transaction tx(m_db);
            m_db.clear();
            m_db.setMeta(QString::fromLatin1(kDataTenantKey), tenant);
            // A database that refuses (locked by another program, say) fails the sign-in.
            const LocalDb::Written cleared = tx.commit();
            co_await cleared;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (self)
                m_api.setToken(tokenBefore);
            std::rethrow_exception(failure);
        }
        if (!self || m_generation != generation)
            co_return;
    }

    // From here on the new session is the one in hand: whatever began under the previous one
    // gives up when it resumes, the sync begun for it included.
    newGeneration();
    if (!co_await activate(session))
        co_return;
    if (!self)
        co_return;
    co_await refresh();
}

QCoro::Task<void> SessionCubit::restore()
{
    QPointer<SessionCubit> self(this);
    const quint64 generation = m_generation;
    try {
        const std::optional<json::object> stored = co_await m_secureStore.readSession();
        // A sign-in or sign-out that got in first has the newer word.
        if (!self || m_generation != generation)
            co_return;
        const json::value *token = stored ? Json::find(*stored, Session::kToken) : nullptr;
        if (token && !token->is_null()) {
            if (co_await activate(Session(*stored)) && self)
                refreshInBackground();
            co_return;
        }
    } catch (...) {
        // The start-up must reach a known state: without a readable stored session the user
        // signs in again. The stored entry itself is left alone.
        logFailure("session: the stored session cannot be used: ", std::current_exception());
    }
    if (self && m_generation == generation)
        emit(SessionGuest{});
}

QCoro::Task<void> SessionCubit::refresh()
{
    const std::optional<Session> current = session();
    if (!current)
        co_return;
    QPointer<SessionCubit> self(this);
    const quint64 started = m_revision;
    json::object data;
    try {
        data = co_await m_repository.bootstrap();
    } catch (const ApiException &error) {
        // Offline or refused: the session goes on with what it has. A 401 has already ended
        // it through the expiry routine.
        if (error.statusCode() != 0 && error.statusCode() != 401)
            logFailure("bootstrap: ", std::current_exception());
        co_return;
    }
    // A late answer: the session it belongs to was switched, changed or ended meanwhile.
    if (!self || m_revision != started)
        co_return;
    co_await activate(current->merge(data));
}

QCoro::Task<void> SessionCubit::refreshInBackground()
{
    try {
        co_await refresh();
    } catch (...) {
        logFailure("Uncaught: ", std::current_exception());
    }
}

QCoro::Task<void> SessionCubit::login(QString email, QString password)
{
    QPointer<SessionCubit> self(this);
    const quint64 generation = m_generation;
    json::object data = co_await m_repository.login(email, password, QString::fromLatin1(kDeviceName));
    // The session it began under has ended or been replaced: a late answer signs nobody in.
    if (!self || m_generation != generation)
        co_return;
    co_await startSession(std::move(data), generation);
}

QCoro::Task<void> SessionCubit::register_(json::object fields)
{
    QPointer<SessionCubit> self(this);
    const quint64 generation = m_generation;
    fields[AuthRepository::kDeviceNameKey] = kDeviceName;
    json::object data = co_await m_repository.register_(std::move(fields));
    // Someone signed in meanwhile: the new store stays on the service, this device keeps theirs.
    if (!self || m_generation != generation)
        co_return;
    // A new store always goes through onboarding, whatever the server says.
    data[Session::kNeedsOnboarding] = true;
    co_await startSession(std::move(data), generation);
}

QCoro::Task<void> SessionCubit::switchUser(qint64 userId, QString pin)
{
    QPointer<SessionCubit> self(this);
    const quint64 generation = m_generation;
    json::object data = co_await m_repository.switchUser(userId, pin);
    // The session it began under has ended or been replaced: a late answer signs nobody in.
    if (!self || m_generation != generation)
        co_return;
    co_await startSession(std::move(data), generation);
}

QCoro::Task<void> SessionCubit::switchBranch(qint64 branchId)
{
    const std::optional<Session> current = session();
    if (!current)
        co_return;
    QPointer<SessionCubit> self(this);
    json::object change;
    change[Session::kCurrentBranchId] = branchId;
    if (!co_await activate(current->merge(change)) || !self)
        co_return;
    co_await refresh();
}

QCoro::Task<void> SessionCubit::finishOnboarding()
{
    const std::optional<Session> current = session();
    if (!current)
        co_return;
    json::object change;
    change[Session::kNeedsOnboarding] = false;
    co_await activate(current->merge(change));
}

QCoro::Task<void> SessionCubit::logout()
{
    QPointer<SessionCubit> self(this);
    newGeneration();
    try {
        co_await m_repository.logout();
    } catch (...) {
        // Offline or refused: the user is signed out on this device all the same.
    }
    if (!self)
        co_return;
    // Whatever was activated while the server was asked is overtaken too.
    newGeneration();
    std::exception_ptr storageFailure;
    try {
        co_await m_secureStore.deleteSession();
    } catch (...) {
        storageFailure = std::current_exception();
    }
    if (!self)
        co_return;
    m_api.setToken(std::nullopt);
    emit(SessionGuest{});
    // Signed out here; the caller still learns that the device kept the stored session.
    if (storageFailure)
        std::rethrow_exception(storageFailure);
}

void SessionCubit::expire()
{
    // A 401 on the sign-in screens changes nothing.
    if (!std::holds_alternative<SessionActive>(state()))
        return;
    newGeneration();
    forgetStoredSession();
    // The client keeps its token; the next sign-in replaces it.
    emit(SessionGuest{QString::fromLatin1(kExpiredReason)});
}

QCoro::Task<void> SessionCubit::forgetStoredSession()
{
    try {
        co_await m_secureStore.deleteSession();
    } catch (...) {
        logFailure("session: the stored session cannot be deleted: ", std::current_exception());
    }
}
