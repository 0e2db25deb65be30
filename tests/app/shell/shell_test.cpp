/*
 * Tests the desktop shell that surrounds the app's pages, from single look-up functions to the
 * whole application drawn in a window. The first tests feed tables of inputs to static helpers or
 * drive lone widgets; the fixture tests build a TavlinoApp with the real shell, sign in against a
 * fake service, act by routes, clicks or keys, and read back the location, the widgets or the
 * drawn pixels. Animations move through MotionClock::advance, whereas answers and layout need
 * await, reaches or settle. Tests that start the application in a loop delete app first and then
 * reset window, because start overwrites both.
 */
#include "app/router/app_router.h"
#include "app/router/section_stack.h"
#include "app/shell/app_shell.h"
#include "app/shell/app_shortcuts.h"
#include "app/shell/nav_pill.h"
#include "app/shell/side_nav.h"
#include "app/shell/sync_banner.h"
#include "app/shell/sync_dot.h"
#include "app/shell/title_bar.h"
#include "app/shell/user_menu.h"
#include "app/tavlino_app.h"
#include "core/auth/session_cubit.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_cubit.h"
#include "core/scanner/physical_key.h"
#include "core/scanner/physical_key.h"
#include "core/services/app_services.h"
#include "core/theme/app_colors.h"
#include "core/widgets/hardware_keyboard.h"
#include "core/widgets/kbd.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/toaster.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "features/auth/ui/login_page.h"
#include "features/auth/ui/switch_user_dialog.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/fake_connectivity.h"
#include "support/memory_secure_storage.h"
#include "support/motion_clock.h"
#include "support/qt_messages.h"
#include "support/screen_inspection.h"
#include "support/session_fixture.h"
#include "support/sessions.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QPainter>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using TestSupport::await;

