/*
 * Drives the session cubit against a fake server, a fake keyring and a local database, then
 * compares four views of the same session: what was published, what the keyring stores, what the
 * API client would send and what the database keeps. The objects come from the fixture, and
 * restart() stands for a new run of the program: it begins a fresh list of published states, while
 * the keyring keeps its entries. Tests about late answers follow one order: inject a held fault,
 * start the call without awaiting it, wait until the server holds the request, change the session,
 * release the answer, and only then await the call.
 */
#include "core/errors/api_exception.h"
#include "core/errors/app_exception.h"
#include "support/await_task.h"
#include "support/session_fixture.h"

#include <gtest/gtest.h>

using FakeApi::Fault;
using FakeApi::Request;
using FakeApi::Response;
using FakeApi::State;

namespace {

// Catches whatever the session holder writes to the debug log.
class LogCapture
{
public:
    // Empties the list first because it is static and would still hold the lines of an earlier
    // capture.
    LogCapture() { s_lines.clear(); m_previous = qInstallMessageHandler(&LogCapture::handle); }
    // Puts the earlier handler back; otherwise messages of later tests would keep landing in the
    // list.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QString all() const { return s_lines.join(QLatin1Char('\n')); }

private:
    // Qt takes a plain function pointer without a context argument, so the handler has to be
    // static and can reach only static data.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    // Shared by all instances, so two captures must not overlap: the second constructor would wipe
    // the lines of the first.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

TEST_F(SessionTest, RestoreWithoutAUsableStoredSessionPublishesAGuest)
{
    // In order: no stored entry, a session without a token, a token that is null, and text that
    // does not parse.
    const QByteArray cases[] = {QByteArray(), QByteArrayLiteral(R"({"user":{"id":1}})"),
                                QByteArrayLiteral(R"({"token":null})"), QByteArrayLiteral("{broken")};
    for (const QByteArray &stored : cases) {
        keyring->entries.clear();
        // The null array stands for a missing entry, so the keyring stays empty for it instead of
        // holding an empty value.
        if (!stored.isNull())
            keyring->entries.insert(QStringLiteral("session"), stored);
        restart();
        TestSupport::await(cubit->restore());
        EXPECT_TRUE(isGuest()) << stored.constData();
        EXPECT_EQ(published.size(), 1u) << stored.constData();
        // For the first case value() finds no entry and returns a default array, which equals the
        // null one, so a single check covers both kinds of case.
        EXPECT_EQ(keyring->entries.value(QStringLiteral("session")), stored) << "left in place";
    }
    // A guest has no token to refresh with, so restoring must not call /bootstrap or anything
    // else.
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(SessionTest, SignInStoresTheSessionAndRefreshesIt)
{
    // Awaiting the sign-in also covers the refresh it starts, which is why the requests and both
    // publications can be counted below without any further waiting.
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));

    const QList<Request> logins = server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/login"));
    ASSERT_EQ(logins.size(), 1);
    // Compared as bytes, so the order of the members counts as well as their values.
    EXPECT_EQ(logins[0].body, QByteArrayLiteral(R"({"email":"owner@tavlino.test","password":"owner1234","device_name":"windows"})"));
    const QList<Request> boots = server->requestsTo(QStringLiteral("GET"), QStringLiteral("/bootstrap"));
    ASSERT_EQ(boots.size(), 1);
    EXPECT_EQ(boots[0].userId, 1);
    // The client must already have its branch when /bootstrap is sent; a branch set only after the
    // refresh would leave this header wrong.
    EXPECT_EQ(boots[0].header("X-Branch-Id"), QByteArrayLiteral("1"));

    // Activated once by the sign-in and once by the refresh.
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(activeUserId(), 1);
    EXPECT_EQ(client->token(), cubit->session()->token());
    EXPECT_EQ(client->branchId(), 1);
    EXPECT_EQ(storedSession(), cubit->session()->data());
    // The store id is also kept in the database, outside the stored session, so the device can
    // still tell whose data it holds once that session is deleted.
    EXPECT_EQ(db->getMeta<qint64>(QString::fromLatin1(SessionCubit::kDataTenantKey)), 1);
}

// The till reads the session on every scan (its permissions, the store's settings): a read
// must hand out the one stored map, not a copy of the whole store to build and free.
TEST_F(SessionTest, ReadingTheSessionSharesItsMapInsteadOfCopyingIt)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    const std::optional<Session> first = cubit->session();
    const std::optional<Session> second = cubit->session();
    ASSERT_TRUE(first && second);
    // Both sessions are alive here, so equal addresses mean shared storage and not memory that was
    // freed and used again.
    EXPECT_EQ(&first->data(), &second->data());

