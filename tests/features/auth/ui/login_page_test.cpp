/*
 * Drives the login page as a user would, by typing, clicking and pressing Enter, then checks the
 * request bodies that reached the fake server, the session state behind the cubit, and the toasts.
 * LoginScreen adds the typing and the click, and LoginExpiry builds on it to end a session with a
 * 401 before the page is made. AuthFrame opens windows of its own because it varies width and
 * language. In the click tests order matters: fill the fields, click, wait until the button is
 * idle, and then read what was sent.
 */
#include "auth_screens_fixture.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "features/auth/ui/app_logo.h"
#include "features/auth/ui/auth_scaffold.h"
#include "features/auth/ui/brand_panel.h"
#include "features/auth/ui/login_page.h"
#include "features/auth/ui/texts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kLogin = QString::fromLatin1(AuthRepository::kLoginPath);

class LoginScreen : public AuthScreensTest
{
protected:
    void fill(LoginPage *page, const QString &email, const QString &password)
    {
        page->emailField()->setText(email);
        page->passwordField()->setText(password);
    }

    // Returns once the button is no longer busy, so a caller can read requests and toasts straight
    // away. A failed ASSERT leaves this helper but not the test that called it, so the caller's
    // own checks still run after a timeout.
    void pressSignIn(LoginPage *page)
    {
        QTest::mouseClick(page->signInButton(), Qt::LeftButton);
        ASSERT_TRUE(eventually([&] { return !page->signInButton()->isBusy(); }));
    }
};

TEST_F(LoginScreen, SendsTheEmailTrimmedAndThePasswordAsTypedAndLeavesNavigationToTheRedirect)
{
    auto *page = place(new LoginPage(*cubit));
    QSignalSpy forgot(page, &LoginPage::forgotRequested);
    QSignalSpy reg(page, &LoginPage::registerRequested);
    // The email carries two blanks in front and a blank plus a tab behind, so the comparison below
    // fails if trimming handles just one end or just the space character.
    fill(page, QStringLiteral("  ") + SeedUsers::ownerEmail + QStringLiteral(" \t"), SeedUsers::ownerPassword);

    pressSignIn(page);

    const json::object body = lastBody(kLogin);
    EXPECT_EQ(Json::text(body, "email"), SeedUsers::ownerEmail);
    EXPECT_EQ(Json::text(body, "password"), SeedUsers::ownerPassword);
    EXPECT_EQ(activeUserId(), 1);
    // The screen asks for no location of its own.
    EXPECT_EQ(forgot.count() + reg.count(), 0);
}

TEST_F(LoginScreen, APasswordWithBlanksGoesUnchangedAndAFailureKeepsTheFields)
{
    auto *page = place(new LoginPage(*cubit));
    // The blanks make this a wrong password. If the page trimmed it, the login would succeed and
    // the guest check below would fail, so the refusal itself confirms that the text went out as
    // typed.
    const QString typed = QStringLiteral(" ") + SeedUsers::ownerPassword + QStringLiteral(" ");
    fill(page, SeedUsers::ownerEmail, typed);

    pressSignIn(page);

    EXPECT_EQ(Json::text(lastBody(kLogin), "password"), typed);
    EXPECT_TRUE(isGuest());
    EXPECT_EQ(toasts(ToastKind::error).size(), 1);
    EXPECT_EQ(page->passwordField()->text(), typed);
    EXPECT_TRUE(page->signInButton()->isEnabled());
}

TEST_F(LoginScreen, InvalidFieldsSendNothingAndShowTheirErrors)
{
    auto *page = place(new LoginPage(*cubit));
    // Both fields are wrong at once: an address without an @ and an empty password. Both errors
    // are expected together, so validation must not stop at the first bad field.
    fill(page, QStringLiteral("not an address"), QString());

    pressSignIn(page);

    EXPECT_EQ(sentTo(kLogin), 0);
    EXPECT_TRUE(page->emailField()->errorText().has_value());
    EXPECT_TRUE(page->passwordField()->errorText().has_value());
}