// The dot and the banner are computed from one SyncStatus, so a single table pins both and shows
// where they differ: when offline while syncing, the dot keeps its spinner but turns amber, and
// the banner speaks of being offline, not of syncing.
TEST(SyncIndicators, FourStatusCombinations)
{
    const AppLocalizations &l10nRef = AppLocalizations::forLocale(TestUi::english());
    const AppLocalizations *l10n = &l10nRef;
    struct Case
    {
        const char *name;
        SyncStatus status;
        QColor dot;
        QString dotText;
        bool spinner;
        SyncBannerLook::Kind banner;
        QString bannerText;
    };
    // Shared by two rows, because the offline banner is this sentence alone when nothing waits and
    // gets a bullet and the count appended when something does, as in the row with 3 waiting.
    const QString offline = QStringLiteral("Working offline. Everything will upload when the internet is back.");
    // SyncStatus is filled by position: online, syncing, operations waiting, operations rejected.
    // A swapped pair of flags or counts would still compile. The last row has 0 waiting and 1
    // rejected, and a banner is expected all the same.
    const Case cases[] = {
        {"online idle", {true, false, 0, 0, {}}, AppColors::Tone::green, "Online", false, SyncBannerLook::Kind::none, ""},
        {"offline with three waiting", {false, false, 3, 0, {}}, AppColors::Tone::amber, "Offline", false,
         SyncBannerLook::Kind::offline, offline + QStringLiteral(" • 3 operations waiting for internet")},
        {"syncing two", {true, true, 2, 0, {}}, AppColors::Tone::blue, "2 operations waiting for internet", true,
         SyncBannerLook::Kind::upload, "Syncing..."},
        {"offline while syncing", {false, true, 0, 0, {}}, AppColors::Tone::amber, "Offline", true,
         SyncBannerLook::Kind::offline, offline},
        {"online with rejected only", {true, false, 0, 1, {}}, AppColors::Tone::green, "Online", false,
         SyncBannerLook::Kind::upload, "0 operations waiting for internet"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SyncDotLook dot = SyncDot::lookFor(c.status, *l10n);
        EXPECT_EQ(dot.color, c.dot);
        EXPECT_EQ(dot.text, c.dotText);
        EXPECT_EQ(dot.spinner, c.spinner);
        const SyncBannerLook banner = SyncBanner::lookFor(c.status, *l10n);
        EXPECT_EQ(banner.kind, c.banner);
        EXPECT_EQ(banner.text, c.bannerText);
        // Only the upload kind leads to the sync centre; the offline kind must not, even with
        // operations waiting.
        EXPECT_EQ(banner.opensSyncCenter, c.banner == SyncBannerLook::Kind::upload);
    }
}

// The hook takes the code, the current path and a callback that opens a location. A sale code
// leads to the finder with the code as its query, except at /pos, and a plain number code opens
// nothing.
TEST(ScanHook, OnlyReceiptCodesOutsideTheTill)
{
    struct Case
    {
        const char *code;
        const char *path;
        const char *opened;
    };
    // The code must be percent-encoded in full or the query would break: in "S 1/2" the space
    // becomes %20 and the slash %2F, and the colons become %3A. The third row repeats the first
    // row's code, so the path alone makes the difference.
    const Case cases[] = {
        {"TAVLINO:sale:S-12", "/home", "/invoices/find?code=TAVLINO%3Asale%3AS-12"},
        {"TAVLINO:sale:S 1/2", "/products/12", "/invoices/find?code=TAVLINO%3Asale%3AS%201%2F2"},
        {"TAVLINO:sale:S-12", "/pos", ""},
        {"6221234567890", "/home", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // Declared inside the loop so that it starts empty for each row; a location left from an
        // earlier row would otherwise hide that the callback was not called.
        QString opened;
        shellScanHook(QString::fromLatin1(c.code), QString::fromLatin1(c.path), [&](const QString &l) { opened = l; });
        EXPECT_EQ(opened, QString::fromLatin1(c.opened));
    }
}

// The initial is what a reader sees as one character, which can span several code units. An empty
// name falls back to a question mark.
TEST(UserMenuChip, AvatarTakesTheWholeFirstCharacter)
{
    EXPECT_EQ(UserMenu::initialOf(QString()), QStringLiteral("?"));
    EXPECT_EQ(UserMenu::initialOf(QStringLiteral("Mona")), QStringLiteral("M"));
    // An "e" followed by a combining acute accent: two code points that must stay together, or the
    // avatar would lose the accent.
    EXPECT_EQ(UserMenu::initialOf(QString::fromUtf8("e\u0301mile")), QString::fromUtf8("e\u0301"));
    // A woman, a zero-width joiner and a frying pan form one emoji out of five UTF-16 units.
    // Taking the first QChar would leave half a surrogate pair.
    EXPECT_EQ(UserMenu::initialOf(QString::fromUtf8("👩‍🍳 Chef")), QString::fromUtf8("👩‍🍳"));
}

// The tooltip tells what the pill itself does not show: the label when the pill is icon-only, and
// the shortcut when there is one. Both are joined by three spaces, and with neither to tell the
// tooltip is empty.
TEST(NavPillTooltip, LabelOnlyWhenIconOnly)
{
    EXPECT_EQ(NavPill::tooltipFor("Home", true, QStringLiteral("Ctrl 1")), QStringLiteral("Home   Ctrl 1"));
    EXPECT_EQ(NavPill::tooltipFor("Staff", true, std::nullopt), QStringLiteral("Staff"));
    EXPECT_EQ(NavPill::tooltipFor("Home", false, QStringLiteral("Ctrl 1")), QStringLiteral("Ctrl 1"));
    EXPECT_EQ(NavPill::tooltipFor("Staff", false, std::nullopt), QString());
}

TEST(NavPillMotion, BarSlideLooksAndPressGlideToTheirState)
{
    MotionClock clock;
    auto window = TestUi::window();
    // Apart from the label, the two pills differ in the first flag alone, which marks the pill as
    // selected. The bar has three resting heights: 0 at rest, 8 under the pointer and 18 when
    // selected.
    auto *pill = new NavPill(0xE88A, QStringLiteral("Home"), false, false, true, std::nullopt, {}, window.get());
    auto *chosen = new NavPill(0xE88A, QStringLiteral("POS"), true, false, true, std::nullopt, {}, window.get());
    pill->show();
    chosen->show();
    // The selected pill's bar stands at full height from the start.
    EXPECT_DOUBLE_EQ(chosen->barHeight(), 18);
    EXPECT_DOUBLE_EQ(pill->barHeight(), 0);

    // The event is sent straight to the pill, so the hover does not depend on where the real
    // pointer stands.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(pill, &enter);
    // Stopping half way proves that the values glide. A jump to the end state would give a hover
    // look of exactly 1 and fail the upper bound.
    clock.advance(NavPill::kStateMs / 2);
    // Ease-out: past half way at half the time, not there yet.
    EXPECT_GT(pill->hoverLook(), 0.5);
    EXPECT_LT(pill->hoverLook(), 1.0);
    EXPECT_GT(pill->barHeight(), 0);
    EXPECT_LT(pill->barHeight(), 8);
    // The bar and the icon run for kBarMs and the hover look for kStateMs, half of which has
    // passed already, so after this step all three must stand exactly at their end values.
    clock.advance(NavPill::kBarMs);
    EXPECT_DOUBLE_EQ(pill->barHeight(), 8);
    EXPECT_DOUBLE_EQ(pill->iconSlide(), 1);
    EXPECT_DOUBLE_EQ(pill->hoverLook(), 1);

    // Press and release are separate so that the pressed scale can be read while the button is
    // held; a full click would be back at 1 before it could be checked.
    QTest::mousePress(pill, Qt::LeftButton);
    clock.advance(NavPill::kStateMs);
    EXPECT_DOUBLE_EQ(pill->scale(), NavPill::kPressedScale);
    QTest::mouseRelease(pill, Qt::LeftButton);
    clock.advance(NavPill::kStateMs);
    EXPECT_DOUBLE_EQ(pill->scale(), 1);
    EXPECT_DOUBLE_EQ(pill->focusLook(), 1) << "a tap gives the pill the focus";

    // The pill still has the focus here, yet the bar must go down to 0: it follows hover and
    // selection, not focus.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pill, &leave);
    clock.advance(NavPill::kBarMs);
    EXPECT_DOUBLE_EQ(pill->barHeight(), 0);
    EXPECT_DOUBLE_EQ(pill->iconSlide(), 0);
    EXPECT_DOUBLE_EQ(pill->hoverLook(), 0);
}

// The menu's corner comes from the chip, the window, the menu size and the reading direction. It
// lines up with the chip's leading edge and is then pushed inside the window, keeping kWindowGap
// from the edge.
TEST(UserMenuChip, MenuOpensBelowTheChipAndStaysInsideTheWindow)
{
    // A window from x 100 to 1399; the menu is 220 wide, the chip 150.
    const QRect window(100, 50, 1300, 800);
    const QSize menu(220, 300);
    const int gap = UserMenu::kWindowGap;
    struct Case
    {
        const char *name;
        QRect chip;
        bool rtl;
        QPoint expected; // the menu's top-left corner
    };
    // QRect is 100 + 1300 wide, so the right edge is 1400. In the first row 1240 + 220 = 1460
    // passes it, so the menu ends at 1400 - gap. In the third the chip ends at 260, and 260 - 220
    // = 40 lies left of the window, so the menu starts at 100 + gap. The top is the chip's 60 plus
    // 48.
    const Case cases[] = {
        {"at the end edge, pulled back inside", QRect(1240, 60, 150, 40), false, {1400 - gap - 220, 108}},
        {"room to spare: from the chip's start", QRect(600, 60, 150, 40), false, {600, 108}},
        {"right to left at the end edge, pulled back inside", QRect(110, 60, 150, 40), true, {100 + gap, 108}},
        {"right to left with room: ends where the chip starts", QRect(600, 60, 150, 40), true, {750 - 220, 108}},
        {"a window narrower than the menu keeps its start", QRect(110, 60, 150, 40), false, {100 + gap, 108}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row is picked by the start of its name, so renaming it would silently put it back in
        // the wide window. Here the window ends at 300 and cannot hold 220 px, so the limit at the
        // left edge has to win over the one at the right.
        const QRect in = std::string_view(c.name).starts_with("a window narrower") ? QRect(100, 50, 200, 800) : window;
        EXPECT_EQ(UserMenu::menuPosition(c.chip, in, menu, c.rtl), c.expected);
    }
}

// Columns of `image` that hold ink: darker than `threshold` somewhere between rows `top` and
// `bottom`.
QList<bool> inkColumns(const QImage &image, int top, int bottom, int threshold = 170)
{
    // One flag for each pixel column. The rows are clamped to the image, so a range that reaches
    // outside it is cut and an empty range leaves every column blank. A lower grey value is
    // darker.
    QList<bool> out(image.width(), false);
    for (int x = 0; x < image.width(); ++x)
        for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y)
            if (qGray(image.pixel(x, y)) < threshold)
                out[x] = true;
    return out;
}

// The widest run of blank columns between the first and the last inked one.
int widestGap(const QList<bool> &ink)
{
    // Blank margins before the first and after the last ink do not count. Without any ink indexOf
    // gives -1, the loop does not run and the result is 0.
    const qsizetype first = ink.indexOf(true);
    const qsizetype last = ink.lastIndexOf(true);
    int widest = 0, run = 0;
    for (qsizetype x = first; first >= 0 && x <= last; ++x) {
        // An inked column ends the run. For the columns blank, ink, blank, blank, ink the run goes
        // 0, 1, 2, 0 and the answer is 2.
        run = ink[x] ? 0 : run + 1;
        widest = std::max(widest, run);
    }
    return widest;
}

// The whole application with the real shell, signed in as the seeded owner.
class ShellTest : public AppRootTest
{
protected:
    // Signs in through the session cubit rather than the login page, and ends settled on /home.
    // `locale` goes to the window and `code` to the LocaleCubit, so a caller must pass the same
    // language in both. A failed assertion in here leaves this helper but not the test that called
    // it.
    void start(QSize size, const QLocale &locale = TestUi::english(), const char *code = "en")
    {
        window = TestUi::window(locale, size);
        new QVBoxLayout(window.get());
        // Without margins the application is as wide as the window, so the widths named in the
        // tests are the widths the shell gets.
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app = new TavlinoApp(*services, connectivity, window.get(), AppShell::factory());
        window->layout()->addWidget(app);
        await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_TRUE(reaches("/home"));
        await(app->localeCubit().set(QString::fromLatin1(code)));
        TestUi::settle();
    }

    // Null while the router has no AppShell. Ask again after a sign-out or a branch switch instead
    // of keeping the pointer, since the shell is destroyed there.
    AppShell *shell() const { return qobject_cast<AppShell *>(app->router().shell()); }

    void resize(int width)
    {
        window->resize(width, 860);
        TestUi::settle();
    }

    // Being a member, the clock is in place before the test's body builds the application, so the
    // shell's animations depend on its advance calls from the start.
    MotionClock clock;
};

// Builds the application by hand instead of using start, because the frames of interest lie
// between the login page and the settled shell, which start would skip past.
TEST_F(ShellTest, SigningInDrawsTheShellWithoutAQtWarning)
{
    // Stored before the application is built, so that the login page comes up in this language
    // already.
    services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
    window = TestUi::window(TestUi::english(), {1300, 860});
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
    app = new TavlinoApp(*services, connectivity, window.get(), AppShell::factory());
    window->layout()->addWidget(app);
    ASSERT_TRUE(reaches("/login"));
    auto *login = app->router().currentPage()->findChild<LoginPage *>();
    ASSERT_TRUE(login);
    login->emailField()->setText(SeedUsers::ownerEmail);
    login->passwordField()->setText(SeedUsers::ownerPassword);

    // From the press on "Sign in" until the shell has faded in and settled, every frame drawn.
    QtWarnings warnings;
    QTest::mouseClick(login->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(reaches("/home"));
    // Twenty steps of 20 ms cover 400 ms of animation. repaint draws at once, whereas update could
    // merge several steps into one frame and hide a warning from a frame in between.
    for (int i = 0; i < 20; ++i) {
        clock.advance(20);
        window->repaint();
    }
    TestUi::settle();
    EXPECT_TRUE(warnings.all().isEmpty()) << warnings.all().join(QLatin1Char('\n')).toStdString();
}

// The two borders are checked one pixel on either side: 1280 swaps the title bar's pills for the
// side navigation, and 1450 adds the product name.
TEST_F(ShellTest, LayoutSwitchesAtTheWidthThresholds)
{
    start({1279, 860});
    ASSERT_TRUE(shell());
    struct Case
    {
        int width;
        bool sideNav;
        bool pills;
        bool iconOnly;
        bool productName;
    };
    // The last row goes from the widest layout back to the narrowest, which checks that the side
    // navigation and the product name are taken away again and the pills come back.
    const Case cases[] = {{1279, false, true, true, false}, {1280, true, false, false, false},
                          {1449, true, false, false, false}, {1450, true, false, false, true},
                          {1279, false, true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        resize(c.width);
        // Widgets of the other layout do not exist at all, which is why null and emptiness are
        // checked rather than visibility. The pointers are fetched anew after each resize for the
        // same reason.
        EXPECT_EQ(shell()->sideNav() != nullptr, c.sideNav);
        TitleBar *bar = shell()->titleBar();
        EXPECT_EQ(!bar->pills().isEmpty(), c.pills);
        EXPECT_EQ(!bar->systemButtons().isEmpty(), c.pills);
        // Runs zero times when there are no pills, so the iconOnly column has an effect at the
        // compact width alone.
        for (NavPill *pill : bar->pills())
            EXPECT_EQ(pill->iconOnly(), c.iconOnly);
        EXPECT_EQ(bar->productName() != nullptr, c.productName);
    }
}

TEST_F(ShellTest, SideNavGroupsHintsAndTabOrder)
{
    start({1300, 860});
    SideNav *nav = shell()->sideNav();
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->headings(), (QStringList{"Selling", "Stock & purchasing", "Management", "System"}));
    const QList<NavPill *> pills = nav->pills();
    // Fatal on purpose: the indexes used below rely on this count. Adding a section to the
    // navigation means changing it.
    ASSERT_EQ(pills.size(), 13);
    EXPECT_EQ(pills.at(0)->shortcut(), QStringLiteral("Ctrl 1"));
    EXPECT_TRUE(pills.at(0)->selected());
    // Group order differs from table order: Products sits fourth in the list but is number 4.
    EXPECT_EQ(pills.at(3)->label(), QStringLiteral("Products"));
    EXPECT_EQ(pills.at(3)->shortcut(), QStringLiteral("Ctrl 4"));
    // Reports is the tenth numbered section: no digit.
    EXPECT_EQ(pills.at(9)->label(), QStringLiteral("Reports"));
    EXPECT_EQ(pills.at(9)->shortcut(), std::nullopt);

    // The Tab key is sent to whatever has the focus at that moment, so one pill out of order shows
    // up at its own index.
    pills.at(0)->setFocus();
    for (int i = 1; i < pills.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), pills.at(i)) << i;
    }
    // Enter on a focused pill opens its section like a click.
    QTest::keyClick(shell()->sideNav()->pills().at(3), Qt::Key_Return);
    EXPECT_TRUE(reaches("/products"));
}

// Under the sync strip a window 900 px high still shows every section of the side navigation
// whole; only a lower window scrolls the list, with the pills at their least room.
TEST_F(ShellTest, SideNavShowsEverySectionUnderTheSyncStrip)
{
    struct Case
    {
        const char *code;
        QLocale locale;
    };
    for (const Case &c : {Case{"en", TestUi::english()}, Case{"ar", TestUi::egyptian()}}) {
        SCOPED_TRACE(c.code);
        start({1600, 900}, c.locale, c.code);
        auto *strip = shell()->findChild<SyncBanner *>();
        ASSERT_TRUE(strip);
        // Set directly on the strip, offline with one operation waiting, so that it takes its
        // height without any change to the connection.
        strip->setStatus({false, false, 1, 0, {}});
        TestUi::settle();
        ASSERT_TRUE(strip->isVisible());
        SideNav *nav = shell()->sideNav();
        ASSERT_TRUE(nav);
        QScrollArea *list = nav->list();
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "the list does not scroll";
        // The viewport and the pills are both mapped to window coordinates, since they have
        // different parents and their own positions could not be compared.
        const QRect viewport(list->viewport()->mapTo(window.get(), QPoint()), list->viewport()->size());
        for (NavPill *pill : nav->pills()) {
            const QRect whole(pill->mapTo(window.get(), QPoint()), pill->size());
            EXPECT_TRUE(window->rect().contains(whole)) << pill->label().toStdString();
            // The fixed group's pills lie outside the scroll area, so for them being inside the
            // window is enough.
            if (list->isAncestorOf(pill)) {
                EXPECT_TRUE(viewport.contains(whole)) << pill->label().toStdString() << " shows whole";
            }
        }

        // At 700 px two things must happen together: the pills give up padding down to
        // kLeastRailPadding, and what still does not fit scrolls.
        window->resize(1600, 700);
        TestUi::settle();
        EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "too low for all of them";
        EXPECT_EQ(nav->pills().first()->railPadding(), NavPill::kLeastRailPadding);
        // The app goes before the window. The window is its parent and would delete it too, which
        // would leave `app` pointing at a destroyed widget.
        delete app;
        window.reset();
        TestUi::settle();
    }
}

// Leaving a section hides it and keeps its widget; coming back shows the same one. On arrival the
// content fades in from kFadeFrom to full opacity.
TEST_F(ShellTest, SectionsStayAliveHiddenAndFadeIn)
{
    start({1300, 860});
    app->router().go(QStringLiteral("/products"));
    ASSERT_TRUE(reaches("/products"));
    SectionStack *sections = app->router().sections();
    QWidget *productsSection = sections->section(sections->currentIndex());
    // The clock has not moved since the route changed, so the fade still stands at its start. It
    // is half shown after 60 ms and must be over by 160 ms.
    EXPECT_NEAR(shell()->sectionOpacity(), AppShell::kFadeFrom, 0.01);
    clock.advance(60);
    EXPECT_GT(shell()->sectionOpacity(), AppShell::kFadeFrom);
    clock.advance(100);
    EXPECT_DOUBLE_EQ(shell()->sectionOpacity(), 1.0);

    app->router().go(QStringLiteral("/home"));
    ASSERT_TRUE(reaches("/home"));
    ASSERT_TRUE(productsSection);
    EXPECT_FALSE(productsSection->isVisible());
    EXPECT_FALSE(Layers::isActive(productsSection));
    app->router().go(QStringLiteral("/products"));
    // There is no wait after go: a section that was kept has to be current as soon as the call
    // returns. Comparing the pointers tells a kept section from a rebuilt one.
    EXPECT_EQ(sections->section(sections->currentIndex()), productsSection) << "the section was kept, not rebuilt";
}

// Keys are sent once to a focused pill and otherwise to the shell itself, so the shortcuts must
// work wherever the focus lies in it.
TEST_F(ShellTest, GlobalShortcutsFollowAllowedSections)
{
    start({1300, 860});
    QWidget *focus = shell()->sideNav()->pills().at(0);
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(reaches("/pos"));
    QTest::keyClick(shell(), Qt::Key_4, Qt::ControlModifier);
    EXPECT_TRUE(reaches("/products"));
    // push lays a page over the section, which gives Alt+Left something to pop. After that the
    // section is at its first page, and a second Alt+Left must leave the location alone.
    app->router().push(QStringLiteral("/products/new"));
    ASSERT_TRUE(reaches("/products/new"));
    QTest::keyClick(shell(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(reaches("/products"));
    QTest::keyClick(shell(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(location(), QStringLiteral("/products")) << "nothing to pop on a section's first page";

    QTest::keyClick(shell(), Qt::Key_F1);
    clock.advance(200);
    ASSERT_EQ(Layers::openOn(window.get()).size(), 1);
    // The list is asked for again in both ways, by key and by function call, while it is open;
    // neither may stack a second layer.
    QTest::keyClick(shell(), Qt::Key_F1);
    showShortcuts(shell());
    clock.advance(200);
    EXPECT_EQ(Layers::openOn(window.get()).size(), 1) << "F1 opens the list once";
}

TEST_F(ShellTest, ScannedReceiptOpensTheFinder)
{
    start({1300, 860});
    // A scanner types fast: every key of the code, then Enter.
    const auto press = [](quint32 usage, const QString &text) {
        KeyEventInfo key;
        key.usage = usage;
        key.text = text;
        HardwareKeyboard::instance().dispatch(key);
    };
    // The characters carry their text with a usage of 0; it is the Enter after them, known by its
    // usage, that completes the code. No time is waited between keys, as a pause could make them
    // look like typing by hand.
    for (const QChar c : QStringLiteral("TAVLINO:sale:S-7"))
        press(0, QString(c));
    press(PhysicalKey::Enter, QStringLiteral("\r"));
    EXPECT_TRUE(reaches(QStringLiteral("/invoices/find?code=TAVLINO%3Asale%3AS-7"))) << location().toStdString();
}

TEST_F(ShellTest, SyncDotOpensTheSyncCentre)
{
    start({1300, 860});
    auto *dot = shell()->titleBar()->findChild<SyncDot *>();
    ASSERT_TRUE(dot);
    QTest::mouseClick(dot, Qt::LeftButton);
    EXPECT_TRUE(reaches("/settings/sync"));
}

// A branch switch tears the shell down and builds it again, yet has to end at the location where
// it began, query included.
TEST_F(ShellTest, BranchSwitchComesBackToTheSameLocationWithSectionsRebuilt)
{
    start({1300, 860});
    const std::optional<Session> before = app->sessionCubit().session();
    ASSERT_TRUE(before);
    const QList<json::object> branches = before->branches();
    ASSERT_GE(branches.size(), 2) << "the seeded store has two branches";
    app->router().go(QStringLiteral("/invoices/find?code=TAVLINO%3Asale%3A9"));
    ASSERT_TRUE(reaches(QStringLiteral("/invoices/find?code=TAVLINO%3Asale%3A9")));
    // A QPointer becomes null when its object is destroyed, which is how the test sees that the
    // page and the shell were really replaced.
    QPointer<QWidget> oldPage = app->router().currentPage();
    QPointer<AppShell> oldShell = shell();
    const qint64 other = Json::integer(branches.at(1), "id");
    UserMenu *menu = shell()->titleBar()->userMenu();
    // Chooses by the branch's id without opening the menu. The variant must hold a qint64, the
    // type the id has here.
    menu->choose(QVariant::fromValue<qint64>(other));
    // This wait has to come before the check of the location. The location is the same before and
    // after the switch, so reaches could succeed at once on the old shell.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !oldShell; }, 5000)) << "the shell went through /switching";
    EXPECT_TRUE(reaches(QStringLiteral("/invoices/find?code=TAVLINO%3Asale%3A9")));
    EXPECT_EQ(app->sessionCubit().session()->branchId(), other);
    EXPECT_FALSE(oldPage) << "every section is built anew";
}

TEST_F(ShellTest, CashierSwitchKeepsItsStateOnAWrongPinAndSwitchesOnTheRightOne)
{
    start({1300, 860});
    // The task ends when the dialog closes, so it is kept and awaited at the end of the test;
    // awaiting it here would block.
    auto opened = showSwitchUserDialog(shell());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Layers::openOn(window.get()).isEmpty(); }, 5000));
    clock.advance(200);
    auto *dialog = Layers::openOn(window.get()).last()->findChild<SwitchDialog *>();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << "no user chosen yet";
    QAbstractButton *cashier = nullptr;
    // The chips carry the users' names, so the cashier is found by the name from the seeded data;
    // the chosen id is checked afterwards.
    for (QAbstractButton *chip : dialog->chips())
        if (chip->text() == QString::fromUtf8("كريم الكاشير"))
            cashier = chip;
    ASSERT_TRUE(cashier);
    QTest::mouseClick(cashier, Qt::LeftButton);
    EXPECT_EQ(dialog->chosenUserId(), SeedUsers::cashierId);
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());

    // Eight characters, of which six stay: the Arabic-Indic six is turned into a Latin 6, the 7 is
    // over the limit and the letter is refused.
    TestUi::typeText(dialog->pinField(), QStringLiteral("12345٦7a"));
    EXPECT_EQ(dialog->pinField()->text(), QStringLiteral("123456")) << "digits only, Latin, at most six";
    EXPECT_EQ(dialog->pinField()->echoMode(), QLineEdit::Password);

    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // busy() ends once the service has answered. What follows then checks that a refusal costs the
    // user neither the chosen name nor the typed PIN.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, 5000));
    EXPECT_EQ(Layers::openOn(window.get()).size(), 1) << "a wrong PIN leaves the dialog open";
    EXPECT_EQ(dialog->chosenUserId(), SeedUsers::cashierId);
    EXPECT_EQ(dialog->pinField()->text(), QStringLiteral("123456"));

    dialog->pinField()->setText(SeedUsers::cashierPin);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // The session's user changes before the dialog has gone, so the session, the dialog's end and
    // the empty layer list are waited for in that order.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Json::integer(app->sessionCubit().session()->user(), "id") == SeedUsers::cashierId; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->busy(); }, 5000));
    clock.advance(250);
    clock.advance(250);
    EXPECT_TRUE(Layers::openOn(window.get()).isEmpty());
    await(std::move(opened));
}

// At the till a cashier switch is confirmed and its answer held; the dialog is dismissed and the
// user signs out before the answer comes. A late answer of an ended attempt signs nobody in.
TEST_F(ShellTest, ACashierSwitchAnsweredAfterTheSignOutSignsNobodyIn)
{
    start({1300, 860});
    app->router().go("/pos");
    TestUi::settle();
    // Holds back the answer to the next switch request, once, so that the test decides when it
    // arrives.
    server->inject("POST", "/auth/switch", FakeApi::Fault::hold().times(1));
    auto opened = showSwitchUserDialog(shell());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Layers::openOn(window.get()).isEmpty(); }, 5000));
    clock.advance(200);
    auto *dialog = Layers::openOn(window.get()).last()->findChild<SwitchDialog *>();
    ASSERT_TRUE(dialog);
    for (QAbstractButton *chip : dialog->chips())
        if (chip->text() == QString::fromUtf8("كريم الكاشير"))
            QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_EQ(dialog->chosenUserId(), SeedUsers::cashierId);
    dialog->pinField()->setText(SeedUsers::cashierPin);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // The request must have reached the service before the dialog is dismissed; otherwise there
    // would be no late answer to test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));

    QTest::keyClick(Layers::openOn(window.get()).last(), Qt::Key_Escape);
    clock.advance(300);
    // The dialog's task has to end although its request is still open.
    await(std::move(opened));
    await(app->sessionCubit().logout());
    ASSERT_TRUE(reaches("/login"));

    ASSERT_TRUE(TestSupport::releaseHeldAndRead(*server, *services->api));
    // The checks below are all about things that must not happen. Settling and advancing first
    // gives a late answer the time to do harm, so that they cannot pass merely by being too early.
    TestUi::settle();
    clock.advance(300);
    TestUi::settle();

    // A session could come back in several places, so each is checked: the route, the cubit's
    // state, the stored entry, the client's token and the listeners on the connection.
    EXPECT_EQ(location(), "/login");
    EXPECT_TRUE(std::holds_alternative<SessionGuest>(app->sessionCubit().state()));
    EXPECT_FALSE(keyring->entries.contains(QStringLiteral("session"))) << "nothing stored in the keychain";
    EXPECT_EQ(services->api->token(), std::nullopt) << "nor held by the client";
    EXPECT_EQ(connectivity.listeners(), 0) << "nobody syncs";
}