    // A change is a new map; the one handed out before stays as it was.
    const qint64 before = *first->branchId();
    TestSupport::await(cubit->switchBranch(2));
    ASSERT_TRUE(cubit->session());
    // The first session still holds its map, so the new one cannot have been placed at the same
    // address by chance.
    EXPECT_NE(&cubit->session()->data(), &first->data());
    EXPECT_EQ(first->branchId(), before);
}

TEST_F(SessionTest, FailedSignInPublishesNothingAndLeavesTheTokenAlone)
{
    // A token from before the attempt shows whether a refused sign-in touches the client.
    client->setToken(QStringLiteral("old"));
    try {
        TestSupport::await(cubit->login(SeedUsers::ownerEmail, QStringLiteral("wrong")));
        FAIL() << "a wrong password must fail";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 422);
    }
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(client->token(), QStringLiteral("old"));
    EXPECT_EQ(storedSession(), std::nullopt);
}

// Traces a start with a stored session: the sign-in fills the keyring, restart() drops the running
// cubit's state, and restore() must activate from the keyring alone while the server holds back
// its 401.
TEST_F(SessionTest, RestoreActivatesBeforeBootstrapAndA401ThenExpiresTheSession)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    restart();
    server->inject(QStringLiteral("GET"), QStringLiteral("/bootstrap"),
                   Fault::hold(Response::error(401, QStringLiteral("Unauthenticated."))).times(1));

    // This returns although /bootstrap is still held, so restore() does not wait for its refresh.
    // If it did, the test would hang here, because the answer is released further down.
    TestSupport::await(cubit->restore());
    ASSERT_EQ(activeUserId(), 1) << "active before /bootstrap answers";
    // The refresh runs on its own after restore() has returned, so the test waits for its request
    // to reach the server before releasing it.
    ASSERT_TRUE(eventually([&] { return server->heldCount() == 1; }));

    server->releaseHeld();
    ASSERT_TRUE(eventually([&] { return isGuest(QStringLiteral("expired")); }));
    EXPECT_EQ(storedSession(), std::nullopt);
    EXPECT_TRUE(client->token().has_value()) << "the next sign-in replaces it";
    // One active state from the restore and one guest state from the 401; the sign-in before
    // restart() is not counted.
    EXPECT_EQ(published.size(), 2u);
}

// A failed request with no session to end must not publish a second guest state or turn the plain
// guest into an expired one.
TEST_F(SessionTest, UnauthorisedReplyWhileAGuestChangesNothing)
{
    TestSupport::await(cubit->restore());
    keyring->entries.insert(QStringLiteral("unrelated"), "x");
    EXPECT_THROW(TestSupport::await(client->get(QStringLiteral("/bootstrap"))), ApiException);
    EXPECT_EQ(published.size(), 1u);
    EXPECT_TRUE(isGuest());
}

TEST_F(SessionTest, RegistrationAlwaysStartsWithOnboarding)
{
    // A server that says onboarding is done, and a refresh that does not answer yet.
    server->route(QStringLiteral("POST"), QStringLiteral("/auth/register"), [](const Request &, State &state) {
        json::object data{{"token", FakeApi::jstr(state.issueToken(1))},
                          {"tenant", json::object{{"id", 1}}},
                          {"needs_onboarding", false}};
        return Response::ok(std::move(data));
    }, FakeApi::Access::Public);
    // The refresh that follows the registration gets this 500 and publishes nothing, so the one
    // published state comes from the registration answer itself.
    server->inject(QStringLiteral("GET"), QStringLiteral("/bootstrap"), Fault::answer(500, "{}").times(1));

    const json::object fields{{"store_name", "Corner"}, {"name", "Hany"}, {"phone", "01001234567"},
                              {"email", "hany@example.com"}, {"password", "secret123"}, {"business_type", "retail"}};
    TestSupport::await(cubit->register_(fields));

    EXPECT_EQ(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/register"))[0].body,
              QByteArrayLiteral(R"({"store_name":"Corner","name":"Hany","phone":"01001234567","email":"hany@example.com",)"
                                R"("password":"secret123","business_type":"retail","device_name":"windows"})"));
    ASSERT_EQ(published.size(), 1u);
    // The answer said false, so true can only have been set by the cubit.
    EXPECT_EQ(Json::find(cubit->session()->data(), "needs_onboarding")->as_bool(), true);
}

