/*
 * Checks the sign-in side of the fake service: sessions, cashier switching, PIN and password
 * changes, resets, registration, held answers and message language. The calls go over HTTP through
 * the fixture's client, while some tests also reach into the server's state to read a stored value
 * or revoke a token. Signing in leaves the token on that client, so the calls after it act as that
 * user. A refusal arrives as an ApiException, which the helpers turn into the name of the rejected
 * field. The last test calls the Arabic translation directly, without a server.
 */
#include "core/errors/api_exception.h"
#include "messages.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

// The sign-in calls of the fake service, over HTTP, as the client makes them.
class FakeAuthRoutesTest : public FakeApiTest
{
protected:
    // Waits for the reply and lets an ApiException through, so a refusal nobody catches fails the
    // test.
    json::object post(const char *path, json::object body)
    {
        return await(client->post(QString::fromLatin1(path), json::value(std::move(body))));
    }

    // The field the service complained about, from a 422; empty when the call succeeded.
    QString rejectedField(const char *path, json::object body)
    {
        try {
            post(path, std::move(body));
            return {};
        } catch (const ApiException &error) {
            // Another status is recorded as a failure without ending the test, and the field is
            // still returned.
            EXPECT_EQ(error.statusCode(), 422) << path;
            // Gives just the first field when several are refused. A refusal that names no field
            // also gives an empty string.
            return error.errors().empty() ? QString() : Json::qstr(error.errors().begin()->key());
        }
    }

    // Puts the new token on the shared client, replacing the one before it. A refused sign-in
    // throws before that, so the old token stays.
    QString signInAs(const char *email, const char *password)
    {
        const json::object reply = post("/auth/login", json::object{{"email", email}, {"password", password}});
        const QString token = Json::text(reply.at("data").as_object(), "token");
        client->setToken(token);
        return token;
    }
};

} // namespace

TEST_F(FakeAuthRoutesTest, EachStoreSeesItsOwnSessionAndCashiers)
{
    signInAs("owner@delta.test", "delta1234");
    // Copied out by value, because the reply it belongs to is a temporary that is gone after this
    // statement.
    const json::object data = await(client->get(QStringLiteral("/bootstrap"))).at("data").as_object();
    EXPECT_EQ(Json::integer(data.at("tenant").as_object(), "id"), 2);
    EXPECT_EQ(data.at("branches").as_array().size(), 1u);
    EXPECT_EQ(Json::integer(data.at("user").as_object(), "default_branch_id"), 201);

    const json::array users = await(client->get(QStringLiteral("/users/switchable"))).at("data").as_array();
    // An assertion that stops the test, since the next lines index the first user.
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(Json::integer(users[0].as_object(), "id"), 22);
    EXPECT_FALSE(users[0].as_object().contains("pin"));

    // A cashier of another store cannot take over this device, whatever the PIN.
    EXPECT_EQ(rejectedField("/auth/switch", json::object{{"user_id", 3}, {"pin", "333333"}}), QStringLiteral("user_id"));
    // User 22 does belong to this store, so here the PIN is what gets refused. The right PIN then
    // gives no rejected field.
    EXPECT_EQ(rejectedField("/auth/switch", json::object{{"user_id", 22}, {"pin", "000000"}}), QStringLiteral("pin"));
    EXPECT_EQ(rejectedField("/auth/switch", json::object{{"user_id", 22}, {"pin", "222333"}}), QString());
}

TEST_F(FakeAuthRoutesTest, SignOutEndsTheToken)
{
    signInAs("owner@tavlino.test", "owner1234");
    // The client is not given another token afterwards, so the next request still goes out with
    // the one just ended.
    post("/auth/logout", {});
    try {
        await(client->get(QStringLiteral("/bootstrap")));
        ADD_FAILURE() << "a signed-out token still works";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 401);
    }
}

