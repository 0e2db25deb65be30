#include "app/app_main.h"
#include "core/errors/api_exception.h"
#include "core/errors/texts.h"
#include "core/errors/uncaught.h"
#include "core/l10n/app_localizations.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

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

} // namespace