// Each case runs in English and in Arabic at the three widths where the shell changes: compact
// (1024), side navigation (1280) and the product name (1450).
class ShellGeometry : public ShellTest
{
protected:
    struct Lang
    {
        const char *name;
        const char *code;
        QLocale locale;
        bool rtl;
    };

    // Starts the application once per language and resizes it for the three sizes, so whatever
    // `check` opens it must also close, or it would still be there at the next size. A failed
    // assertion inside `check` ends that one call and the loop goes on.
    void forEachLook(const std::function<void(bool rtl, QSize size)> &check)
    {
        const Lang langs[] = {{"en", "en", TestUi::english(), false}, {"ar", "ar", TestUi::egyptian(), true}};
        for (const Lang &lang : langs) {
            start({1024, 768}, lang.locale, lang.code);
            for (const QSize size : {QSize(1024, 768), QSize(1280, 800), QSize(1450, 900)}) {
                SCOPED_TRACE(testing::Message() << lang.name << " " << size.width() << "x" << size.height());
                window->resize(size);
                TestUi::settle();
                // Long enough for the shell's fade to finish, so that colours are read at full
                // opacity.
                clock.advance(300);
                check(lang.rtl, size);
            }
            delete app;
            window.reset();
            TestUi::settle();
        }
    }