// Both users belong to the same store, so the waiting sales and the product rows stay valid and
// the hand-over must not clear them.
TEST_F(SessionTest, CashierSwitchWithinTheStoreKeepsTheLocalData)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    queueSales(2);
    db->putRow(LocalDb::products, json::object{{"id", 5}, {"name", "Tea"}});

    TestSupport::await(cubit->switchUser(SeedUsers::cashierId, SeedUsers::cashierPin));
    EXPECT_EQ(activeUserId(), SeedUsers::cashierId);
    EXPECT_EQ(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/switch"))[0].body,
              QByteArrayLiteral(R"({"user_id":3,"pin":"333333"})"));
    EXPECT_EQ(db->count(LocalDb::outbox), 2);
    EXPECT_EQ(db->count(LocalDb::products), 1);
    // The stored session has to change too, or the next start would bring back the owner.
    EXPECT_EQ(Json::integer(*Json::objectAt(*storedSession(), "user"), "id"), SeedUsers::cashierId);
}

TEST_F(SessionTest, WrongPinLeavesTheCurrentCashierSignedIn)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    const std::optional<QString> token = client->token();
    // Drops the two states published by the sign-in, so that the later check sees just what the
    // switch published.
    published.clear();
    try {
        TestSupport::await(cubit->switchUser(SeedUsers::cashierId, QStringLiteral("000000")));
        FAIL() << "a wrong PIN must fail";
    } catch (const ApiException &error) {
        // 422, not 401: a 401 would end the session of the cashier who is still at the till.
        EXPECT_EQ(error.statusCode(), 422);
        EXPECT_TRUE(error.firstError().has_value());
    }
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(activeUserId(), 1);
    EXPECT_EQ(client->token(), token);
}

