// The till's toolbar, drawer and shift sheet, and the held-carts strip, against the fake
// service.

#include "pos_page_fixture.h"

#include "core/theme/app_icons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "features/pos/data/cart_totals.h"
#include "features/pos/ui/held_strip.h"
#include "features/pos/ui/pos_toolbar.h"

#include <QLabel>
#include <QToolButton>

using TestSupport::await;

namespace {

constexpr qint64 kToolPepsi = 30;
constexpr qint64 kToolWater = 35;

} // namespace

// Undo after Clear has to bring back the lines and the checkout id while leaving the held cart
// alone. The second half clears again and completes another sale before pressing Undo, which must
// then change nothing.
TEST_F(PosPageTest, ClearingOffersAnUndoThatASaleInBetweenCancels)
{
    signIn();
    open();
    PosToolbar *toolbar = view()->toolbar();
    EXPECT_FALSE(toolbar->clearButton()->isEnabled());
    cart().add(product(kToolPepsi), 2);
    cart().setContact(json::object{{"id", 1}, {"name", "Mona"}});
    cart().hold();
    cart().add(product(kToolWater), 1);
    // The id is taken before clearing so that it can be compared after Undo: the restored cart has
    // to carry on the same checkout, not start one under a new id.
    const QString id = cart().beginCheckout();
    settle();
    ASSERT_TRUE(toolbar->clearButton()->isEnabled());
    toolbar->clearButton()->click();
    settle();
    EXPECT_TRUE(cart().state().lines().isEmpty());
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("Cart cleared")));
    toastAction(QStringLiteral("Undo"))->click();
    settle();
    ASSERT_EQ(cart().state().lines().size(), 1);
    // One cart was parked before Clear, and one is still parked after Clear and Undo, so neither
    // touches the held list.
    EXPECT_EQ(cart().state().held().size(), 1);
    EXPECT_EQ(cart().state().checkoutId(), id);

    // Cleared, then another cart sold: Undo must not bring the cleared lines back to be sold.
    toolbar->clearButton()->click();
    settle();
    cart().add(product(kToolPepsi), 1);
    finish();
    ASSERT_TRUE(until([&] { return cart().state().lastInvoice().has_value(); }));
    // The Undo action is still there after the sale, so it is the press itself that has to do
    // nothing; the test does not rely on the toast being gone.
    QAbstractButton *undo = toastAction(QStringLiteral("Undo"));
    ASSERT_TRUE(undo);
    undo->click();
    settle();
    EXPECT_TRUE(cart().state().lines().isEmpty());
    // The finished sale stays on record too: a late Undo must not wipe the last invoice.
    EXPECT_TRUE(cart().state().lastInvoice().has_value());
}

// The settings are saved while the page is already open, so the button has to follow the printer's
// notifier and not a value read once at start. The F11 half checks that the audit request follows
// a kick that succeeded.
TEST_F(PosPageTest, TheDrawerButtonFollowsTheSettingAndF11AuditsOnlyAKick)
{
    signIn();
    printSettings(R"({"mode":"network","address":"127.0.0.1:9100","auto_print":false})");
    open();
    PosToolbar *toolbar = view()->toolbar();
    // Without this wait the button could be hidden merely because no settings had been read yet,
    // and the next check would prove nothing.
    ASSERT_TRUE(until([&] { return services.printer->settingsNotifier().value() != nullptr; }));
    EXPECT_FALSE(toolbar->drawerButton()->isVisible());
    PrintSettings on = await(services.printer->settings());
    on.cashDrawer = true;
    await(services.printer->saveSettings(on));
    settle();
    EXPECT_TRUE(toolbar->drawerButton()->isVisible());
    EXPECT_EQ(toolbar->drawerButton()->toolTip(), QStringLiteral("Open drawer  (F11)"));

    // The toast marks the end of the failed attempt; only after it does an empty audit list mean
    // anything.
    failPrinter = true;
    key(Qt::Key_F11);
    ASSERT_TRUE(until([&] { return !toastTexts().isEmpty(); }));
    EXPECT_TRUE(server->requestsTo("POST", "/audit/drawer").isEmpty()) << "a failed kick is not audited";

    failPrinter = false;
    key(Qt::Key_F11);
    // The count covers the whole test, so exactly one request also shows that the failed press did
    // not send its audit late.
    ASSERT_TRUE(until([&] { return server->requestsTo("POST", "/audit/drawer").size() == 1; }));
    // The list is not cleared between the two presses, so comparing all of it shows that one
    // payload was recorded in total and the failed press left none.
    EXPECT_EQ(printed, QList<QByteArray>{QByteArray::fromHex("1b700019fa")});

    on.cashDrawer = false;
    await(services.printer->saveSettings(on));
    settle();
    EXPECT_FALSE(toolbar->drawerButton()->isVisible()) << "hidden as soon as the setting goes off";
}