    QRect inWindow(const QWidget *widget) const { return {widget->mapTo(window.get(), QPoint()), widget->size()}; }
    // Cut out of the window rather than grabbed from the widget, so the picture includes what lies
    // behind and over it.
    QImage shot(const QWidget *widget) const { return window->grab(inWindow(widget)).toImage(); }
};

TEST_F(ShellGeometry, UserMenuOpensUnderTheChipInsideTheWindow)
{
    forEachLook([&](bool, QSize) {
        UserMenu *chip = shell()->titleBar()->userMenu();
        // The menu is a window of its own with a global position, so the chip and the window are
        // mapped to global coordinates too.
        const QRect chipRect(chip->mapToGlobal(QPoint()), chip->size());
        const QRect windowRect(window->mapToGlobal(QPoint()), window->size());
        ASSERT_TRUE(windowRect.contains(chipRect));
        QPointer<QMenu> menu = chip->openMenu();
        TestUi::settle();
        ASSERT_TRUE(menu && menu->isVisible());
        const QRect menuRect = menu->geometry();
        EXPECT_TRUE(windowRect.contains(menuRect)) << "menu " << menuRect.x() << "," << menuRect.y() << " "
                                                   << menuRect.width() << "x" << menuRect.height();
        EXPECT_EQ(menuRect.top(), chipRect.top() + UserMenu::kMenuOffset);
        // QRect::right() is the last column inside, hence the + 1. A menu from 1000 to 1219 over a
        // chip from 1050 to 1199 gives 1199 - 1050 + 1 = 150 shared columns.
        const int overlap = std::min(menuRect.right(), chipRect.right()) - std::max(menuRect.left(), chipRect.left()) + 1;
        // Measured against the narrower of the two: a chip 150 wide under a wider menu needs at
        // least 120 shared columns.
        EXPECT_GE(overlap, std::min(menuRect.width(), chipRect.width()) * 8 / 10) << "under the chip, not beside it";
        menu->close();
        TestUi::settle();
    });
}