// Signing in to another store: a clean device is handed over, one with unsent sales is not.
// The last rows are the mended case: the stored session is gone after a sign-out or an expiry,
// and the device must still know whose sales are waiting.
TEST_F(SessionTest, AnotherStoreIsRefusedWhileSalesWaitAndClearsTheDeviceOtherwise)
{
    enum class Before { SignedIn, SignedOut, Expired };
    // `waiting` is the number of unsent sales and also picks the expected outcome: above zero the
    // second sign-in is refused, at zero it goes through.
    struct Case { const char *what; Before before; int waiting; };
    const Case cases[] = {
        {"signed in, empty outbox", Before::SignedIn, 0},
        {"signed in, 3 waiting", Before::SignedIn, 3},
        {"signed out, empty outbox", Before::SignedOut, 0},
        {"signed out, 3 waiting", Before::SignedOut, 3},
        {"expired, 3 waiting", Before::Expired, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Wiping comes before restart() so that nothing carries over: the first row leaves the
        // database marked for store 2, and the second leaves three unsent sales behind.
        db->clear();
        keyring->entries.clear();
        restart();
        TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        queueSales(c.waiting);
        db->putRow(LocalDb::products, json::object{{"id", 5}, {"name", "Tea"}});
        // A value unrelated to the session; its absence later shows that the clearing reaches the
        // meta entries and not just the rows.
        db->setMeta(QStringLiteral("locale"), "en");
        if (c.before == Before::SignedOut)
            TestSupport::await(cubit->logout());
        if (c.before == Before::Expired) {
            // The expiry comes from a 401 on the refresh, which ends the session without throwing,
            // so the await needs no catch.
            server->inject(QStringLiteral("GET"), QStringLiteral("/bootstrap"), Fault::answer(401, "{}").times(1));
            TestSupport::await(cubit->refresh());
            ASSERT_TRUE(isGuest(QStringLiteral("expired")));
        }
        const std::optional<json::object> storedBefore = storedSession();
        // In the expired row the client still holds the old token here. The refused sign-in then
        // removes it, so the check below expects no token for that row and not this value.
        const std::optional<QString> tokenBefore = client->token();
        published.clear();

        if (c.waiting > 0) {
            try {
                TestSupport::await(cubit->login(SeedUsers::otherStoreEmail, SeedUsers::otherStorePassword));
                // Records the failure without leaving the test, so the remaining rows still run.
                ADD_FAILURE() << "signed in over unsent sales";
            } catch (const AppException &error) {
                EXPECT_EQ(error.kind(), AppError::unsyncedSales);
                // The detail carries the number of waiting sales as text.
                EXPECT_EQ(error.detail(), QStringLiteral("3"));
            }
            EXPECT_TRUE(published.empty());
            EXPECT_EQ(storedSession(), storedBefore);
            EXPECT_EQ(db->count(LocalDb::outbox), 3);
            EXPECT_EQ(db->count(LocalDb::products), 1);
            // A guest is left without a token; a signed-in user keeps their own.
            EXPECT_EQ(client->token(), c.before == Before::SignedIn ? tokenBefore : std::nullopt);
        } else {
            TestSupport::await(cubit->login(SeedUsers::otherStoreEmail, SeedUsers::otherStorePassword));
            ASSERT_FALSE(published.empty());
            EXPECT_EQ(cubit->session()->tenantId(), 2);
            EXPECT_EQ(db->count(LocalDb::products), 0);
            EXPECT_EQ(db->getMeta<QString>(QStringLiteral("locale")), std::nullopt) << "every store is cleared";
            // Clearing also wipes the meta entries, so the new store id has to be written after
            // it.
            EXPECT_EQ(db->getMeta<qint64>(QString::fromLatin1(SessionCubit::kDataTenantKey)), 2);
        }
    }
}

TEST_F(SessionTest, SignOutWorksWithTheServerUnreachable)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    // Dropping the connection gives the sign-out no answer at all; it must still finish without
    // throwing and end the session on the device.
    server->inject(QStringLiteral("POST"), QStringLiteral("/auth/logout"), Fault::drop());

    TestSupport::await(cubit->logout());
    EXPECT_TRUE(isGuest());
    EXPECT_EQ(storedSession(), std::nullopt);
    EXPECT_EQ(client->token(), std::nullopt);
    EXPECT_EQ(client->branchId(), 1) << "the client keeps its last branch";
    EXPECT_EQ(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/logout"))[0].body, QByteArrayLiteral("{}"));
}

TEST_F(SessionTest, LateBootstrapAnswersChangeNothing)
{
    enum class Then { SignOut, Expire, SwitchCashier };
    for (const Then then : {Then::SignOut, Then::Expire, Then::SwitchCashier}) {
        SCOPED_TRACE(static_cast<int>(then));
        keyring->entries.clear();
        restart();
        TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        // Injected after the sign-in, whose own /bootstrap would otherwise use up the single hold.
        server->inject(QStringLiteral("GET"), QStringLiteral("/bootstrap"), Fault::hold().times(1));
        // The task starts running at once and is kept unawaited, so the session can change while
        // its request is open.
        QCoro::Task<void> refreshing = cubit->refresh();
        ASSERT_TRUE(eventually([&] { return server->heldCount() == 1; }));

        switch (then) {
        case Then::SignOut: TestSupport::await(cubit->logout()); break;
        case Then::Expire:
            // A 401 on an unrelated path must end the session as well, so the expiry does not
            // depend on /bootstrap, whose request is being held.
            server->inject(QStringLiteral("GET"), QStringLiteral("/health"), Fault::answer(401, "{}").times(1));
            EXPECT_THROW(TestSupport::await(client->get(QStringLiteral("/health"))), ApiException);
            EXPECT_TRUE(isGuest(QStringLiteral("expired")));
            break;
        case Then::SwitchCashier: TestSupport::await(cubit->switchUser(SeedUsers::cashierId, SeedUsers::cashierPin)); break;
        }
        // Taken after the session changed and before the old answer arrives, so any difference
        // afterwards is the work of that answer.
        const Standing before = standing();

        server->releaseHeld();
        // A refresh that lost its session has to end quietly: an exception here would fail the
        // test.
        TestSupport::await(std::move(refreshing));
        expectStanding(before);
    }
}

// A step that starts a session finds, when its answer comes, that the session it began under
// was ended or replaced meanwhile: the late answer signs nobody in and touches neither the
// client, the stored session nor the local data.
TEST_F(SessionTest, LateAnswersOfAnEndedSignInChangeNothing)
{
    enum class Step { SwitchCashier, Register };
    enum class Then { SignOut, Expire, SignIn };
    struct Case { const char *what; Step step; Then then; };
    const Case cases[] = {
        {"cashier switch, then sign-out", Step::SwitchCashier, Then::SignOut},
        {"cashier switch, then expiry", Step::SwitchCashier, Then::Expire},
        {"registration, then a sign-in to an existing store", Step::Register, Then::SignIn},
    };
    const json::object fields{{"store_name", "Late"}, {"name", "Hany"}, {"phone", "01001234567"},
                              {"email", "late@example.com"}, {"password", "secret123"}, {"business_type", "retail"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db->clear();
        keyring->entries.clear();
        server->clearFaults();
        restart();
        // A registration starts without a session, so its row has something to lose only after the
        // sign-in that happens while it is held.
        if (c.step == Step::SwitchCashier)
            TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        const bool switching = c.step == Step::SwitchCashier;
        server->inject(QStringLiteral("POST"), switching ? QStringLiteral("/auth/switch") : QStringLiteral("/auth/register"),
                       Fault::hold().times(1));
        // Starts just one of the two calls and leaves it open at the server.
        QCoro::Task<void> late = switching ? cubit->switchUser(SeedUsers::cashierId, SeedUsers::cashierPin)
                                           : cubit->register_(fields);
        ASSERT_TRUE(eventually([&] { return server->heldCount() == 1; }));

        switch (c.then) {
        case Then::SignOut: TestSupport::await(cubit->logout()); break;
        case Then::Expire:
            server->inject(QStringLiteral("GET"), QStringLiteral("/health"), Fault::answer(401, "{}").times(1));
            EXPECT_THROW(TestSupport::await(client->get(QStringLiteral("/health"))), ApiException);
            ASSERT_TRUE(isGuest(QStringLiteral("expired")));
            break;
        case Then::SignIn: TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword)); break;
        }
        // Added after the session changed, since a sign-in may itself clear the device. From here
        // on only the late answer could remove the row.
        db->putRow(LocalDb::products, json::object{{"id", 5}, {"name", "Tea"}});
        const Standing before = standing();

        server->releaseHeld();
        TestSupport::await(std::move(late));
        expectStanding(before);
        EXPECT_EQ(db->count(LocalDb::products), 1) << "the device's data stays";
    }
}

