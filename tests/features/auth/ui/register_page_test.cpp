/*
 * Fills in and submits the registration form against the fake server, then checks the request
 * body, the resulting session and what stays on screen after a refusal. RegisterScreen types
 * values by position and waits for the create button to become idle, so a test can read the last
 * body right after press().
 */
#include "auth_screens_fixture.h"

#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "features/auth/ui/register_page.h"
#include "support/json_keys.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kRegister = QString::fromLatin1(AuthRepository::kRegisterPath);

class RegisterScreen : public AuthScreensTest
{
protected:
    // Values go in by position, in the order of page->fields(). A shorter list leaves the
    // remaining fields as they were, while a longer one would read past the end of the fields.
    void fill(RegisterPage *page, const QStringList &values)
    {
        for (qsizetype i = 0; i < values.size(); ++i)
            page->fields().at(i).second->setText(values.at(i));
    }

    void press(RegisterPage *page)
    {
        QTest::mouseClick(page->createButton(), Qt::LeftButton);
        ASSERT_TRUE(eventually([&] { return !page->createButton()->isBusy(); }));
    }
};

TEST_F(RegisterScreen, SendsTheFieldsInOrderTrimmedExceptThePasswordThenTheBusinessType)
{
    auto *page = place(new RegisterPage(*cubit));
    // The blank at the end is deliberate: the other four values are trimmed, while this one must
    // arrive with its blank.
    const QString password = QStringLiteral("new pass 1234 ");
    fill(page, {QStringLiteral("  Corner Shop "), QStringLiteral(" Nour"), QStringLiteral("01012345678 "),
                QStringLiteral(" nour@corner.test"), password});

    press(page);

    const json::object body = lastBody(kRegister);
    // The comparison covers the order of the keys as well as their presence. The first five follow
    // the form's fields; business_type and device_name come after them although the test types
    // neither.
    EXPECT_EQ(jsonKeys(body), (QStringList{"store_name", "name", "phone", "email", "password", "business_type", "device_name"}));
    EXPECT_EQ(Json::text(body, "store_name"), QStringLiteral("Corner Shop"));
    EXPECT_EQ(Json::text(body, "name"), QStringLiteral("Nour"));
    EXPECT_EQ(Json::text(body, "phone"), QStringLiteral("01012345678"));
    EXPECT_EQ(Json::text(body, "email"), QStringLiteral("nour@corner.test"));
    EXPECT_EQ(Json::text(body, "password"), password);
    // No business type is chosen in this test, so "retail" is what the untouched form sends.
    EXPECT_EQ(Json::text(body, "business_type"), QStringLiteral("retail"));

    // The new owner is signed in and on the way to onboarding; the screen goes nowhere itself.
    const std::optional<Session> session = cubit->session();
    ASSERT_TRUE(session.has_value());
    EXPECT_TRUE(session->flag(Session::kNeedsOnboarding));
}

TEST_F(RegisterScreen, TheOwnerSignsInAgainWithThePasswordAsTyped)
{
    // A password registered with a blank at its end must still open the store.
    auto *page = place(new RegisterPage(*cubit));
    const QString password = QStringLiteral("blank at end ");
    fill(page, {QStringLiteral("Shop"), QStringLiteral("Owner"), QStringLiteral("01112345678"),
                QStringLiteral("blank@corner.test"), password});
    press(page);
    ASSERT_TRUE(cubit->session().has_value());

    TestSupport::await(cubit->logout());
    // If registration had trimmed the password and login had not, or the other way round, the two
    // would differ by one blank and this second session would not open.
    TestSupport::await(cubit->login(QStringLiteral("blank@corner.test"), password));
    EXPECT_TRUE(cubit->session().has_value());
}

TEST_F(RegisterScreen, InvalidFieldsSendNothingAndAFailureKeepsTheForm)
{
    auto *page = place(new RegisterPage(*cubit));
    // Four of the five values are invalid: a blank store name, a phone of five digits, an address
    // with nothing after the @, and a short password. "Owner" is valid, which shows that errors
    // are set per field.
    fill(page, {QStringLiteral(" "), QStringLiteral("Owner"), QStringLiteral("12345"), QStringLiteral("x@"),
                QStringLiteral("short")});
    press(page);
    EXPECT_EQ(sentTo(kRegister), 0);
    for (const char *key : {"store_name", "phone", "email", "password"})
        EXPECT_TRUE(page->field(QString::fromLatin1(key))->errorText().has_value()) << key;
    EXPECT_FALSE(page->field(QStringLiteral("name"))->errorText().has_value());

    // The fault is set after the invalid attempt, which sent nothing, so it meets the valid form
    // below. That is also why exactly one request is expected by then.
    server->inject(QStringLiteral("POST"), kRegister,
                   FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("Down."))));
    fill(page, {QStringLiteral("Shop"), QStringLiteral("Owner"), QStringLiteral("01212345678"),
                QStringLiteral("down@corner.test"), QStringLiteral("password1")});
    press(page);
    EXPECT_EQ(sentTo(kRegister), 1);
    EXPECT_EQ(toasts(ToastKind::error).size(), 1);
    EXPECT_EQ(page->field(QStringLiteral("store_name"))->text(), QStringLiteral("Shop"));
    EXPECT_TRUE(isGuest());
}

TEST_F(RegisterScreen, TheSignInLinkAsksForTheSignInScreen)
{
    auto *page = place(new RegisterPage(*cubit));
    QSignalSpy spy(page, &RegisterPage::signInRequested);
    QTest::mouseClick(page->signInLink(), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
