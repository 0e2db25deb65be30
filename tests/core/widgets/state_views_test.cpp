/*
 * Builds small display widgets directly, many of them inside a test window of a chosen language,
 * and reads back their colours, texts, sizes and layout direction. The error views come from a
 * fixture that owns the window and counts how often the retry callback runs. The pulsing
 * placeholder runs on a clock moved by hand, so its opacity can be checked at chosen moments.
 * Widgets given a parent belong to the window and go with it.
 */
#include "core/errors/api_exception.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/kbd.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/status_chip.h"
#include "support/motion_clock.h"
#include "core/widgets/context.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(StatusChip, TheFiveTonesHaveFixedTriplesAndAnyOtherColourIsSoftened)
{
    struct Case
    {
        QColor tone;
        // Read as 0xAARRGGBB: the 0x99 in front of each border is an alpha of 153 out of 255, or
        // 0.6, while backgrounds and texts are opaque.
        QRgb background, text, border;
    };
    const Case cases[] = {
        {AppColors::Tone::green, 0xFFECFDF5, 0xFF047857, 0x99A7F3D0},
        {AppColors::Tone::amber, 0xFFFFFBEB, 0xFFB45309, 0x99FDE68A},
        {AppColors::Tone::red, 0xFFFFF1F2, 0xFFBE123C, 0x99FECDD3},
        {AppColors::Tone::blue, 0xFFEFF6FF, 0xFF1D4ED8, 0x99BFDBFE},
        {AppColors::Tone::slate, 0xFFF8FAFC, 0xFF334155, 0x99E2E8F0},
    };
    for (const Case &c : cases) {
        const StatusChip::Colors colors = StatusChip::colorsFor(c.tone);
        EXPECT_EQ(colors.background.rgba(), c.background) << c.tone.name().toStdString();
        EXPECT_EQ(colors.text.rgba(), c.text) << c.tone.name().toStdString();
        EXPECT_EQ(colors.border.rgba(), c.border) << c.tone.name().toStdString();
    }
    // A colour outside the table stays as it is for the text and is thinned to 8% for the
    // background and 25% for the border.
    const StatusChip::Colors teal = StatusChip::colorsFor(AppColors::brand);
    EXPECT_EQ(teal.background, AppColors::withOpacity(AppColors::brand, 0.08));
    EXPECT_EQ(teal.text, AppColors::brand);
    EXPECT_EQ(teal.border, AppColors::withOpacity(AppColors::brand, 0.25));
}