// Refreshing the session does not end it: a cashier switch whose answer comes after a refresh
// landed still hands the till over.
TEST_F(SessionTest, ACashierSwitchOutlivesARefreshThatLandsMeanwhile)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    server->inject(QStringLiteral("POST"), QStringLiteral("/auth/switch"), Fault::hold().times(1));
    QCoro::Task<void> switching = cubit->switchUser(SeedUsers::cashierId, SeedUsers::cashierPin);
    ASSERT_TRUE(eventually([&] { return server->heldCount() == 1; }));
    // Replaces the session data while the switch is open, with the same user still signed in.
    // Whether a sign-in has ended therefore cannot be decided by comparing session maps, or this
    // switch would be dropped.
    TestSupport::await(cubit->refresh());
    ASSERT_EQ(activeUserId(), 1);

    server->releaseHeld();
    TestSupport::await(std::move(switching));
    EXPECT_EQ(activeUserId(), SeedUsers::cashierId);
    EXPECT_EQ(Json::integer(*Json::objectAt(*storedSession(), "user"), "id"), SeedUsers::cashierId);
}

TEST_F(SessionTest, SessionStillBeingSavedWhenTheUserSignsOutIsNeverPublished)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    // Keeps writes to the keyring pending, which opens the gap between receiving the refreshed
    // session and publishing it.
    keyring->holdWrites = true;
    QCoro::Task<void> refreshing = cubit->refresh();
    // /bootstrap has answered; its session waits on the credential store.
    ASSERT_TRUE(eventually([&] { return keyring->heldWrites.size() == 1; }));
    published.clear();

    // The counter serves as a signal: it goes up by one once the sign-out request has succeeded,
    // which the test cannot see in the cubit because the save is still pending.
    const qint64 writes = ApiClient::changes().value();
    QCoro::Task<void> signingOut = cubit->logout();
    // The server has signed the token out; the sign-out now deletes the stored session.
    ASSERT_TRUE(eventually([&] { return ApiClient::changes().value() == writes + 1; }));
    // Lets the sign-out go on to deleting the stored session while the older save is still held,
    // so the two really compete.
    QCoreApplication::processEvents();
    keyring->releaseWrites();
    TestSupport::await(std::move(refreshing));
    TestSupport::await(std::move(signingOut));
    // Only the guest state: the refresh finishes its save but finds its session ended and
    // publishes nothing.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(isGuest());
    EXPECT_EQ(storedSession(), std::nullopt) << "the save came first, the sign-out after it";
    EXPECT_EQ(client->token(), std::nullopt);
}