TEST_F(LoginScreen, EnterInThePasswordFieldSignsIn)
{
    auto *page = place(new LoginPage(*cubit));
    fill(page, SeedUsers::ownerEmail, SeedUsers::ownerPassword);
    page->passwordField()->lineEdit()->setFocus();
    QTest::keyClick(page->passwordField()->lineEdit(), Qt::Key_Return);
    // Waits for the signed-in user and not for the button, because this path leaves the button
    // idle from the start and a wait on isBusy() would end at once.
    ASSERT_TRUE(eventually([&] { return activeUserId() == 1; }));
    EXPECT_FALSE(page->signInButton()->isBusy()) << "the Enter path runs without the button's spinner";
}

// A wrong password sent with Enter is the screen's own failure: told in a toast and logged as
// a sign-in error, never as a failure that nothing caught.
TEST_F(LoginScreen, AWrongPasswordSentWithEnterIsToldAndNotLoggedAsUncaught)
{
    auto *page = place(new LoginPage(*cubit));
    fill(page, SeedUsers::ownerEmail, QStringLiteral("not the password"));
    page->passwordField()->lineEdit()->setFocus();
    // Capturing has to begin before the key press, or output written while the request is handled
    // would be lost.
    testing::internal::CaptureStdout();
    QTest::keyClick(page->passwordField()->lineEdit(), Qt::Key_Return);
    // The result is kept in a variable and not asserted here: an ASSERT that failed at this point
    // would leave the test with stdout still captured. The capture is ended first, so failure
    // messages from the checks below reach the real console.
    const bool told = eventually([&] { return !toasts(ToastKind::error).isEmpty(); });
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(told);
    EXPECT_EQ(sentTo(kLogin), 1);
    EXPECT_TRUE(isGuest());
    EXPECT_EQ(console.find("Uncaught"), std::string::npos) << console;
    EXPECT_NE(console.find("Tavlino error: ApiException(422)"), std::string::npos) << console;
    EXPECT_EQ(console.find("not the password"), std::string::npos) << "the password never reaches the log";
}

TEST_F(LoginScreen, TheEyeButtonShowsAndHidesThePassword)
{
    auto *page = place(new LoginPage(*cubit));
    QLineEdit *edit = page->passwordField()->lineEdit();
    ASSERT_TRUE(page->passwordHidden());
    ASSERT_EQ(edit->echoMode(), QLineEdit::Password);
    ASSERT_FALSE(edit->actions().isEmpty());
    // The eye is taken to be the last action on the line edit. An action added after it would make
    // this trigger the wrong one.
    edit->actions().last()->trigger();
    EXPECT_FALSE(page->passwordHidden());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    edit->actions().last()->trigger();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
}

TEST_F(LoginScreen, TheLinksAskForTheirScreens)
{
    auto *page = place(new LoginPage(*cubit));
    QSignalSpy forgot(page, &LoginPage::forgotRequested);
    QSignalSpy reg(page, &LoginPage::registerRequested);
    QTest::mouseClick(page->forgotLink(), Qt::LeftButton);
    QTest::mouseClick(page->registerLink(), Qt::LeftButton);
    EXPECT_EQ(forgot.count(), 1);
    EXPECT_EQ(reg.count(), 1);
}

// The expiry toast: only for a guest whose previous session ended with an unauthorised
// reply, once per screen, and again on a screen made afresh while the state holds.
class LoginExpiry : public LoginScreen
{
protected:
    // Signs in first, because a session has to exist before it can expire. The injected 401 then
    // answers the refresh's GET /bootstrap, and the wait ends when the cubit reports a guest with
    // the reason "expired". Call it before making the page whose toast is to be checked.
    void expire()
    {
        TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        server->inject(QStringLiteral("GET"), QStringLiteral("/bootstrap"),
                       FakeApi::Fault::answer(FakeApi::Response::error(401, QStringLiteral("Unauthenticated."))));
        TestSupport::await(cubit->refresh());
        ASSERT_TRUE(eventually([&] { return isGuest(QStringLiteral("expired")); }));
    }

