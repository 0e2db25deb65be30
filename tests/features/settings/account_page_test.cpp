/*
 * Exercises the account page's password, PIN and sign-out actions as a signed-in owner, by typing
 * into the fields and clicking the buttons. Each test then compares the requests that reached the
 * fake service with the field errors and toasts on screen. The recorded requests are cleared once
 * the login is done, so the counts begin with the page's own.
 */
#include "core/auth/auth_repository.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "features/auth/ui/auth_screens_fixture.h"
#include "features/settings/ui/account_page.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AccountPageTest : public AuthScreensTest
{
protected:
    void SetUp() override
    {
        AuthScreensTest::SetUp();
        TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_GT(activeUserId(), 0);
        server->clearRequests();
        // The device starts in Egyptian Arabic; these cases read the English texts.
        applyLanguage(window.get(), TestUi::english());
        // Built after the language is applied, so its texts are English from the start.
        page = place(new AccountPage(AuthRepository(*client), *cubit));
    }

    // Clears the field first, since it may still hold an earlier case's text, and then types the
    // new text so that the field's own input handling takes part.
    static void type(AppField *field, const QString &text)
    {
        field->lineEdit()->clear();
        field->lineEdit()->setFocus();
        TestUi::typeText(field->lineEdit(), text);
    }

    // Presses the button and waits until its request is answered (or nothing was sent).
    void press(AsyncButton *button)
    {
        // When the form refuses its texts no request starts, and the wait ends as soon as the
        // button is seen idle.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isBusy(); }, 5000));
        TestUi::settle();
    }

    AccountPage *page = nullptr;
};

TEST_F(AccountPageTest, APasswordIsSentOnlyWhenTheFormHoldsIt)
{
    // An error left as nullopt means that the field has to show none, so each case also checks
    // that the other field is not blamed.
    struct Case
    {
        const char *name;
        QString current;
        QString fresh;
        std::optional<QString> currentError;
        std::optional<QString> freshError;
    };
    const Case cases[] = {
        {"seven characters", SeedUsers::ownerPassword, "1234567", std::nullopt, QStringLiteral("At least 8 characters")},
        {"blanks only", "   ", "12345678", QStringLiteral("Required"), std::nullopt},
        {"empty", "", "", QStringLiteral("Required"), QStringLiteral("At least 8 characters")},
    };
    for (const Case &c : cases) {
        type(page->currentPasswordField(), c.current);
        type(page->newPasswordField(), c.fresh);
        press(page->passwordButton());
        EXPECT_EQ(page->currentPasswordField()->errorText(), c.currentError) << c.name;
        EXPECT_EQ(page->newPasswordField()->errorText(), c.freshError) << c.name;
        // Requests add up over the cases, so zero here covers the earlier ones too, and the valid
        // form below has to bring the count to exactly one.
        EXPECT_EQ(sentTo("/auth/password"), 0) << c.name;
    }

    type(page->currentPasswordField(), SeedUsers::ownerPassword);
    type(page->newPasswordField(), "12345678");
    press(page->passwordButton());
    ASSERT_EQ(sentTo("/auth/password"), 1);
    const json::object body = lastBody("/auth/password");
    QStringList keys;
    for (const auto &member : body)
        keys << Json::qstr(member.key());
    EXPECT_EQ(keys, (QStringList{"current_password", "password", "password_confirmation"}));
    EXPECT_EQ(Json::text(body, "password"), "12345678");
    EXPECT_EQ(Json::text(body, "password_confirmation"), "12345678");
    EXPECT_EQ(toasts(ToastKind::success), QStringList{"Saved"});
    // The texts stay as typed after a save.
    EXPECT_EQ(page->newPasswordField()->text(), "12345678");
}

TEST_F(AccountPageTest, ARefusedPasswordKeepsTheTextsAndShowsTheServicesReason)
{
    type(page->currentPasswordField(), "not-my-password");
    type(page->newPasswordField(), "12345678");
    press(page->passwordButton());
    EXPECT_EQ(sentTo("/auth/password"), 1);
    // The service words its refusal in the language the app asks for (Egyptian Arabic here).
    EXPECT_EQ(toasts(ToastKind::error), QStringList{QString::fromUtf8("كلمة المرور الحالية غير صحيحة.")});
    EXPECT_EQ(page->currentPasswordField()->text(), "not-my-password");
}

TEST_F(AccountPageTest, ThePinFieldTakesDigitsOnlyInLatin)
{
    // The input mixes Latin digits, a letter, signs and the Arabic-Indic digits two and three:
    // those two are turned into 2 and 3 and the rest is dropped, which leaves 1234.
    type(page->pinField(), QStringLiteral("1a\u0662\u0663-4.x"));
    EXPECT_EQ(page->pinField()->text(), "1234");
    press(page->pinButton());
    const json::object body = lastBody("/auth/pin");
    EXPECT_EQ(Json::text(body, "pin"), "1234");
    EXPECT_EQ(Json::text(body, "pin_confirmation"), "1234");
    EXPECT_EQ(toasts(ToastKind::success), QStringList{"Saved"});
}

TEST_F(AccountPageTest, AnEmptyPinGoesToTheServiceWhichDecides)
{
    // Unlike the password form, the PIN form has no check of its own for an empty field: one
    // request goes out with both values empty, and the refusal comes back as an error toast.
    press(page->pinButton());
    ASSERT_EQ(sentTo("/auth/pin"), 1);
    EXPECT_EQ(lastBody("/auth/pin"), (json::object{{"pin", ""}, {"pin_confirmation", ""}}));
    EXPECT_EQ(toasts(ToastKind::success), QStringList{});
    EXPECT_EQ(toasts(ToastKind::error).size(), 1);
}

TEST_F(AccountPageTest, SigningOutWithoutTheServiceStillEndsTheSession)
{
    // Without a stored session at the start, the last check of this test would prove nothing.
    ASSERT_TRUE(storedSession());
    // With the server gone no answer can come to the sign-out, so the session has to end on the
    // device alone.
    server.reset();
    QTest::mouseClick(page->signOutButton(), Qt::LeftButton);
    // Signing out finishes some time after the click, so the state is polled before storage is
    // checked.
    EXPECT_TRUE(eventually([this] { return isGuest(); }));
    EXPECT_FALSE(storedSession());
}

} // namespace