TEST_F(SessionTest, BranchSwitchMovesTheClientAndRefreshes)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    // Forgets the /bootstrap request of the sign-in, so that index 0 below is the one sent by the
    // switch.
    server->clearRequests();
    TestSupport::await(cubit->switchBranch(2));
    EXPECT_EQ(cubit->session()->branchId(), 2);
    EXPECT_EQ(client->branchId(), 2);
    // The header shows that the client moved to branch 2 before the refresh was sent, so the
    // answer belongs to the new branch.
    EXPECT_EQ(server->requestsTo(QStringLiteral("GET"), QStringLiteral("/bootstrap"))[0].header("X-Branch-Id"),
              QByteArrayLiteral("2"));
    EXPECT_EQ(Json::integer(*storedSession(), "current_branch_id"), 2);

    TestSupport::await(cubit->logout());
    published.clear();
    TestSupport::await(cubit->switchBranch(1));
    TestSupport::await(cubit->finishOnboarding());
    EXPECT_TRUE(published.empty()) << "nothing happens for a guest";
}

TEST_F(SessionTest, FinishingOnboardingIsLocal)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    TestSupport::await(cubit->switchBranch(1));
    server->clearRequests();
    TestSupport::await(cubit->finishOnboarding());
    // The flag is changed on the device alone, so finishing works without the server.
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_FALSE(Json::find(cubit->session()->data(), "needs_onboarding")->as_bool());
    // Saved as well, otherwise the next start would open onboarding again.
    EXPECT_FALSE(Json::find(*storedSession(), "needs_onboarding")->as_bool());
}

TEST_F(SessionTest, RefreshLogsTheFailureButNeverTheSession)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    const QString token = cubit->session()->token();
    server->inject(QStringLiteral("GET"), QStringLiteral("/bootstrap"),
                   Fault::answer(Response::error(503, QStringLiteral("Maintenance"))).times(1));
    // Two single-use faults on one path, one for each refresh below: an error answer and a dropped
    // connection.
    server->inject(QStringLiteral("GET"), QStringLiteral("/bootstrap"), Fault::drop().times(1));
    // Created after the sign-in so that its messages stay out of the comparison.
    const LogCapture log;
    const SessionState before = cubit->state();

    TestSupport::await(cubit->refresh()); // 503: logged
    TestSupport::await(cubit->refresh()); // offline: quiet
    EXPECT_EQ(cubit->state(), before);
    // Comparing the whole log proves that the dropped connection wrote no line of its own.
    EXPECT_EQ(log.all(), QStringLiteral("bootstrap: ApiException(503): Maintenance"));
    EXPECT_FALSE(log.all().contains(token));
}