TEST_F(ShellGeometry, ChipHintFollowsTheBranchName)
{
    forEachLook([&](bool rtl, QSize) {
        UserMenu *chip = shell()->titleBar()->userMenu();
        ASSERT_TRUE(chip->showsBranchHint()) << "the seeded owner has two branches";
        const UserMenu::ChipLayout laid = chip->chipLayout();
        // Image columns are compared with layout coordinates as they are, which holds while one
        // logical pixel is one image pixel.
        const QImage image = shot(chip);
        // From a little below the name's line, whose lowest strokes reach the branch's.
        const QList<bool> ink = inkColumns(image, int(laid.branch.top()) + 3, int(laid.branch.bottom()));
        bool hintInked = false;
        int textStart = -1, textEnd = -1; // the branch name's inked columns, left to right
        // Sorts the inked columns by place: the avatar's are skipped, those within the hint prove
        // it was drawn, and the rest are taken as the branch name. Anything else drawn in these
        // rows would be counted as part of the name.
        for (int x = 0; x < ink.size(); ++x) {
            if (!ink[x] || (x >= laid.avatar.left() && x <= laid.avatar.right()))
                continue;
            if (x >= laid.hint.left() && x < laid.hint.right()) {
                hintInked = true;
                continue;
            }
            textStart = textStart < 0 ? x : textStart;
            textEnd = x;
        }
        // The order is checked against the hint's planned rectangle, so without this a hint that
        // was never drawn would pass.
        EXPECT_TRUE(hintInked);
        ASSERT_GE(textStart, 0) << "the branch name was drawn";
        // The hint comes after the name in reading order, with a clear gap.
        if (rtl) {
            EXPECT_LT(laid.hint.right(), textStart);
        } else {
            EXPECT_GT(laid.hint.left(), textEnd);
        }
        // The name starts beside the avatar.
        const int fromAvatar = rtl ? int(laid.avatar.left()) - textEnd : textStart - int(laid.avatar.right());
        EXPECT_LE(fromAvatar, 8 + 4);
    });
}

