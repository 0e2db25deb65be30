#pragma once

#include "core/auth/auth_repository.h"
#include "core/auth/session.h"
#include "core/utils/cubit.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <variant>

class ApiClient;
class LocalDb;
class SecureStore;

// Before the saved session was read.
struct SessionUnknown
{
    bool operator==(const SessionUnknown &) const = default;
};

// Nobody is signed in; the reason is "expired" after an unauthorised reply.
struct SessionGuest
{
    std::optional<QString> reason;
    bool operator==(const SessionGuest &) const = default;
};

struct SessionActive
{
    Session session;
    bool operator==(const SessionActive &) const = default;
};

using SessionState = std::variant<SessionUnknown, SessionGuest, SessionActive>;

// The one holder of the signed-in session: restores it at start-up, signs users in and out,
// switches cashier and branch, and ends the session on an unauthorised reply.
//
// Every change of hands (a session activated, a sign-out, an expiry) starts a new generation.
// An asynchronous step that finds a newer generation when it resumes gives up, so a /bootstrap
// answer that arrives after a sign-out or a switch changes nothing.
class SessionCubit final : public Cubit<SessionState>
{
public:
    static constexpr const char *kExpiredReason = "expired";
    // The device name every sign-in reports.
    static constexpr const char *kDeviceName = "windows";
    // Meta entry: the store (tenant id) whose data and outbox this device holds. Unlike the
    // stored session it outlives sign-out and expiry, so that signing in to another store
    // after a sign-out still finds the previous store's unsent sales.
    static constexpr const char *kDataTenantKey = "data_tenant_id";

    SessionCubit(AuthRepository repository, ApiClient &api, SecureStore &secureStore, LocalDb &db,
                 QObject *parent = nullptr);
    ~SessionCubit() override;

    // The active session, else none.
    std::optional<Session> session() const;

    QCoro::Task<void> restore();
    QCoro::Task<void> refresh();
    QCoro::Task<void> login(QString email, QString password);
    // "register" is a C++ keyword.
    QCoro::Task<void> register_(json::object fields);
    QCoro::Task<void> switchUser(qint64 userId, QString pin);
    QCoro::Task<void> switchBranch(qint64 branchId);
    QCoro::Task<void> finishOnboarding();
    QCoro::Task<void> logout();


private:
    QCoro::Task<void> startSession(json::object payload);
    // Sets the client up, stores the session and publishes it; false when a newer change
    // of hands overtook it while it was being stored.
    QCoro::Task<bool> activate(Session session);
    QCoro::Task<void> refreshInBackground();
    void expire();
    QCoro::Task<void> forgetStoredSession();
    std::optional<qint64> dataTenant() const;

    AuthRepository m_repository;
    ApiClient &m_api;
    SecureStore &m_secureStore;
    LocalDb &m_db;
    quint64 m_generation = 0;
};