TEST_F(FakeAuthRoutesTest, PinAndPasswordChangesAreCheckedAndKept)
{
    signInAs("cashier@tavlino.test", "cashier1234");
    // The confirmation matches here, so the letter is what gets it refused. In the next call both
    // PINs are four digits and only the mismatch is left. Both are reported on the same field.
    EXPECT_EQ(rejectedField("/auth/pin", json::object{{"pin", "12a4"}, {"pin_confirmation", "12a4"}}), QStringLiteral("pin"));
    EXPECT_EQ(rejectedField("/auth/pin", json::object{{"pin", "1234"}, {"pin_confirmation", "1235"}}), QStringLiteral("pin"));
    post("/auth/pin", json::object{{"pin", "1234"}, {"pin_confirmation", "1234"}});
    // Read from the server's own table: the cashier signed in above is user 3.
    EXPECT_EQ(Json::text(*server->state().findById("users", 3), "pin"), QStringLiteral("1234"));

    // The new password is good enough here, so the wrong current one is the reason. The next call
    // turns this round, with the right current password and a new one of five letters.
    EXPECT_EQ(rejectedField("/auth/password", json::object{{"current_password", "nope"}, {"password", "newpass12"},
                                                           {"password_confirmation", "newpass12"}}),
              QStringLiteral("current_password"));
    EXPECT_EQ(rejectedField("/auth/password", json::object{{"current_password", "cashier1234"}, {"password", "short"},
                                                           {"password_confirmation", "short"}}),
              QStringLiteral("password"));
    post("/auth/password", json::object{{"current_password", "cashier1234"}, {"password", "newpass12"},
                                        {"password_confirmation", "newpass12"}});
    // Signing in afresh shows that the new password was stored and not merely accepted.
    EXPECT_NO_THROW(signInAs("cashier@tavlino.test", "newpass12"));
}

TEST_F(FakeAuthRoutesTest, PasswordResetWithTheCodeSent)
{
    // Asked for with a capital S, while the calls below write the address in small letters: the
    // case must not matter.
    const auto message = [](const json::object &reply) { return Json::text(reply, "message"); };
    // Known and unknown addresses get the same answer.
    const QString known = message(post("/auth/forgot-password", json::object{{"email", "Stock@tavlino.test"}}));
    EXPECT_EQ(message(post("/auth/forgot-password", json::object{{"email", "nobody@x.test"}})), known);
    const json::array &resets = server->state().table("password_resets");
    // Two requests but one row: the unknown address got the same answer and no code.
    ASSERT_EQ(resets.size(), 1u);
    // There is no mailbox to read, so the code is taken from the table. It is copied, as the calls
    // below work on that same table.
    const QString code = Json::text(resets[0].as_object(), "code");
    EXPECT_EQ(code.size(), 6);

    EXPECT_EQ(rejectedField("/auth/reset-password", json::object{{"email", "stock@tavlino.test"}, {"code", "x"},
                                                                 {"password", "fresh1234"}, {"password_confirmation", "fresh1234"}}),
              QStringLiteral("code"));
    // The wrong code tried just before must not have used up the real one.
    post("/auth/reset-password", json::object{{"email", "stock@tavlino.test"}, {"code", Json::jstr(code)},
                                             {"password", "fresh1234"}, {"password_confirmation", "fresh1234"}});
    EXPECT_NO_THROW(signInAs("stock@tavlino.test", "fresh1234"));
    // A code works once.
    EXPECT_EQ(rejectedField("/auth/reset-password", json::object{{"email", "stock@tavlino.test"}, {"code", Json::jstr(code)},
                                                                 {"password", "again1234"}, {"password_confirmation", "again1234"}}),
              QStringLiteral("code"));
}

TEST_F(FakeAuthRoutesTest, RegistrationOpensANewStoreThatNeedsOnboarding)
{
    // The spaces around the store name are deliberate: it has to come back as "Corner".
    const json::object form{{"store_name", " Corner "}, {"name", "Hany"}, {"phone", "01001234567"},
                            {"email", "hany@example.com"}, {"password", "secret123"}, {"business_type", "grocery"}};
    // With nothing but a store name sent, the first field complained about is the person's name.
    EXPECT_EQ(rejectedField("/auth/register", json::object{{"store_name", "x"}}), QStringLiteral("name"));
    const json::object data = post("/auth/register", form).at("data").as_object();
    const json::object &tenant = data.at("tenant").as_object();
    EXPECT_EQ(Json::integer(tenant, "id"), 4) << "after the three seeded stores";
    EXPECT_EQ(Json::text(tenant, "name"), QStringLiteral("Corner"));
    EXPECT_TRUE(data.at("needs_onboarding").as_bool());
    EXPECT_EQ(data.at("permissions").as_array().size(), 50u);

    // The token from registering works as it is, with no separate sign-in.
    client->setToken(Json::text(data, "token"));
    const json::object refreshed = await(client->get(QStringLiteral("/bootstrap"))).at("data").as_object();
    EXPECT_EQ(Json::integer(refreshed.at("tenant").as_object(), "id"), 4);
    EXPECT_EQ(rejectedField("/auth/register", form), QStringLiteral("email")) << "the address is taken now";
}