TEST_F(ShellGeometry, SideNavLabelsSitBesideTheirIconsOnACleanCard)
{
    forEachLook([&](bool rtl, QSize size) {
        SideNav *nav = shell()->sideNav();
        if (size.width() < AppShell::kWideFrom) {
            EXPECT_FALSE(nav);
            return;
        }
        ASSERT_TRUE(nav);
        // The card keeps its margin from the window's edge on the side where lines start.
        const QRect card = inWindow(nav);
        // right() and bottom() are the last pixels inside, so 1 is taken off: in a window 1280
        // wide, a card whose right() is 1267 keeps 12 px.
        EXPECT_EQ(rtl ? window->width() - 1 - card.right() : card.left(), 12);
        EXPECT_EQ(window->height() - 1 - card.bottom(), 12);

        QScrollArea *list = nav->list();
        for (NavPill *pill : nav->pills()) {
            SCOPED_TRACE(pill->label().toStdString());
            if (pill->selected() || pill->hasFocus() || pill->hovered())
                continue; // their fills and borders are ink of their own
            // A low window scrolls the list: only what shows whole can be looked at.
            // (The fixed group's pills are not in the list: mapping them to it is undefined.)
            if (list->isAncestorOf(pill)
                && !list->viewport()->rect().contains(QRect(pill->mapTo(list->viewport(), QPoint()), pill->size())))
                continue;
            // The picture starts at the pill's own left edge, so a column number can be compared
            // directly with the icon's rectangle from parts().
            const QList<bool> ink = inkColumns(shot(pill), 0, pill->height() - 1);
            // A label pushed to the far side of the pill would leave a long blank run between icon
            // and text; 17 blank columns are already too many.
            EXPECT_LE(widestGap(ink), 16) << "the label is drawn beside its icon";
            const QRectF icon = pill->parts().icon;
            // The first ink in reading order, from the right in Arabic. It has to fall within the
            // icon, give or take a pixel for soft edges.
            const qsizetype start = rtl ? ink.lastIndexOf(true) : ink.indexOf(true);
            EXPECT_GE(start, icon.left() - 1);
            EXPECT_LE(start, icon.right() + 1) << "the icon comes first in reading order";
        }
        // Between the groups the list shows the card's white, like the fixed group under it.
        const QPoint corner = list->viewport()->mapTo(window.get(), QPoint(3, 3));
        EXPECT_EQ(window->grab(QRect(corner, QSize(1, 1))).toImage().pixelColor(0, 0), AppColors::white);
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    });
}

