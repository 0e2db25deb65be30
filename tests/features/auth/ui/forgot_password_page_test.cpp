/*
 * Takes the password reset page through its two steps against the fake service, checking both the
 * widgets and the requests sent. One button serves both steps: the first press posts the address,
 * and once codeSent() is true the next posts the address, the code and the new password. Success
 * ends in loginRequested, which the tests count with a spy. The first step must have succeeded
 * before a test fills in the code.
 */
#include "auth_screens_fixture.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "features/auth/ui/forgot_password_page.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Taken from the repository's constants, so a changed path is followed here without an edit.
const QString kForgot = QString::fromLatin1(AuthRepository::kForgotPasswordPath);
const QString kReset = QString::fromLatin1(AuthRepository::kResetPasswordPath);

class ResetScreen : public AuthScreensTest
{
protected:
    ForgotPasswordPage *open()
    {
        return place(new ForgotPasswordPage(AuthRepository(*client)));
    }

    // Waits until the button is no longer busy, which is at once when the page refuses the input
    // and sends nothing. A timeout fails the test but returns only from this helper, so the
    // caller's next lines still run.
    void press(ForgotPasswordPage *page)
    {
        QTest::mouseClick(page->actionButton(), Qt::LeftButton);
        ASSERT_TRUE(eventually([&] { return !page->actionButton()->isBusy(); }));
    }

    // Reads the code from the newest row of the service's own table, in place of the message a
    // user would get. Empty when no reset was asked for.
    QString issuedCode()
    {
        const json::array &resets = server->state().table("password_resets");
        return resets.empty() ? QString() : Json::text(resets.back().as_object(), "code");
    }
};

TEST_F(ResetScreen, TwoStepsThenBackToSignInWhereTheNewPasswordWorks)
{
    auto *page = open();
    QSignalSpy login(page, &ForgotPasswordPage::loginRequested);
    EXPECT_FALSE(page->codeField()->isVisible());
    // The spaces test the trimming: the request carries the bare address, while the field goes on
    // showing what was typed.
    page->emailField()->setText(QStringLiteral(" ") + SeedUsers::ownerEmail + QStringLiteral(" "));

    press(page);
    EXPECT_EQ(Json::text(lastBody(kForgot), "email"), SeedUsers::ownerEmail);
    ASSERT_TRUE(page->codeSent());
    EXPECT_FALSE(page->emailField()->lineEdit()->isEnabled());
    EXPECT_EQ(page->emailField()->text(), QStringLiteral(" ") + SeedUsers::ownerEmail + QStringLiteral(" "));
    EXPECT_TRUE(page->codeField()->isVisible());
    EXPECT_TRUE(page->codeField()->text().isEmpty());
    EXPECT_TRUE(page->newPasswordField()->text().isEmpty());
    // The screen is in Arabic (nothing chosen yet), so the service answers in Arabic.
    EXPECT_EQ(toasts(ToastKind::success),
              QStringList{QString::fromUtf8("إذا كان لهذا العنوان حساب، فإن رمز إعادة التعيين في طريقه إليه.")});
    EXPECT_EQ(login.count(), 0);

    // The leading space belongs to the password and must arrive unchanged, whereas the one put
    // before the code below is trimmed away.
    const QString password = QStringLiteral(" fresh pass 99");
    const QString code = issuedCode();
    ASSERT_FALSE(code.isEmpty());
    page->codeField()->setText(QStringLiteral(" ") + code);
    page->newPasswordField()->setText(password);
    press(page);

    const json::object body = lastBody(kReset);
    EXPECT_EQ(Json::text(body, "email"), SeedUsers::ownerEmail);
    EXPECT_EQ(Json::text(body, "code"), code);
    EXPECT_EQ(Json::text(body, "password"), password);
    EXPECT_EQ(login.count(), 1);
    EXPECT_TRUE(toasts(ToastKind::success).contains(QString::fromUtf8("تمت إعادة تعيين كلمة المرور.")));

    // Signing in with the same string, space included, shows that the service really took the new
    // password.
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, password));
    EXPECT_EQ(activeUserId(), 1);
}

TEST_F(ResetScreen, AnInvalidAddressSendsNothingAndAFailedStepStaysWhereItIs)
{
    auto *page = open();
    page->emailField()->setText(QStringLiteral("nobody"));
    press(page);
    // The page itself turns the address down, so no request leaves and the first step stays open.
    EXPECT_EQ(sentTo(kForgot), 0);
    EXPECT_FALSE(page->codeSent());

    page->emailField()->setText(SeedUsers::ownerEmail);
    press(page);
    ASSERT_TRUE(page->codeSent());
    page->codeField()->setText(QStringLiteral("000000"));
    page->newPasswordField()->setText(QStringLiteral("whatever123"));
    QSignalSpy login(page, &ForgotPasswordPage::loginRequested);
    press(page);
    // Here the request does go out and the service refuses it. The page stays on the second step
    // with the code still in its field, so the user can correct it.
    EXPECT_EQ(sentTo(kReset), 1);
    EXPECT_EQ(toasts(ToastKind::error).size(), 1);
    EXPECT_TRUE(page->codeSent());
    EXPECT_EQ(page->codeField()->text(), QStringLiteral("000000"));
    EXPECT_EQ(login.count(), 0);
}

TEST_F(ResetScreen, TheCodeFieldTakesDigitsOnlyAndMakesThemLatin)
{
    auto *page = open();
    page->emailField()->setText(SeedUsers::ownerEmail);
    press(page);
    ASSERT_TRUE(page->codeSent());
    // The letter and the dash are dropped and the two Arabic digits become 3 and 4, which leaves
    // 1234.
    TestUi::typeText(page->codeField()->lineEdit(), QStringLiteral("1a2-٣٤"));
    EXPECT_EQ(page->codeField()->text(), QStringLiteral("1234"));
}

TEST_F(ResetScreen, AReplyAfterLeavingBringsNoToastAndNoNavigation)
{
    auto *page = open();
    QSignalSpy login(page, &ForgotPasswordPage::loginRequested);
    // Holding the reply makes it possible to leave the page while its request is still under way.
    server->inject(QStringLiteral("POST"), kForgot, FakeApi::Fault::hold());
    page->emailField()->setText(SeedUsers::ownerEmail);
    QTest::mouseClick(page->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return server->heldCount() == 1; }));

    QTest::mouseClick(page->backLink(), Qt::LeftButton);
    EXPECT_EQ(login.count(), 1);
    // Hiding stands for leaving the screen. The page object stays alive, so the late reply still
    // reaches it and has to be ignored there; the count of 1 below comes from the back link alone.
    page->hide();
    server->releaseHeld();
    ASSERT_TRUE(eventually([&] { return !page->actionButton()->isBusy(); }));
    TestUi::settle();
    EXPECT_TRUE(Toaster::shown().isEmpty());
    EXPECT_FALSE(page->codeSent());
    EXPECT_EQ(login.count(), 1);
}

} // namespace
