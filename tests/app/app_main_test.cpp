#include "app/app_main.h"
#include "app/shell/texts.h"
#include "core/errors/api_exception.h"
#include "core/errors/texts.h"
#include "core/errors/uncaught.h"
#include "core/l10n/app_localizations.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CatchEverything : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Uncaught::setHandler({});
        clock.advance(Toaster::longLifeMs * 2);
        TestUi::settle();
    }

    static QCoro::Task<> failsOffline()
    {
        throw ApiException(QStringLiteral("no connection"), 0);
        co_return;
    }

    MotionClock clock;
};

TEST_F(CatchEverything, AnUncaughtOfflineFailureShowsTheOfflineText)
{
    const std::unique_ptr<QWidget> window = TestUi::window(TestUi::english());
    AppMain::catchEverything([&window] { return window.get(); });

    testing::internal::CaptureStdout();
    Uncaught::detach(failsOffline());
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_NE(console.find("Uncaught: ApiException(0): no connection"), std::string::npos) << console;
    const QList<ToastCard *> toasts = Toaster::shown();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first()->message(), ErrorsTexts(AppLocalizations::forLocale(TestUi::english())).errorOffline());
    EXPECT_EQ(toasts.first()->kind(), ToastKind::error);
}

TEST_F(CatchEverything, BeforeThereIsAWindowOnlyTheConsoleLineRemains)
{
    AppMain::catchEverything([] { return nullptr; });
    testing::internal::CaptureStdout();
    Uncaught::detach(failsOffline());
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Uncaught: "), std::string::npos);
    EXPECT_TRUE(Toaster::shown().isEmpty());
}

// Started from an icon, a refused server address must be seen: the program shows why in a
// window (and still writes the line) before it gives up.
TEST(StartUp, ARefusedServerAddressIsToldInAWindow)
{
    const QByteArray saved = qgetenv("TAVLINO_API_URL");
    const bool hadValue = qEnvironmentVariableIsSet("TAVLINO_API_URL");
    qputenv("TAVLINO_API_URL", "http://10.0.0.5");
    QString headline;
    QString detail;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                headline = box->text();
                detail = box->informativeText();
                answer.stop();
                box->done(QMessageBox::Close);
            }
    });
    answer.start(10);

    testing::internal::CaptureStdout();
    const std::unique_ptr<AppMain::Instance> instance = AppMain::Instance::start(QSize(1024, 768));
    const std::string console = testing::internal::GetCapturedStdout();
    if (hadValue)
        qputenv("TAVLINO_API_URL", saved);
    else
        qunsetenv("TAVLINO_API_URL");

    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(headline, ShellTexts(AppLocalizations::forLocale(QLocale::system())).shellStartAddressRefused());
    EXPECT_TRUE(detail.contains(QStringLiteral("http://10.0.0.5"))) << detail.toStdString();
    EXPECT_NE(console.find("10.0.0.5"), std::string::npos) << console;
}

} // namespace