TEST_F(ShellGeometry, CompactPillStripShowsNoScrollBarAndWholePills)
{
    forEachLook([&](bool, QSize size) {
        TitleBar *bar = shell()->titleBar();
        if (size.width() >= AppShell::kWideFrom) {
            EXPECT_FALSE(bar->pillStrip());
            return;
        }
        QScrollArea *strip = bar->pillStrip();
        ASSERT_TRUE(strip);
        EXPECT_FALSE(strip->horizontalScrollBar()->isVisible());
        // A scroll bar that takes up room would make the viewport lower than the title bar and cut
        // the pills.
        EXPECT_EQ(strip->viewport()->height(), TitleBar::kHeight) << "nothing takes height from the pills";
        const QRect viewport = strip->viewport()->rect();
        for (NavPill *pill : bar->pills()) {
            SCOPED_TRACE(pill->label().toStdString());
            // Each pill must fit the strip in height, but in width pills may be scrolled out of
            // sight; only the selected one has to show whole.
            const QRect r(pill->mapTo(strip->viewport(), QPoint()), pill->size());
            EXPECT_GE(r.top(), 0);
            EXPECT_LE(r.bottom(), viewport.bottom());
            if (pill->selected()) {
                EXPECT_TRUE(viewport.contains(r)) << "the current section's pill shows whole";
            }
        }
    });
}

TEST_F(ShellGeometry, ShortcutDescriptionsKeepClearOfTheirKeyCaps)
{
    const Lang langs[] = {{"en", "en", TestUi::english(), false}, {"ar", "ar", TestUi::egyptian(), true}};
    for (const Lang &lang : langs) {
        SCOPED_TRACE(lang.name);
        start({1280, 800}, lang.locale, lang.code);
        auto opened = showShortcuts(shell());
        clock.advance(300);
        ASSERT_EQ(Layers::openOn(window.get()).size(), 1);
        QWidget *sheet = Layers::openOn(window.get()).last();
        // Descriptions and key caps are found by object name and paired by index, so both kinds
        // must be created in the same order, row by row. A new shortcut changes the count of 19.
        const QList<QLabel *> descriptions = sheet->findChildren<QLabel *>(QStringLiteral("shortcutDescription"));
        const QList<Kbd *> keys = sheet->findChildren<Kbd *>(QStringLiteral("shortcutKeys"));
        ASSERT_EQ(descriptions.size(), 19);
        ASSERT_EQ(keys.size(), descriptions.size());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QLabel *description = descriptions.at(i);
            SCOPED_TRACE(description->text().toStdString());
            const QRect text(description->mapTo(sheet, QPoint()), description->size());
            const QRect cap(keys.at(i)->mapTo(sheet, QPoint()), keys.at(i)->size());
            // A label can be wider than its words, so the gap is measured from where the text ends
            // and not from the label's edge. A text wider than its label would make that sum
            // meaningless, hence the fatal check.
            const int advance = description->fontMetrics().horizontalAdvance(description->text());
            ASSERT_LE(advance, text.width()) << "the description fits its room";
            // From the end of the text to the near side of the cap. Left to right, a label at 20
            // with 100 px of text and a cap at 200 leaves 80.
            const int gap = lang.rtl ? (text.right() - advance) - cap.right() : cap.left() - (text.left() + advance);
            EXPECT_GE(gap, 8);
        }
        QTest::keyClick(sheet, Qt::Key_Escape);
        clock.advance(300);
        await(std::move(opened));
        delete app;
        window.reset();
        TestUi::settle();
    }
}

