// Pictures of the guest screens in English and Egyptian Arabic, saved under
// build/screenshots for a reviewer to compare with the look they should have; each is
// inspected as the screen inspection checks a screen.
#include "auth_screens_fixture.h"

#include "features/auth/ui/forgot_password_page.h"
#include "features/auth/ui/language_page.h"
#include "features/auth/ui/login_page.h"
#include "features/auth/ui/register_page.h"
#include "features/auth/ui/splash_page.h"
#include "support/motion_clock.h"
#include "support/screen_inspection.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace {

class GuestScreenshots : public AuthScreensTest
{
protected:
    ScreenInspection::KnownFindings known;
};

TEST_F(GuestScreenshots, EveryGuestScreenInEnglishAndArabic)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    // Functions that build a page, not pages, because each screen is made afresh for each
    // language, after that language has been set.
    const std::pair<const char *, std::function<QWidget *()>> screens[] = {
        {"splash", [] { return new SplashPage; }},
        {"language", [this] { return new LanguagePage(*locale); }},
        {"login", [this] { return new LoginPage(*cubit); }},
        {"register", [this] { return new RegisterPage(*cubit); }},
        {"reset", [this] { return new ForgotPasswordPage(AuthRepository(*client)); }},
    };
    for (const char *code : {"en", "ar"}) {
        TestSupport::await(locale->set(QString::fromLatin1(code)));
        for (const auto &[name, make] : screens) {
            SCOPED_TRACE(std::string(name) + " " + code);
            // The clock has to exist before the page is built, and it is moved on before the
            // picture is taken, so that the page is not caught at its very start.
            MotionClock clock;
            QWidget *page = place(make());
            clock.advance(1000);
            TestUi::settle();
            // The login page in English gives guest_login_en.png, and the same name without its
            // ending labels the inspection's findings.
            const QString file = QStringLiteral("%1/guest_%2_%3.png").arg(dir, QString::fromLatin1(name),
                                                                          QString::fromLatin1(code));
            EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
            known.expectClean(window.get(), QFileInfo(file).completeBaseName(), page);
            // Deleting the page also takes it out of the window's layout. Otherwise the next
            // screen would be placed below this one and both would be in the picture.
            delete page;
            TestUi::settle();
        }
    }
}

} // namespace