TEST(StatusChip, IsOnlyAsWideAsItsLabel)
{
    StatusChip shortChip(QStringLiteral("Paid"), AppColors::Tone::green);
    StatusChip longChip(QStringLiteral("Partially returned"), AppColors::Tone::amber);
    EXPECT_LT(shortChip.sizeHint().width(), longChip.sizeHint().width());
    // Maximum makes the size hint the upper limit, so a layout with room to spare cannot stretch
    // the chip.
    EXPECT_EQ(shortChip.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
}

TEST(Kbd, ReadsLeftToRightInEveryLanguage)
{
    // A right-to-left window is what gives this check its force: a child takes its parent's
    // direction unless it sets its own.
    auto window = TestUi::window(TestUi::egyptian());
    auto *cap = new Kbd(QStringLiteral("Ctrl K"), false, window.get());
    EXPECT_EQ(cap->layoutDirection(), Qt::LeftToRight);
    EXPECT_GT(cap->sizeHint().width(), 2 * 5);
}

class ErrorStateTest : public ::testing::Test
{
protected:
    void SetUp() override { window = TestUi::window(); }
    void TearDown() override
    {
        // The views hold a callback into this fixture, so they are destroyed with the window while
        // the fixture still stands.
        window.reset();
        TestUi::settle();
    }

    // The window owns the view, though a test may delete it sooner. Each run of the callback adds
    // one to retries.
    ErrorState *make(std::exception_ptr error)
    {
        auto *view = new ErrorState(std::move(error), [this] { ++retries; }, window.get());
        view->resize(600, 400);
        view->show();
        return view;
    }

    std::unique_ptr<QWidget> window;
    int retries = 0;
};

TEST_F(ErrorStateTest, TellsOfflineFromOtherFailures)
{
    struct Case
    {
        const char *name;
        std::exception_ptr error;
        char16_t icon;
        const char *title;
        const char *message;
    };
    // The number given to ApiException decides between the first two: 0 brings the offline icon
    // and texts, 500 the general title with the exception's own message under it. A plain
    // runtime_error gets the general title and an empty message, so "disk full" is not shown.
    const Case cases[] = {
        {"no connection", std::make_exception_ptr(ApiException(QStringLiteral("offline"), 0)), AppIcons::wifiOff,
         "This page needs an internet connection",
         "Working offline. Everything will upload when the internet is back."},
        {"server failure", std::make_exception_ptr(ApiException(QStringLiteral("Server error"), 500)),
         AppIcons::errorOutline, "Something went wrong, try again", "Server error"},
        {"any other failure", std::make_exception_ptr(std::runtime_error("disk full")), AppIcons::errorOutline,
         "Something went wrong, try again", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ErrorState *view = make(c.error);
        EXPECT_EQ(view->icon(), c.icon);
        EXPECT_EQ(view->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(view->message(), QString::fromUtf8(c.message));
        auto *retry = qobject_cast<QPushButton *>(view->action());
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->text(), QStringLiteral("Try again"));
        QTest::mouseClick(retry, Qt::LeftButton);
        // Deleted so that the next case starts without it. The click was delivered before
        // mouseClick() returned, so the callback has already run.
        delete view;
    }
    EXPECT_EQ(retries, 3);
}

TEST_F(ErrorStateTest, SpeaksTheLanguageOfItsScreen)
{
    applyLanguage(window.get(), TestUi::standardArabic());
    ErrorState *view = make(std::make_exception_ptr(ApiException(QStringLiteral("offline"), 0)));
    EXPECT_EQ(view->title(), QStringLiteral("هذه الصفحة تحتاج إلى إنترنت"));
    EXPECT_EQ(qobject_cast<QPushButton *>(view->action())->text(), QStringLiteral("حاول مجدداً"));

    // Built before it joined the screen, it follows the screen's language once it does.
    auto *orphan = new ErrorState(std::make_exception_ptr(std::runtime_error("x")), [] {});
    // The title is read straight after this, with no turn of the event loop between, so the
    // window's language must hold by then.
    orphan->setParent(window.get());
    EXPECT_EQ(orphan->title(), QStringLiteral("حدثت مشكلة، حاول مرة أخرى"));
}

TEST(EmptyState, DefaultTitleAndOptionalParts)
{
    auto window = TestUi::window(TestUi::egyptian());
    // Only the icon is given: the title falls back to one in the window's language, while the
    // message stays empty and the action null.
    auto *plain = new EmptyState({AppIcons::inventory}, window.get());
    EXPECT_EQ(plain->title(), QStringLiteral("مفيش بيانات لسه"));
    EXPECT_TRUE(plain->message().isEmpty());
    EXPECT_EQ(plain->action(), nullptr);

    auto *button = new QPushButton(QStringLiteral("Add product"));
    auto *full = new EmptyState({AppIcons::inventory, QStringLiteral("No products"), QStringLiteral("Add one"), button},
                                window.get());
    EXPECT_EQ(full->title(), QStringLiteral("No products"));
    EXPECT_EQ(full->message(), QStringLiteral("Add one"));
    EXPECT_EQ(full->action(), button);
}

TEST(SkeletonRows, BarsAndPulse)
{
    // Stepping the time by hand is what allows a tolerance of 1e-9 on the opacities below.
    MotionClock clock;
    auto window = TestUi::window();
    auto *skeleton = new SkeletonRows(8, window.get());
    EXPECT_EQ(skeleton->sizeHint().height(), 8 * 44 + 16);
    // Rows counted from 0: the second bar is longer on odd rows.
    EXPECT_DOUBLE_EQ(SkeletonRows::barShare(0, 1), 0.5);
    EXPECT_DOUBLE_EQ(SkeletonRows::barShare(1, 1), 0.8);
    EXPECT_DOUBLE_EQ(SkeletonRows::barShare(3, 0), 0.7);
    EXPECT_DOUBLE_EQ(SkeletonRows::barShare(3, 2), 0.4);
    EXPECT_DOUBLE_EQ(SkeletonRows::barShare(3, 3), 0.3);

    EXPECT_FALSE(skeleton->isPulsing());
    skeleton->show();
    EXPECT_TRUE(skeleton->isPulsing());
    EXPECT_DOUBLE_EQ(skeleton->opacity(), 0.45);
    // One full pulse is 1800 ms: up from 0.45 to 1.0 in the first 900, back down in the next.
    clock.advance(900);
    EXPECT_NEAR(skeleton->opacity(), 1.0, 1e-9);
    clock.advance(900);
    EXPECT_NEAR(skeleton->opacity(), 0.45, 1e-9);
    // Hiding must stop the pulse, so that a placeholder no longer on screen does not go on
    // animating.
    skeleton->hide();
    EXPECT_FALSE(skeleton->isPulsing());

    LoadingView loading;
    EXPECT_EQ(loading.rows(), 6);
}

TEST(EmptyState, WrappedTextAndItsButtonAreNeverCutOff)
{
    // A message that wraps at the state's 360 px column: the button under it must keep its
    // whole height, however wide the card around it.
    for (int width : {300, 420, 900}) {
        SCOPED_TRACE(width);
        // One window is narrower than the 360 px column, one slightly wider and one much wider.
        auto window = TestUi::window(TestUi::english(), QSize(width, 500));
        auto *box = new QVBoxLayout(window.get());
        auto *button = new QPushButton(QStringLiteral("Try again"));
        auto *state = new EmptyState({.icon = AppIcons::inbox,
                                      .title = QStringLiteral("Something went wrong, try again right now please"),
                                      .message = QStringLiteral("Working offline. Everything will upload when the "
                                                                "internet is back, so keep selling as usual."),
                                      .action = button});
        box->addWidget(state);
        QApplication::processEvents();
        // Relies on the message being the last label in the state's child order; a label added
        // after it would be measured instead.
        auto *message = state->findChildren<QLabel *>().last();
        // heightForWidth() is what the wrapped text needs at the width it really got; any less
        // would cut lines off.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        EXPECT_GE(button->height(), button->sizeHint().height());
        // Both values are in the button's parent's terms, so a button at full height but hanging
        // out of its parent fails here.
        EXPECT_LE(button->geometry().bottom(), button->parentWidget()->height());
    }
}

} // namespace
