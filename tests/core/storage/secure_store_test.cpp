#include "core/errors/platform_errors.h"
#include "core/platform/chunked_secure_storage.h"
#include "core/platform/keychain_secure_storage.h"
#include "core/storage/secure_store.h"
#include "support/await_task.h"
#include "support/memory_secure_storage.h"

#include <QCoroTask>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A session map the size of a real store's: branches, warehouses, accounts and settings take
// it well past one Windows credential.
json::object bigSession()
{
    json::object session{{"token", "42|abcdefghijklmnopqrstuvwxyz"}, {"tenant", json::object{{"id", 7}}}};
    json::array branches;
    for (int i = 1; i <= 60; ++i)
        branches.push_back(json::object{{"id", i}, {"name", "فرع رقم " + std::to_string(i)}, {"address", "شارع"}});
    session["branches"] = std::move(branches);
    return session;
}

} // namespace

TEST(SecureStore, WritesReadsAndDeletesTheSessionUnderOneKey)
{
    auto shared = std::make_shared<MemorySecureStorage::Shared>();
    SecureStore store(std::make_shared<MemorySecureStorage>(shared));
    EXPECT_EQ(TestSupport::await(store.readSession()), std::nullopt);

    const json::object session{{"token", "t1"}, {"user", json::object{{"name", "Mona"}}}};
    TestSupport::await(store.writeSession(session));
    EXPECT_EQ(shared->entries.value(QStringLiteral("session")), QByteArrayLiteral(R"({"token":"t1","user":{"name":"Mona"}})"));
    EXPECT_EQ(TestSupport::await(store.readSession()), session);

    TestSupport::await(store.deleteSession());
    EXPECT_TRUE(shared->entries.isEmpty());
    EXPECT_EQ(TestSupport::await(store.readSession()), std::nullopt);
}

TEST(SecureStore, UnreadableTextReadsAsNoneAndStaysInPlace)
{
    for (const QByteArray &bad : {QByteArrayLiteral("{not json"), QByteArrayLiteral("[1,2]"), QByteArrayLiteral("\"text\"")}) {
        auto shared = std::make_shared<MemorySecureStorage::Shared>();
        shared->entries.insert(QStringLiteral("session"), bad);
        SecureStore store(std::make_shared<MemorySecureStorage>(shared));
        EXPECT_EQ(TestSupport::await(store.readSession()), std::nullopt) << bad.constData();
        EXPECT_EQ(shared->entries.value(QStringLiteral("session")), bad);
    }
}

TEST(SecureStore, SessionLargerThanOneCredentialSurvivesTheWindowsLimit)
{
    auto shared = std::make_shared<MemorySecureStorage::Shared>();
    shared->entryLimit = 2560; // Windows Credential Manager's blob limit
    SecureStore store(std::make_shared<ChunkedSecureStorage>(std::make_unique<MemorySecureStorage>(shared)));
    const json::object session = bigSession();
    ASSERT_GT(Json::write(session).size(), 2560);

    TestSupport::await(store.writeSession(session));
    EXPECT_EQ(TestSupport::await(store.readSession()), session);
    EXPECT_GT(shared->entries.size(), 2);

    // A set of pieces that no longer adds up is as unusable as bad JSON, not a failure.
    for (auto it = shared->entries.begin(); it != shared->entries.end(); ++it)
        if (it.key() != QLatin1String("session"))
            it.value().chop(1);
    EXPECT_EQ(TestSupport::await(store.readSession()), std::nullopt);
}

// The real Secret Service of the test run (scripts/test unlocks a throwaway keyring).
TEST(SecureStoreOnKeychain, LargeSessionRoundTripsThroughThePlatformStore)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no D-Bus session: run through scripts/test for the keyring";
    // A service of its own per run, so nothing of the user's or of another run is touched.
    const QString service = QStringLiteral("Tavlino tests ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SecureStore store(std::make_shared<ChunkedSecureStorage>(std::make_unique<KeychainSecureStorage>(service)));

    EXPECT_EQ(TestSupport::await(store.readSession()), std::nullopt);
    const json::object session = bigSession();
    TestSupport::await(store.writeSession(session));
    EXPECT_EQ(TestSupport::await(store.readSession()), session);

    // A fresh object sees what the first one stored: it is in the keyring, not in memory.
    SecureStore again(std::make_shared<ChunkedSecureStorage>(std::make_unique<KeychainSecureStorage>(service)));
    EXPECT_EQ(TestSupport::await(again.readSession()), session);

    const json::object small{{"token", "t2"}};
    TestSupport::await(again.writeSession(small));
    EXPECT_EQ(TestSupport::await(store.readSession()), small);
    TestSupport::await(store.deleteSession());
    EXPECT_EQ(TestSupport::await(again.readSession()), std::nullopt);
    // Nothing is left under the key itself either.
    KeychainSecureStorage raw(service);
    EXPECT_EQ(TestSupport::await(raw.read(QStringLiteral("session"))), std::nullopt);
}