    QString expiredText() const { return AuthTexts(l10nOf(window.get())).loginSessionExpired(); }
};

TEST_F(LoginExpiry, AnExpiredSessionShowsTheErrorToastOncePerScreen)
{
    expire();
    auto *first = place(new LoginPage(*cubit));
    EXPECT_EQ(toasts(ToastKind::error), QStringList{expiredText()});
    // Hiding and showing the same page must not repeat the toast. Settling gives a late one time
    // to appear before the count is taken.
    first->hide();
    first->show();
    TestUi::settle();
    EXPECT_EQ(toasts(ToastKind::error).size(), 1) << "shown again by the same screen";

    delete first;
    place(new LoginPage(*cubit));
    // The first page's toast is still in the list, so the new page brings the count from 1 to 2.
    EXPECT_EQ(toasts(ToastKind::error).size(), 2) << "a screen made afresh checks again";
}

TEST_F(LoginExpiry, ASignedOutGuestSeesNoToast)
{
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    // Logging out also leaves a guest, but not through a refused request. The check at the end
    // covers toasts of every kind, not just errors.
    TestSupport::await(cubit->logout());
    ASSERT_TRUE(isGuest());
    place(new LoginPage(*cubit));
    EXPECT_TRUE(Toaster::shown().isEmpty());
}

// The sign-in frame at different widths and languages, in windows of its own.
class AuthFrame : public AuthScreensTest
{
};

TEST_F(AuthFrame, ThePhoneLayoutAddsTheLogoOverTheTitle)
{
    for (const int width : {1280, 640}) {
        SCOPED_TRACE(width);
        auto window = TestUi::window(TestUi::english(), {width, 700});
        auto *layout = new QVBoxLayout(window.get());
        auto *page = new LoginPage(*cubit);
        layout->addWidget(page);
        page->show();
        TestUi::settle();
        AuthScaffold *frame = page->scaffold();
        // The expected visibility is worked out from kPhoneWidth, so the test follows that limit
        // if it is changed, as long as 1280 and 640 stay on opposite sides of it.
        EXPECT_EQ(frame->phoneLogo()->isVisible(), width < kPhoneWidth);
        // Both halves whatever the width, and the same width each.
        EXPECT_TRUE(frame->brandPanel()->isVisible());
        // One pixel of slack allows for rounding when an odd width is halved: 641 / 2 gives 320,
        // while the panel may get 321.
        EXPECT_NEAR(frame->brandPanel()->width(), frame->width() / 2, 1);
        EXPECT_LE(frame->formColumn()->width(), AuthScaffold::kColumnWidth);
        EXPECT_TRUE(frame->phoneLogo()->isLoaded());
    }
}

TEST_F(AuthFrame, TheBrandPanelFollowsTheLanguage)
{
    auto window = TestUi::window(TestUi::english(), {1280, 800});
    auto *layout = new QVBoxLayout(window.get());
    auto *page = new LoginPage(*cubit);
    layout->addWidget(page);
    page->show();
    // These label pointers are used again after the language changes, so the panel has to
    // retranslate its labels in place. Rebuilding them would leave the pointers dangling.
    const QList<QLabel *> points = page->scaffold()->brandPanel()->pointLabels();
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0]->text(), QStringLiteral("Works offline and syncs by itself"));
    EXPECT_EQ(page->scaffold()->title(), QStringLiteral("Welcome back 👋"));

    applyLanguage(window.get(), TestUi::standardArabic());
    EXPECT_EQ(points[0]->text(), QStringLiteral("يعمل دون إنترنت ويزامن تلقائياً"));
    EXPECT_EQ(page->scaffold()->title(), QStringLiteral("أهلاً بعودتك 👋"));
    EXPECT_EQ(page->emailField()->label(), QStringLiteral("البريد الإلكتروني"));
    EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
}

} // namespace