TEST_F(FakeAuthRoutesTest, HeldAnswersGoOutWhenReleased)
{
    signIn();
    // Holds back the answer to one request for /bootstrap until releaseHeld() is called.
    server->inject(QStringLiteral("GET"), QStringLiteral("/bootstrap"), FakeApi::Fault::hold().times(1));
    // Started but not awaited: waiting here would never end, as the answer goes out only after the
    // release below.
    QCoro::Task<json::object> late = client->get(QStringLiteral("/bootstrap"));
    // Worked out on arrival: revoking the token afterwards does not change the held answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    // Must come after the wait above. Revoked before the request had arrived, the token would be
    // refused instead.
    server->state().revokeToken(*client->token());
    // Tells how many answers were let go, here the single one that was held.
    EXPECT_EQ(server->releaseHeld(), 1);
    EXPECT_EQ(Json::integer(await(std::move(late)).at("data").as_object().at("user").as_object(), "id"), 1);
    EXPECT_EQ(server->heldCount(), 0);
}

TEST_F(FakeAuthRoutesTest, OwnMessagesComeInTheLanguageTheRequestAsksFor)
{
    const QString english = QStringLiteral("These credentials do not match our records.");
    const QString arabic = QString::fromUtf8("بيانات الدخول هذه لا تطابق سجلاتنا.");
    struct Case
    {
        const char *acceptLanguage;
        QString expected;
    };
    // Regional forms count as their language. In the last case English stands first with weight
    // 0.9 and Arabic follows with no weight, and English is still expected, so the order decides
    // there.
    const Case cases[] = {
        {"ar", arabic},       {"ar-EG", arabic},        {"ar-SA,en;q=0.5", arabic},
        {"en", english},      {"en-GB", english},       {"en;q=0.9, ar", english},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.acceptLanguage);
        // The setting stays on the client, so each turn has to replace the one before it.
        client->setAcceptLanguage(QString::fromLatin1(c.acceptLanguage));
        try {
            post("/auth/login", json::object{{"email", "owner@tavlino.test"}, {"password", "wrong-one"}});
            ADD_FAILURE() << "a wrong password was accepted";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.message(), c.expected);
            EXPECT_EQ(error.firstError(), c.expected) << "the field's error too";
        }
    }
    // A message of success follows the language as well.
    client->setAcceptLanguage(QStringLiteral("ar"));
    // The address has no account, yet the call succeeds, so this message comes from an ordinary
    // reply and not from an error.
    EXPECT_EQ(Json::text(post("/auth/forgot-password", json::object{{"email", "nobody@x.test"}}), "message"),
              QString::fromUtf8("إذا كان لهذا العنوان حساب، فإن رمز إعادة التعيين في طريقه إليه."));
}

TEST(FakeApiMessages, TemplatesCarryTheirPartsAndUnknownWordsStay)
{
    using FakeApi::Messages::arabic;
    EXPECT_EQ(arabic(QStringLiteral("The code 6221234567890 has already been taken.")),
              QString::fromUtf8("الكود 6221234567890 مستخدم بالفعل."));
    // A word with no translation, here "price", is put into the Arabic sentence as it stands.
    EXPECT_EQ(arabic(QStringLiteral("The list cannot be sorted by price.")),
              QString::fromUtf8("لا يمكن ترتيب القائمة حسب price."));
    // A fixed text wins over a template it also fits.
    EXPECT_EQ(arabic(QStringLiteral("The email field is required.")), QString::fromUtf8("حقل البريد الإلكتروني مطلوب."));
    // The same English pattern as the email line, but "phone" goes through the template and so
    // keeps its English name.
    EXPECT_EQ(arabic(QStringLiteral("The phone field is required.")), QString::fromUtf8("الحقل phone مطلوب."));
    // A text that matches nothing comes back unchanged.
    EXPECT_EQ(arabic(QStringLiteral("Shift closed")), QStringLiteral("Shift closed"));
}
