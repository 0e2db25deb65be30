/*
 * Drives AuthRepository against the fake server, whose routes for these paths all hand back one
 * shared reply. The first test ignores what comes back and compares the recorded request with a
 * table. The other two put a different reply in place between calls and check what the repository
 * makes of it: data, envelope, message or exception.
 */
#include "core/auth/auth_repository.h"
#include "core/errors/api_exception.h"
#include "core/errors/platform_errors.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <QCoroTask>

#include <functional>

#include <gtest/gtest.h>

using FakeApi::Request;
using FakeApi::Response;
using FakeApi::State;

namespace {

// Every call answers a fixed envelope, so that only what the client sends is under test.
class AuthRepositoryTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
        // Each path is routed for both methods, so a call sent with the wrong one still gets its
        // answer and fails on the comparison of methods, which names the path.
        for (const char *method : {"GET", "POST"})
            for (const char *path : {"/bootstrap", "/auth/login", "/auth/register", "/auth/switch", "/auth/logout",
                                     "/auth/pin", "/auth/password", "/auth/forgot-password", "/auth/reset-password",
                                     "/users/switchable"})
                server->route(QString::fromLatin1(method), QString::fromLatin1(path),
                              [this](const Request &, State &) { return reply; });
    }

    // The handlers read this member when a request arrives, so a test changes the next answer by
    // assigning it, with no new routing.
    Response reply = Response::ok(json::object{{"token", "t"}}, QStringLiteral("Done"));
};

} // namespace

TEST_F(AuthRepositoryTest, EachCallSendsItsPathAndBody)
{
    AuthRepository repo(*client);
    struct Case
    {
        std::function<void()> call;
        const char *method;
        const char *path;
        // Compared byte for byte, so the order of the keys counts as well as their values. It
        // stays empty for the GET, while a POST with nothing to say still sends {}.
        QByteArray body;
    };
    // The password keeps its outer spaces, an empty PIN is sent as "" and not left out, and the
    // confirmation fields are filled by the repository from the one value it is given.
    const Case cases[] = {
        {[&] { TestSupport::await(repo.bootstrap()); }, "GET", "/bootstrap", {}},
        {[&] { TestSupport::await(repo.login(QStringLiteral("a@b.c"), QStringLiteral(" pw "), QStringLiteral("windows"))); },
         "POST", "/auth/login", R"({"email":"a@b.c","password":" pw ","device_name":"windows"})"},
        {[&] { TestSupport::await(repo.register_(json::object{{"store_name", "S"}, {"device_name", "windows"}})); },
         "POST", "/auth/register", R"({"store_name":"S","device_name":"windows"})"},
        {[&] { TestSupport::await(repo.switchUser(4, QString())); }, "POST", "/auth/switch", R"({"user_id":4,"pin":""})"},
        {[&] { TestSupport::await(repo.logout()); }, "POST", "/auth/logout", "{}"},
        {[&] { TestSupport::await(repo.setPin(QStringLiteral("1234"))); }, "POST", "/auth/pin",
         R"({"pin":"1234","pin_confirmation":"1234"})"},
        {[&] { TestSupport::await(repo.changePassword(QStringLiteral("old"), QStringLiteral("new12345"))); }, "POST",
         "/auth/password", R"({"current_password":"old","password":"new12345","password_confirmation":"new12345"})"},
        {[&] { TestSupport::await(repo.forgotPassword(QStringLiteral("a@b.c"))); }, "POST", "/auth/forgot-password",
         R"({"email":"a@b.c"})"},
        {[&] { TestSupport::await(repo.resetPassword(QStringLiteral("a@b.c"), QStringLiteral("123456"), QStringLiteral("pw"))); },
         "POST", "/auth/reset-password", R"({"email":"a@b.c","code":"123456","password":"pw","password_confirmation":"pw"})"},
    };
    for (const Case &c : cases) {
        // Without this the count below would include the requests of earlier cases; with it, a
        // size of 1 shows that the call sent exactly one request.
        server->clearRequests();
        c.call();
        ASSERT_EQ(server->requests().size(), 1) << c.path;
        const Request &sent = server->lastRequest();
        EXPECT_EQ(sent.method, QString::fromLatin1(c.method)) << c.path;
        EXPECT_EQ(sent.path, QString::fromLatin1(c.path));
        EXPECT_EQ(sent.body, c.body) << c.path;
    }
}

TEST_F(AuthRepositoryTest, ResultsAreTheDataTheEnvelopeOrTheMessage)
{
    AuthRepository repo(*client);
    // The same reply is read three ways: login gives the data alone, logout the whole envelope,
    // and forgotPassword only the message.
    EXPECT_EQ(TestSupport::await(repo.login(QString(), QString(), QString())), (json::object{{"token", "t"}}));
    const json::object envelope = TestSupport::await(repo.logout());
    EXPECT_EQ(Json::text(envelope, "message"), QStringLiteral("Done"));
    EXPECT_EQ(TestSupport::await(repo.forgotPassword(QString())), QStringLiteral("Done"));

    // An envelope without a message is still a success, so the result is empty and nothing is
    // thrown.
    reply = Response::json(json::object{{"ok", true}});
    EXPECT_EQ(TestSupport::await(repo.resetPassword(QString(), QString(), QString())), std::nullopt);

    // A name that arrives as the number 99 does not spoil the list; it is read as the text "99".
    reply = Response::ok(json::array{json::object{{"id", 3}, {"name", "Karim"}}, json::object{{"id", 4}, {"name", 99}}});
    const QList<json::object> users = TestSupport::await(repo.switchableUsers());
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(Json::text(users[1], "name"), QStringLiteral("99"));
}

TEST_F(AuthRepositoryTest, ReplyWithoutTheExpectedDataIsAFormatError)
{
    AuthRepository repo(*client);
    // A list where an object is expected; the empty object further down is the reverse, for the
    // call that expects a list.
    reply = Response::ok(json::array{});
    EXPECT_THROW(TestSupport::await(repo.bootstrap()), DataFormatError);
    EXPECT_THROW(TestSupport::await(repo.switchUser(3, QStringLiteral("1"))), DataFormatError);
    reply = Response::ok(json::object{});
    EXPECT_THROW(TestSupport::await(repo.switchableUsers()), DataFormatError);
    // A refusal by the server surfaces as ApiException, apart from the format error of a
    // successful reply with the wrong shape.
    reply = Response::error(422, QStringLiteral("Bad"), json::object{{"pin", json::array{"Wrong PIN"}}});
    EXPECT_THROW(TestSupport::await(repo.setPin(QString())), ApiException);
}
