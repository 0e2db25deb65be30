#pragma once

#include "core/auth/session_cubit.h"
#include "core/storage/local_db.h"
#include "core/storage/secure_store.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/memory_secure_storage.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

// The seeded sign-ins of the fake service.
namespace SeedUsers {
inline const QString ownerEmail = QStringLiteral("owner@tavlino.test");
inline const QString ownerPassword = QStringLiteral("owner1234");
inline constexpr qint64 cashierId = 3;
inline const QString cashierPin = QStringLiteral("333333");
// The owner of the second store (tenant 2).
inline const QString otherStoreEmail = QStringLiteral("owner@delta.test");
inline const QString otherStorePassword = QStringLiteral("delta1234");
} // namespace SeedUsers

// A session holder over the fake service, a real database file and an in-memory credential
// store. `restart` makes a new holder over the same device (database and credential store),
// as the next run of the program would.
class SessionTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        db = LocalDb::open(m_dir.path());
        secureStore = std::make_unique<SecureStore>(std::make_shared<MemorySecureStorage>(keyring));
        restart();
    }

    void TearDown() override
    {
        cubit.reset();
        FakeApiTest::TearDown();
    }

    void restart()
    {
        cubit.reset();
        published.clear();
        cubit = std::make_unique<SessionCubit>(AuthRepository(*client), *client, *secureStore, *db);
        QObject::connect(cubit.get(), &CubitBase::changed, [this] { published.push_back(cubit->state()); });
    }

    std::optional<json::object> storedSession() { return TestSupport::await(secureStore->readSession()); }

    bool isGuest(const std::optional<QString> &reason = std::nullopt) const
    {
        const auto *guest = std::get_if<SessionGuest>(&cubit->state());
        return guest && guest->reason == reason;
    }

    qint64 activeUserId() const
    {
        const std::optional<Session> session = cubit->session();
        return session ? Json::integer(session->user(), "id") : -1;
    }

    void queueSales(int count)
    {
        for (int i = 0; i < count; ++i)
            db->put(LocalDb::outbox, QStringLiteral("sale-%1").arg(i),
                    json::object{{"entity", "invoice"}, {"payload", json::object{}}, {"created_at", "2024-01-01T10:00:00.000"}});
    }

    // What a late answer must leave as it was.
    struct Standing
    {
        SessionState state;
        std::size_t published;
        std::optional<json::object> stored;
        std::optional<QString> token;
        std::optional<qint64> dataTenant;
    };
    Standing standing()
    {
        return {cubit->state(), published.size(), storedSession(), client->token(),
                db->getMeta<qint64>(QString::fromLatin1(SessionCubit::kDataTenantKey))};
    }
    void expectStanding(const Standing &before)
    {
        EXPECT_EQ(cubit->state(), before.state);
        EXPECT_EQ(published.size(), before.published);
        EXPECT_EQ(storedSession(), before.stored);
        EXPECT_EQ(client->token(), before.token);
        EXPECT_EQ(db->getMeta<qint64>(QString::fromLatin1(SessionCubit::kDataTenantKey)), before.dataTenant);
    }

    // Waits for a condition that an answer from the fake service brings about.
    template<typename Predicate>
    static bool eventually(Predicate predicate)
    {
        return QTest::qWaitFor(predicate, 5000);
    }

    std::shared_ptr<MemorySecureStorage::Shared> keyring = std::make_shared<MemorySecureStorage::Shared>();
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<SecureStore> secureStore;
    std::unique_ptr<SessionCubit> cubit;
    std::vector<SessionState> published;

private:
    QTemporaryDir m_dir;
};
