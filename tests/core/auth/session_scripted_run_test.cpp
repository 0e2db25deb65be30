#include "core/errors/app_exception.h"
#include "support/await_task.h"
#include "support/session_fixture.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using FakeApi::Fault;

namespace {

// Describes every published state in a word or two, so the run reads as a story.
QString describe(const SessionState &state)
{
    if (std::holds_alternative<SessionUnknown>(state))
        return QStringLiteral("unknown");
    if (const auto *guest = std::get_if<SessionGuest>(&state))
        return QStringLiteral("guest") + (guest->reason ? QStringLiteral(" (") + *guest->reason + u')' : QString());
    const Session &session = std::get<SessionActive>(state).session;
    return QStringLiteral("active: store %1, user %2").arg(session.tenantId()).arg(Json::integer(session.user(), "id"));
}

} // namespace

// Two runs of the program on one device against the fake service over HTTP: a restored
// session, a /bootstrap answer that arrives after the sign-out, and a sign-in to another
// store refused while a sale of the first store waits, then allowed once it is sent.
TEST_F(SessionTest, ScriptedRunAcrossTwoStarts)
{
    QStringList log;
    const auto note = [&](const QString &line) { log << line; };
    const auto watch = [&] {
        QObject::connect(cubit.get(), &CubitBase::changed, [&] { note(QStringLiteral("  -> ") + describe(cubit->state())); });
    };
    watch();

    note(QStringLiteral("first run: restore"));
    TestSupport::await(cubit->restore());
    note(QStringLiteral("sign in to store 1"));
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    queueSales(1);
    note(QStringLiteral("a sale waits in the outbox"));

    restart();
    watch();
    server->inject(QStringLiteral("GET"), QStringLiteral("/bootstrap"), Fault::hold().times(1));
    note(QStringLiteral("second run: restore, /bootstrap held"));
    TestSupport::await(cubit->restore());
    EXPECT_TRUE(eventually([&] { return server->heldCount() == 1; }));

    note(QStringLiteral("sign out"));
    TestSupport::await(cubit->logout());
    note(QStringLiteral("late /bootstrap answer arrives"));
    // The client has read the answer once its network manager reports the reply finished.
    int finished = 0;
    QObject::connect(client->findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished,
                     [&] { ++finished; });
    EXPECT_EQ(server->releaseHeld(), 1);
    EXPECT_TRUE(eventually([&] { return finished == 1; }));
    note(QStringLiteral("  still ") + describe(cubit->state()) + (storedSession() ? QStringLiteral(", session stored") : QStringLiteral(", nothing stored")));

    note(QStringLiteral("sign in to store 2"));
    try {
        TestSupport::await(cubit->login(SeedUsers::otherStoreEmail, SeedUsers::otherStorePassword));
    } catch (const AppException &error) {
        note(QStringLiteral("  refused: ") + error.toString());
    }
    note(QStringLiteral("the sale is sent"));
    db->remove(LocalDb::outbox, QStringLiteral("sale-0"));
    note(QStringLiteral("sign in to store 2"));
    TestSupport::await(cubit->login(SeedUsers::otherStoreEmail, SeedUsers::otherStorePassword));

    const QStringList expected = {
        QStringLiteral("first run: restore"),
        QStringLiteral("  -> guest"),
        QStringLiteral("sign in to store 1"),
        QStringLiteral("  -> active: store 1, user 1"),
        QStringLiteral("  -> active: store 1, user 1"), // refreshed from /bootstrap
        QStringLiteral("a sale waits in the outbox"),
        QStringLiteral("second run: restore, /bootstrap held"),
        QStringLiteral("  -> active: store 1, user 1"), // at once, before /bootstrap answers
        QStringLiteral("sign out"),
        QStringLiteral("  -> guest"),
        QStringLiteral("late /bootstrap answer arrives"),
        QStringLiteral("  still guest, nothing stored"),
        QStringLiteral("sign in to store 2"),
        QStringLiteral("  refused: AppException(unsyncedSales: 1)"),
        QStringLiteral("the sale is sent"),
        QStringLiteral("sign in to store 2"),
        QStringLiteral("  -> active: store 2, user 21"),
        QStringLiteral("  -> active: store 2, user 21"),
    };
    EXPECT_EQ(log, expected) << log.join(u'\n').toStdString();
    EXPECT_EQ(db->getMeta<qint64>(QString::fromLatin1(SessionCubit::kDataTenantKey)), 2);
}
