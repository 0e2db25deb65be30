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
// Every change of hands (a sign-in, registration or cashier switch taking over, a sign-out, an
// expiry) starts a new generation. A step that begins under one generation and finds a newer
// one when it resumes gives up, so the late answer of a switch or sign-in whose session has
// ended or been replaced signs nobody in. Refreshes and branch switches change the session in
// place without a new generation; each activation is numbered as well, so that a /bootstrap
// answer or a save overtaken by any later change is dropped.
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
    // The current generation (see above): work begun under an older one belongs to a session
    // that has ended or changed hands.
    quint64 generation() const { return m_generation; }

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
    // `generation` is the one the sign-in step began under.
    QCoro::Task<void> startSession(json::object payload, quint64 generation);
    // Sets the client up, stores the session and publishes it; false when a sign-out or a later
    // activation overtook it while it was being stored.
    QCoro::Task<bool> activate(Session session);
    // The session in hand has ended or another takes its place.
    void newGeneration();
    QCoro::Task<void> refreshInBackground();
    void expire();
    QCoro::Task<void> forgetStoredSession();
    std::optional<qint64> dataTenant() const;

    AuthRepository m_repository;
    ApiClient &m_api;
    SecureStore &m_secureStore;
    LocalDb &m_db;
    quint64 m_generation = 0;
    // Advanced by every activation and every new generation.
    quint64 m_revision = 0;
};