// The shifts are closed before the page opens, so the button leads to the opening form. Submit is
// pressed with the amount left untouched.
TEST_F(PosPageTest, OpeningAShiftWithAnEmptyFieldSendsZeroAndTheDefaultCashBox)
{
    closeShifts();
    signIn();
    open();
    ASSERT_TRUE(view()->toolbar()->shiftsButton()->isVisible());
    view()->toolbar()->shiftsButton()->click();
    ASSERT_TRUE(until([&] { return top() && top()->findChild<QWidget *>(QStringLiteral("shiftSheet")); }));
    EXPECT_EQ(top()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Open shift"));
    top()->findChild<QAbstractButton *>(QStringLiteral("submit"))->click();
    // The sheet goes away once the opening has succeeded, so waiting for that ensures the request
    // is in the server's log before it is read.
    ASSERT_TRUE(until([&] { return !top(); }));
    const QList<FakeApi::Request> posts = server->requestsTo("POST", "/shifts/open");
    ASSERT_EQ(posts.size(), 1);
    const json::object body = posts[0].jsonObject();
    // The amount must be present as a number: at() throws on a missing key and to_number on a
    // value that is not numeric, so an omitted or empty amount would not pass as zero.
    EXPECT_EQ(body.at("opening_amount").to_number<double>(), 0);
    EXPECT_EQ(Session::idOf(Json::find(body, "account_id")), cubit->session()->defaultCashAccountId());
    // Without a default cash box an absent account_id could match an absent default in the
    // comparison above, so the default must really exist.
    ASSERT_TRUE(cubit->session()->defaultCashAccountId().has_value());
}

// Each case closes a shift whose expected cash is known, checks what the sheet shows for the
// counted amount, and then closes it twice: the first attempt is refused by the server, the second
// goes through.
TEST_F(PosPageTest, TheShiftSheetShowsExpectedAndDifferenceOnlyToThoseAllowed)
{
    struct Case
    {
        const char *name;
        bool mayView;
        double expected; // the cash the drawer should hold
        QString counted;
        std::optional<QColor> colour; // none: no difference line
    };
    // The colour turns on the gap between counted and expected. 500 against 499.995 is 0.005 over
    // and still green; 500.01 and 499.99 against 500 are 0.01 off, one each way, and both are red.
    // In the last case 480 is 20 short, but the user may not see it, so no line appears.
    const QList<Case> cases{
        {"half a cent over", true, 499.995, QStringLiteral("500"), QColor(0x16A34A)},
        {"a cent over", true, 500, QStringLiteral("500.01"), QColor(0xDC2626)},
        {"a cent short", true, 500, QStringLiteral("499.99"), QColor(0xDC2626)},
        {"not allowed", false, 500, QStringLiteral("480"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest runs SetUp and TearDown once per test, so they are called by hand to give
        // each case a new server, session and page. The count of two close requests further down
        // depends on this.
        TearDown();
        SetUp();
        closeShifts();
        // The list holds the permissions the user lacks: empty for those who may see the expected
        // cash, shifts.view_expected for the one who may not.
        signIn(c.mayView ? QStringList{} : QStringList{QStringLiteral("shifts.view_expected")});
        open();
        // An open shift whose drawer should hold `expected`, no sale since.
        await(services.api->post(QStringLiteral("/shifts/open"), json::value(json::object{{"opening_amount", 500}})));
        // The shift is opened with 500 and its stored amount then replaced by the case's figure,
        // such as 499.995. This has to happen before the button is pressed, because the sheet
        // works from the shift as it is read then.
        json::array &shifts = server->state().table("shifts");
        shifts.back().as_object()["opening_amount"] = c.expected;
        view()->toolbar()->shiftsButton()->click();
        ASSERT_TRUE(until([&] { return top() && top()->findChild<QWidget *>(QStringLiteral("shiftSheet")); }));
        QWidget *sheet = top()->findChild<QWidget *>(QStringLiteral("shiftSheet"));
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Close shift"));
        // The expected label is not created at all for a user without the permission, whereas the
        // difference label below exists in every case and is only hidden.
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("expected")) != nullptr, c.mayView);
        auto *field = sheet->findChild<AppField *>(QStringLiteral("amount"));
        // Typed at once: six keys in a burst would read as a barcode scan.
        field->lineEdit()->insert(c.counted);
        settle();
        auto *difference = sheet->findChild<QLabel *>(QStringLiteral("difference"));
        EXPECT_EQ(difference->isVisible(), c.colour.has_value());
        if (c.colour) {
            EXPECT_EQ(difference->palette().color(QPalette::WindowText), *c.colour) << difference->text().toStdString();
        }

        // A refused close keeps the sheet and what was typed.
        server->inject("POST", "/shifts/close", FakeApi::Fault::answer(500, R"({"message":"Try later"})").times(1));
        sheet->findChild<QAbstractButton *>(QStringLiteral("submit"))->click();
        ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Try later")); }));
        ASSERT_TRUE(top());
        EXPECT_EQ(field->text(), c.counted);
        sheet->findChild<QAbstractButton *>(QStringLiteral("submit"))->click();
        ASSERT_TRUE(until([&] { return !top(); }));
        const QList<FakeApi::Request> closes = server->requestsTo("POST", "/shifts/close");
        // Both attempts are logged, the refused one first, so index 1 is the one that closed the
        // shift.
        ASSERT_EQ(closes.size(), 2);
        EXPECT_DOUBLE_EQ(closes[1].jsonObject().at("closing_amount").to_number<double>(), c.counted.toDouble());
    }
}

TEST_F(PosPageTest, TheStripNamesHeldCartsByTheirTimeAndResumesTheOneClicked)
{
    // Dates follow the interface language, which the application's language holder sets.
    Fmt::setDateLocale(QStringLiteral("en"));
    // The date locale is shared by the whole process, and a failed ASSERT returns from the test at
    // once. Restoring it in a destructor covers that way out as well.
    struct Restore
    {
        ~Restore() { Fmt::setDateLocale(QStringLiteral("ar")); }
    } restore;
    signIn();
    open();
    HeldStrip *strip = view()->heldStrip();
    // The open cart has a tab of its own even when empty, so tabs()[0] is the current cart and
    // held carts start at index 1.
    ASSERT_EQ(strip->tabs().size(), 1);
    EXPECT_FALSE(strip->holdButton()->isEnabled());
    EXPECT_EQ(strip->tabs()[0]->text(), QStringLiteral("Current · 0 · ") + Fmt::money(0));

    cart().add(product(kToolPepsi), 2);
    settle();
    strip->holdButton()->click();
    settle();
    cart().add(product(kToolWater), 1);
    settle();
    ASSERT_EQ(strip->tabs().size(), 2);
    // This refers into the cart's own state, so it is used only before the click on the tab
    // changes the held list. The figure in the middle of the tab's text counts lines and not
    // pieces: two Pepsi make one line and read as 1.
    const HeldCart &parked = cart().state().held()[0];
    EXPECT_EQ(strip->tabs()[1]->text(),
              QStringLiteral("3:05 PM · 1 · ") + Fmt::money(CartTotals(parked.lines(), parked.discount()).total()));
    // The open cart wears a shopping cart, a parked one a pause sign.
    const QList<char16_t> glyphs{AppIcons::shoppingCart, AppIcons::pause, AppIcons::shoppingBasket, AppIcons::schedule};
    // Returns the position in glyphs of the one the icon was drawn with, so 0 is the shopping cart
    // and 1 the pause sign; the other two are there as wrong answers. Pixels more than half opaque
    // count as drawn.
    const auto glyphOf = [&glyphs](QToolButton *tab) {
        const QImage drawn = tab->icon().pixmap(QSize(32, 32)).toImage();
        return TestUi::drawnGlyph(drawn, drawn.rect(), [](QRgb pixel) { return qAlpha(pixel) > 128; }, glyphs);
    };
    EXPECT_EQ(glyphOf(strip->tabs()[0]), 0);
    EXPECT_EQ(glyphOf(strip->tabs()[1]), 1);

    strip->tabs()[1]->click();
    // Resuming is a swap: the parked Pepsi cart becomes the open one and the open water cart is
    // parked in its place, so the held count stays at one.
    ASSERT_TRUE(until([&] { return cart().state().lines().size() == 1 && cart().state().lines()[0].product().id() == kToolPepsi; }));
    ASSERT_EQ(cart().state().held().size(), 1);
    EXPECT_EQ(cart().state().held()[0].lines()[0].product().id(), kToolWater) << "the former cart goes last";
    ASSERT_EQ(strip->tabs().size(), 2);
    EXPECT_TRUE(strip->tabs()[0]->text().startsWith(QStringLiteral("Current · 1 · ")));
}

TEST_F(PosPageTest, ReprintSendsTheLastSaleAgainAndAPrinterFailureIsShown)
{
    signIn();
    open();
    PosToolbar *toolbar = view()->toolbar();
    EXPECT_FALSE(toolbar->reprintButton()->isVisible()) << "nothing sold yet";
    cart().add(product(30), 1);
    settle();
    finish();
    ASSERT_TRUE(until([&] { return cart().state().lastInvoice().has_value(); }));
    // The invoice reaches the cart's state before the toolbar has necessarily been updated, so the
    // button gets a wait of its own.
    ASSERT_TRUE(until([&] { return toolbar->reprintButton()->isVisible(); }));
    // Anything the sale itself printed is dropped here, so what is found next can only come from
    // the reprint.
    printed.clear();
    toolbar->reprintButton()->click();
    ASSERT_TRUE(until([&] { return !printed.isEmpty(); }));
    EXPECT_TRUE(printed.last().startsWith("\x1b@")) << "a receipt went to the receipt printer";

    // Earlier toasts are removed first, or the wait below could end on one that has nothing to do
    // with the printer.
    clearToasts();
    failPrinter = true;
    toolbar->reprintButton()->click();
    ASSERT_TRUE(until([&] { return !toastTexts().isEmpty(); }));
    failPrinter = false;
}

TEST_F(PosPageTest, AFailedShiftReadShowsTheErrorAndOpensNoSheet)
{
    signIn();
    open();
    // The fault applies to one request only, so the second press further down gets a real answer.
    server->inject("GET", "/shifts/current", FakeApi::Fault::answer(FakeApi::Response::error(500, "Down.")).times(1));
    clearToasts();
    view()->toolbar()->shiftsButton()->click();
    ASSERT_TRUE(until([&] { return !toastTexts().isEmpty(); }));
    EXPECT_FALSE(top()) << "no sheet over a shift that could not be read";
    EXPECT_TRUE(server->requestsTo("POST", "/shifts/open").isEmpty());
    EXPECT_TRUE(server->requestsTo("POST", "/shifts/close").isEmpty());

    // The next press reads again and opens the sheet.
    view()->toolbar()->shiftsButton()->click();
    ASSERT_TRUE(until([&] { return top() && top()->findChild<QWidget *>(QStringLiteral("shiftSheet")); }));
}

// The shift sheet whose opening or closing lost its answer: the next press reads the current
// shift and closes the sheet when the first one landed, and sends again only when it did not.
TEST_F(PosPageTest, AShiftWhoseAnswerWasLostIsReadBeforeItIsSentAgain)
{
    struct Case
    {
        const char *name;
        const char *path;
        FakeApi::Fault fault;
        // Whether the server carried out the first request: a lost reply leaves the shift changed,
        // a dropped request does not.
        bool booked;
    };
    // The order matters, because the cases share one page and one server. Starting with no shift
    // open, they open, close, open and close, and each leaves the state from which the next one
    // gets the right sheet.
    const Case cases[] = {
        {"open, booked", "/shifts/open", FakeApi::Fault::loseReply(), true},
        {"close, booked", "/shifts/close", FakeApi::Fault::loseReply(), true},
        {"open, never arrived", "/shifts/open", FakeApi::Fault::drop(), false},
        {"close, never arrived", "/shifts/close", FakeApi::Fault::drop(), false},
    };
    // Counts the open shifts in the server's own rows, so the outcome is judged by what was booked
    // and not by what the page shows.
    const auto openShifts = [this] {
        int open = 0;
        for (const json::value &shift : server->state().rows("shifts"))
            open += Json::text(shift.as_object(), "status") == QLatin1String("open") ? 1 : 0;
        return open;
    };
    closeShifts();
    signIn();
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        // The request log carries over from case to case, so only the growth from here on counts.
        const qsizetype posts = server->requestsTo("POST", c.path).size();
        const int openBefore = openShifts();
        server->inject("POST", c.path, c.fault.times(1));
        view()->toolbar()->shiftsButton()->click();
        ASSERT_TRUE(until([&] { return top() && top()->findChild<QWidget *>(QStringLiteral("shiftSheet")); }));
        auto *submit = top()->findChild<AsyncButton *>(QStringLiteral("submit"));
        ASSERT_TRUE(submit);
        submit->click();
        ASSERT_TRUE(until([&] { return toastTexts().contains("Not sure it was saved: check before trying again."); }));
        ASSERT_TRUE(top()) << "the sheet stays";

        clearToasts();
        submit->click();
        ASSERT_TRUE(until([&] { return !top(); }));
        // When the first request was booked, the second press only reads and the count grows by
        // one. When it was dropped, the second press sends again and the count grows by two, as
        // the dropped request is logged too.
        EXPECT_EQ(server->requestsTo("POST", c.path).size(), posts + (c.booked ? 1 : 2));
        // Either way exactly one shift is opened or closed, however many requests it took.
        EXPECT_EQ(openShifts(), openBefore + (QLatin1String(c.path) == QLatin1String("/shifts/open") ? 1 : -1));
        EXPECT_EQ(toastTexts().contains("It was saved the first time: nothing was sent again."), c.booked);
    }
}