// The views a newcomer meets, saved under screenshots/shell/ in both languages at the small
// and the large window: the shell, its user menu open, the offline strip, the shortcut list,
// the cashier switch and a refused sign-in; each is inspected as the screen inspection checks a
// screen.
TEST_F(ShellGeometry, ViewsScreenshots)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/shell");
    QDir().mkpath(dir);
    ScreenInspection::KnownFindings known;
    const Lang langs[] = {{"en", "en", TestUi::english(), false}, {"ar", "ar", TestUi::egyptian(), true}};
    for (const Lang &lang : langs) {
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            const QString suffix = QStringLiteral("_%1_%2x%3.png").arg(QLatin1String(lang.name)).arg(size.width()).arg(size.height());
            // Captures by reference, so it works on the window and app of the moment. The picture
            // is passed in but the inspection looks at the live window, so save has to be called
            // while the view is still open.
            const auto save = [&](const char *view, const QImage &image) {
                EXPECT_TRUE(image.save(dir + QLatin1Char('/') + QLatin1String(view) + suffix));
                known.expectClean(window.get(), QLatin1String(view) + suffix, app->router().currentPage());
            };
            // A service that answers in English whatever the screen's language.
            services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), lang.code);
            window = TestUi::window(lang.locale, size);
            new QVBoxLayout(window.get());
            window->layout()->setContentsMargins(0, 0, 0, 0);
            app = new TavlinoApp(*services, connectivity, window.get(), AppShell::factory());
            window->layout()->addWidget(app);
            ASSERT_TRUE(reaches("/login"));
            auto *login = app->router().currentPage()->findChild<LoginPage *>();
            ASSERT_TRUE(login);
            login->emailField()->setText(SeedUsers::ownerEmail);
            login->passwordField()->setText(QStringLiteral("not-the-password"));
            // The refusal is scripted, so its text stays English in the Arabic run as well. It
            // applies once, which leaves the sign-in made by start further down untouched.
            server->inject(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                           FakeApi::Fault::answer(FakeApi::Response::error(
                                                      422, QStringLiteral("These credentials do not match our records."))).times(1));
            QTest::mouseClick(login->signInButton(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Toaster::shown().isEmpty(); }, 5000));
            clock.advance(300);
            save("sign_in_refused", window->grab().toImage());
            delete app;
            window.reset();
            TestUi::settle();

            start(size, lang.locale, lang.code);
            clock.advance(300);
            save("shell", window->grab().toImage());

            // The menu is a window of its own: drawn onto the picture where it stands.
            QPointer<QMenu> menu = shell()->titleBar()->userMenu()->openMenu();
            TestUi::settle();
            QImage withMenu = window->grab().toImage();
            {
                QPainter painter(&withMenu);
                // Turns the menu's global corner into a place in the picture: a menu at (900, 148)
                // over a window at (100, 50) is drawn at (800, 98).
                painter.drawPixmap(menu->geometry().topLeft() - window->mapToGlobal(QPoint()), menu->grab());
            }
            save("user_menu", withMenu);
            menu->close();
            TestUi::settle();

            auto shortcuts = showShortcuts(shell());
            clock.advance(300);
            save("shortcuts", window->grab().toImage());
            // Each layer is closed and its task awaited before the next view, so that no picture
            // shows two of them.
            QTest::keyClick(Layers::openOn(window.get()).last(), Qt::Key_Escape);
            clock.advance(300);
            await(std::move(shortcuts));

            auto switching = showSwitchUserDialog(shell());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Layers::openOn(window.get()).isEmpty(); }, 5000));
            clock.advance(300);
            save("switch_cashier", window->grab().toImage());
            QTest::keyClick(Layers::openOn(window.get()).last(), Qt::Key_Escape);
            clock.advance(300);
            await(std::move(switching));

            // An empty set of connections means offline. The shell learns of it through the sync
            // cubit, so the test waits for that state before it draws.
            connectivity.report({});
            ASSERT_TRUE(QTest::qWaitFor([&] { return !app->syncCubit().state().online; }, 5000));
            TestUi::settle();
            clock.advance(300);
            save("offline", window->grab().toImage());
            // The connectivity fake outlives this app, so it is put back online for the next size
            // and language.
            connectivity.report({ConnectionKind::Wifi});
            // The next run starts at the sign-in screen again.
            await(app->sessionCubit().logout());

            delete app;
            window.reset();
            TestUi::settle();
        }
    }
}

// One picture per layout and language, taken at the first width of each layout above compact and
// at the last compact one, for example shell_1280_ar.png.
TEST_F(ShellTest, Screenshots)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    ScreenInspection::KnownFindings known;
    struct Lang
    {
        const char *name;
        const char *code;
        QLocale locale;
    };
    const Lang langs[] = {{"en", "en", TestUi::english()}, {"ar", "ar", TestUi::egyptian()}};
    for (const Lang &lang : langs) {
        start({1279, 860}, lang.locale, lang.code);
        for (int width : {1279, 1280, 1450}) {
            resize(width);
            // Changing the layout can start animations, and a picture taken in the middle of one
            // would differ from the settled screen that is to be inspected.
            clock.advance(300);
            const QImage shot = window->grab().toImage();
            EXPECT_TRUE(shot.save(dir + QStringLiteral("/shell_%1_%2.png").arg(width).arg(QLatin1String(lang.name))));
            known.expectClean(window.get(), QStringLiteral("shell_%1_%2").arg(width).arg(QLatin1String(lang.name)),
                              app->router().currentPage());
        }
        delete app;
        window.reset();
        TestUi::settle();
    }
}

} // namespace
