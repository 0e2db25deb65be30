/*
 * Drives the checkout panel with real key presses and clicks and checks both what it shows and the
 * PaymentResult it hands to the fixture's finish callback. The cases cover payment rows, rounding,
 * quick amounts, credit, references, printing, discounts, notes and layout, and a second group
 * covers the contact picker. The callback only records, so a finished sale leaves its cart full
 * until the test empties it. Sign-in and stored settings come before open(), and settle() follows
 * a change before the widgets are read.
 */
#include "checkout_fixture.h"

#include "core/storage/local_db.h"
#include "core/utils/fmt.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/lists/search_field.h"
#include "features/contacts/ui/contact_picker.h"
#include "features/pos/ui/summary_parts.h"
#include "features/pos/ui/summary_payment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

const QColor kChangeColour(0x16, 0xA3, 0x4A);
const QColor kRestColour(0xDC, 0x26, 0x26);
const QColor kRoundingColour(0x64, 0x74, 0x8B);

// The id is always 5, so two calls with another name or balance describe the same contact in a new
// state.
json::object customer(const char *name = "Mona", double balance = 0)
{
    return {{"id", 5}, {"type", "customer"}, {"name", name}, {"balance", balance}};
}

double paidAt(const PaymentResult &result, qsizetype row)
{
    return Fmt::toDouble(Json::find(result.payments.at(row), "amount"));
}

class Checkout : public CheckoutTest
{
protected:
    SummaryPayment *pay() const { return panel->payment(); }
    QLineEdit *amount(int row) const { return pay()->amountField(row)->lineEdit(); }
    // Selecting everything first makes the typed text replace the amount the panel filled in. Key
    // events are sent instead of setting the text, so the field reacts as it does to a cashier; a
    // programmatic setText() would not emit textEdited.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        settle();
    }
    // Looks a figure up by its visible label. An empty result means the line is not shown, which
    // is how the tests check that rounding has gone.
    std::optional<SummaryPayment::Figure> figure(const QString &label) const
    {
        for (const SummaryPayment::Figure &f : pay()->figures())
            if (f.label == label)
                return f;
        return std::nullopt;
    }
};

TEST_F(Checkout, CashWithChangeAndAFirstRowThatFollows)
{
    signIn({}, R"({"cash_rounding":"0"})");
    open();
    add(150);
    // An amount the panel fills in has two decimals, while a typed one keeps the text as it was
    // typed. The checks below tell the two apart by this.
    EXPECT_EQ(amount(0)->text(), QStringLiteral("150.00"));
    type(amount(0), QStringLiteral("200"));
    const auto change = figure(QStringLiteral("Change"));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->amount, QStringLiteral("50"));
    EXPECT_EQ(change->color, kChangeColour);

    // A typed amount stays while items are added...
    add(20);
    EXPECT_EQ(amount(0)->text(), QStringLiteral("200"));
    // The bill is now 170, so the 200 typed earlier leaves 30 instead of 50.
    EXPECT_EQ(figure(QStringLiteral("Change"))->amount, QStringLiteral("30"));
    // ...until the cart empties.
    cart->clear();
    settle();
    add(40);
    EXPECT_EQ(amount(0)->text(), QStringLiteral("40.00"));

    type(amount(0), QStringLiteral("50"));
    QTest::keyClick(amount(0), Qt::Key_Return);
    settle();
    ASSERT_EQ(finished.size(), 1);
    ASSERT_EQ(finished[0].payments.size(), 1);
    // The payment is booked at the bill of 40 and not at the 50 handed over; the difference
    // travels separately as change.
    EXPECT_EQ(paidAt(finished[0], 0), 40);
    EXPECT_EQ(finished[0].change, 10);
}

TEST_F(Checkout, KeysSwitchTheFirstRowOnlyToAFreeMethod)
{
    signIn({}, R"({"cash_rounding":"0.5"})");
    open();
    add(12.3);
    // Cash goes down to a step of 0.5: 12.30 becomes 12.00 although 12.50 is nearer, and the
    // figure below shows the -0.3 given up.
    EXPECT_EQ(amount(0)->text(), QStringLiteral("12.00"));
    const auto rounding = figure(QStringLiteral("Cash rounding"));
    ASSERT_TRUE(rounding);
    EXPECT_EQ(rounding->color, kRoundingColour);
    EXPECT_EQ(rounding->amount, Fmt::money(-0.3));
    EXPECT_EQ(pay()->quickChips().size(), 4);

    key(Qt::Key_F6);
    EXPECT_EQ(pay()->state().tenders()[0].method, QStringLiteral("card"));
    EXPECT_EQ(pay()->methodBox(0)->currentData().toString(), QStringLiteral("card"));
    EXPECT_TRUE(pay()->quickChips().isEmpty());
    EXPECT_FALSE(figure(QStringLiteral("Cash rounding")));
    // Rounding belongs to cash alone, so on card the row returns to the full 12.30. It was never
    // typed in, so it also follows the next item to 22.30.
    EXPECT_EQ(amount(0)->text(), QStringLiteral("12.30"));
    add(10);
    EXPECT_EQ(amount(0)->text(), QStringLiteral("22.30"));

    // Bank transfers are off in the seeded store; a method another row uses is not free.
    key(Qt::Key_F5);
    ASSERT_TRUE(pay()->addButton()->isVisible());
    pay()->addButton()->click();
    settle();
    ASSERT_EQ(pay()->rowCount(), 2);
    // Cash is taken by the first row, so the new row starts on card. That makes card the method
    // the next F6 must not give to the first row.
    EXPECT_EQ(pay()->state().tenders()[1].method, QStringLiteral("card"));
    EXPECT_TRUE(amount(1)->hasFocus());
    key(Qt::Key_F6);
    // F6 had no effect here: card belongs to the second row, so the first stays on cash. Wallet
    // and instapay are still free, and F7 and F8 do switch to them.
    EXPECT_EQ(pay()->state().tenders()[0].method, QStringLiteral("cash"));
    key(Qt::Key_F7);
    EXPECT_EQ(pay()->state().tenders()[0].method, QStringLiteral("wallet"));
    key(Qt::Key_F8);
    EXPECT_EQ(pay()->state().tenders()[0].method, QStringLiteral("instapay"));
}

TEST_F(Checkout, NonCashIsCutToTheBillAndRowsComeAndGo)
{
    signIn();
    open();
    add(300);
    key(Qt::Key_F6);
    type(amount(0), QStringLiteral("500"));
    // Only cash can give change, so 500 on card is cut to the bill of 300. The field is rewritten
    // by this, and the cursor has to end up behind the new text for typing to go on.
    EXPECT_EQ(amount(0)->text(), QStringLiteral("300.00"));
    EXPECT_EQ(amount(0)->cursorPosition(), amount(0)->text().size());

    ASSERT_TRUE(pay()->addButton()->isVisible());
    EXPECT_EQ(pay()->addButton()->text(), QStringLiteral("Collect by another method"));
    pay()->addButton()->click();
    settle();
    // The new row reads 0: no further row until it has an amount.
    EXPECT_FALSE(pay()->addButton()->isVisible());
    // Nothing of the bill is left for a second non-cash row.
    pay()->methodBox(1)->setCurrentIndex(pay()->methodBox(1)->findData(QStringLiteral("wallet")));
    // QComboBox emits activated only when a user picks an entry, not from setCurrentIndex(), so
    // the test sends the signal itself.
    Q_EMIT pay()->methodBox(1)->activated(pay()->methodBox(1)->currentIndex());
    settle();
    EXPECT_EQ(pay()->state().tenders()[1].method, QStringLiteral("wallet"));
    type(amount(1), QStringLiteral("5"));
    // The card row already covers the whole 300, so the 5 is cut to nothing and the field is left
    // empty rather than showing a zero.
    EXPECT_EQ(amount(1)->text(), QString());

    ASSERT_TRUE(pay()->removeButton(1));
    // The first row has no remove button at all, so a bill keeps at least one payment row.
    EXPECT_FALSE(pay()->removeButton(0));
    pay()->removeButton(1)->click();
    settle();
    EXPECT_EQ(pay()->rowCount(), 1);

    // With every enabled method in a row the button goes.
    key(Qt::Key_F5);
    // Cash is row 0 and the three passes add the other enabled methods. The 1 typed into the new
    // row is what brings the add button back for the next pass.
    for (int row = 1; row < 4; ++row) {
        ASSERT_TRUE(pay()->addButton()->isVisible()) << row;
        pay()->addButton()->click();
        settle();
        type(amount(row), QStringLiteral("1"));
    }
    EXPECT_EQ(pay()->rowCount(), 4);
    EXPECT_FALSE(pay()->addButton()->isVisible());
}

TEST_F(Checkout, AQuickAmountFinishesTheSale)
{
    signIn({}, R"({"cash_rounding":"0"})");
    open();
    add(37.5);
    const QList<QPushButton *> chips = pay()->quickChips();
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(chips[0]->text(), QStringLiteral("Exact amount"));
    EXPECT_EQ(chips[1]->text(), QStringLiteral("50"));
    // One click both enters the amount and finishes the sale: 50 against 37.50 books 37.50 and
    // gives 12.50 back.
    chips[1]->click();
    settle();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0].change, 12.5);
    EXPECT_EQ(paidAt(finished[0], 0), 37.5);
}

// The quick amounts follow the total: fewer of them for a larger one, each paying what it shows.
TEST_F(Checkout, QuickAmountsFollowTheTotal)
{
    signIn({}, R"({"cash_rounding":"0"})");
    open();
    add(37.5);
    ASSERT_EQ(pay()->quickChips().size(), 4);
    add(900);
    settle();
    // The chips are asked for again once the total has changed, so that no button from the 37.50
    // bill is used.
    const QList<QPushButton *> chips = pay()->quickChips();
    QStringList shown;
    for (QPushButton *chip : chips)
        shown << chip->text();
    // For 937.50 the suggestions are 950 and 1,000 beside the exact amount, three chips where the
    // smaller bill had four.
    EXPECT_EQ(shown, QStringList({"Exact amount", "950", "1,000"}));
    chips[1]->click();
    settle();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(paidAt(finished[0], 0), 937.5);
    EXPECT_EQ(finished[0].change, 12.5) << "950 handed over";
}

TEST_F(Checkout, ARestOnTheCustomerNeedsANameAndCredit)
{
    // A null refusal means the sale must go through; otherwise it is the toast the cashier must
    // see.
    struct Case
    {
        bool named;
        bool credit;
        const char *refusal;
    };
    // The permission goes last: a second sign-in only takes permissions away.
    const Case cases[] = {
        {false, true, "Choose customer"},
        {true, true, nullptr},
        {true, false, "Credit sale"},
    };
    signIn({}, R"({"cash_rounding":"0"})");
    open();
    add(150);
    // The cases share one panel and one cart of 150. The successful case does not empty it, so the
    // last case runs against the same bill.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.named) + std::to_string(c.credit));
        if (!c.credit)
            signIn({"sales.credit"});
        clearToasts();
        finished.clear();
        // The walk-in customer is no one to leave a rest on.
        json::object contact = customer();
        if (!c.named)
            contact["is_walk_in"] = true;
        cart->setContact(contact);
        settle();
        type(amount(0), QStringLiteral("100"));
        // The label depends on whether there is someone to owe the money. It does not depend on
        // the credit permission: the third case still reads as going on the account and is refused
        // only when F12 is pressed.
        const auto rest = figure(c.named ? QStringLiteral("The rest goes on the customer's account") : QStringLiteral("Due"));
        ASSERT_TRUE(rest);
        EXPECT_EQ(rest->amount, QStringLiteral("50"));
        EXPECT_EQ(rest->color, kRestColour);
        key(Qt::Key_F12);
        if (c.refusal) {
            EXPECT_TRUE(finished.isEmpty());
            EXPECT_EQ(toastTexts().value(0), QString::fromLatin1(c.refusal));
            EXPECT_EQ(amount(0)->text(), QStringLiteral("100")) << "the rows stay as they are";
        } else {
            ASSERT_EQ(finished.size(), 1);
            ASSERT_EQ(finished[0].payments.size(), 1);
            EXPECT_EQ(paidAt(finished[0], 0), 100);
            // Nothing is rounded here, so the 50 left over is plain debt and not a rounding
            // difference.
            EXPECT_EQ(finished[0].rounding, 0);
        }
    }
}

TEST_F(Checkout, APurchaseMayLeaveARestOnTheSupplier)
{
    // Both sale permissions are taken away to show that the purchase side does not depend on them:
    // the rest is accepted and the discount button is there.
    signIn({"sales.credit", "sales.discount"});
    open(true);
    EXPECT_EQ(panel->clientTile()->title(), QStringLiteral("Choose supplier"));
    add(150);
    type(amount(0), QStringLiteral("100"));
    key(Qt::Key_F12);
    // A supplier has to be named before a rest can be left, just as a customer has to be on a
    // sale.
    EXPECT_EQ(toastTexts().value(0), QStringLiteral("Choose supplier"));
    clearToasts();
    cart->setContact(json::object{{"id", 9}, {"type", "supplier"}, {"name", "Nile Foods"}});
    settle();
    EXPECT_EQ(pay()->addButton()->text(), QStringLiteral("Pay by another method"));
    EXPECT_TRUE(figure(QStringLiteral("The rest goes on the customer's account")));
    key(Qt::Key_F12);
    // Still one result, because the F12 before a supplier was chosen never reached the callback.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(paidAt(finished[0], 0), 100);
    // The supplier side discounts without the sale permission and prints stickers.
    EXPECT_TRUE(panel->discountButton());
    EXPECT_FALSE(panel->printToggle()->value());
    EXPECT_EQ(panel->printToggle()->text(), QStringLiteral("Print barcode stickers"));
}

TEST_F(Checkout, ARequiredReferenceIsAskedOnlyOfARowWithAnAmount)
{
    // Three reference rules side by side: optional for card, required for instapay, and required
    // under a label of its own for wallet. The test uses the instapay rule, whose label is the
    // default one with a star for a required field.
    signIn({}, R"({"cash_rounding":"0","payment_methods":{
        "card":{"enabled":true,"reference":"optional"},
        "instapay":{"enabled":true,"reference":"required"},
        "wallet":{"enabled":true,"reference":"required","label":"Wallet number"}}})");
    open();
    add(100);
    pay()->addButton()->click();
    settle();
    pay()->methodBox(1)->setCurrentIndex(pay()->methodBox(1)->findData(QStringLiteral("instapay")));
    Q_EMIT pay()->methodBox(1)->activated(pay()->methodBox(1)->currentIndex());
    settle();
    ASSERT_TRUE(pay()->referenceField(1));
    EXPECT_FALSE(pay()->referenceField(0)) << "cash asks for no reference";
    EXPECT_EQ(pay()->referenceField(1)->label(), QStringLiteral("Transfer reference *"));
    // At 0 the row books nothing and asks nothing.
    key(Qt::Key_F12);
    ASSERT_EQ(finished.size(), 1);
    // The sale had two rows on screen, but the instapay row at 0 is left out of the payments, so
    // its empty required reference does not block the sale.
    EXPECT_EQ(finished[0].payments.size(), 1);

    // The screen empties the cart after a sale: the next one starts from one row.
    cart->clear();
    add(150);
    ASSERT_EQ(pay()->rowCount(), 1);
    pay()->addButton()->click();
    settle();
    ASSERT_EQ(pay()->rowCount(), 2);
    pay()->methodBox(1)->setCurrentIndex(pay()->methodBox(1)->findData(QStringLiteral("instapay")));
    Q_EMIT pay()->methodBox(1)->activated(pay()->methodBox(1)->currentIndex());
    settle();
    type(amount(1), QStringLiteral("30"));
    // The first row was not typed into, so it gives way to the second: 150 less 30 leaves 120.
    EXPECT_EQ(amount(0)->text(), QStringLiteral("120.00"));
    key(Qt::Key_F12);
    EXPECT_EQ(toastTexts().value(0), QStringLiteral("Enter Transfer reference"));
    type(pay()->referenceField(1)->lineEdit(), QStringLiteral(" 88 "));
    key(Qt::Key_F12);
    // The first result is the sale of 100 above; the attempt without a reference added none.
    ASSERT_EQ(finished.size(), 2);
    ASSERT_EQ(finished[1].payments.size(), 2);
    // The spaces typed around 88 are trimmed before the reference is booked.
    EXPECT_EQ(Json::text(finished[1].payments[1], "reference"), QStringLiteral("88"));
}

TEST_F(Checkout, FinishKeysAndABusyOrEmptyCart)
{
    signIn();
    open();
    // An empty cart finishes nothing.
    key(Qt::Key_F12);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(panel->finishButton()->isEnabled());

    add(10);
    EXPECT_TRUE(panel->finishButton()->isEnabled());
    // The timer is created but not started, so the finish below stays pending for as long as the
    // test wants.
    gate = std::make_unique<QTimer>();
    gate->setSingleShot(true);
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(panel->isBusy());
    // A second press while the first waits does nothing.
    key(Qt::Key_F12);
    panel->finishButton()->click();
    settle();
    EXPECT_EQ(finished.size(), 1);
    // Started only now that the callback is waiting on it; it fires on the next pass of the event
    // loop, and the wait below runs that loop for up to two seconds.
    gate->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isBusy(); }, 2000));
    // The gate has to go, or the next finish would wait on a single-shot timer that nobody starts
    // again.
    gate.reset();

    // A failing completion is shown, and the cashier can try again.
    failNext = true;
    key(Qt::Key_F12);
    // The failed attempt is in the list as well, since the fixture records it before throwing. The
    // panel must be free again at once so that the third F12 gets through.
    EXPECT_EQ(finished.size(), 2);
    EXPECT_FALSE(panel->isBusy());
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("The server is busy")));
    key(Qt::Key_F12);
    EXPECT_EQ(finished.size(), 3);
    EXPECT_TRUE(finished[2].autoPrint == panel->printAfterSale());
}

TEST_F(Checkout, PrintToggleAndItsKey)
{
    // Automatic printing with a printer chosen: ticked from the start.
    signIn();
    // Stored before open(), which creates the printer service and the panel that read it.
    printSettings(R"({"mode":"system","printer_name":"Counter","auto_print":true})");
    open();
    // The box may be ticked a moment after the panel appears, so the test waits for it instead of
    // checking once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->printAfterSale(); }, 2000));
    EXPECT_TRUE(panel->printToggle()->box()->isChecked());
    EXPECT_EQ(panel->printToggle()->text(), QStringLiteral("Print receipt"));
    key(Qt::Key_F9);
    EXPECT_FALSE(panel->printAfterSale());
    EXPECT_FALSE(panel->printToggle()->box()->isChecked());
    panel->printToggle()->box()->click();
    settle();
    EXPECT_TRUE(panel->printAfterSale());
    add(5);
    key(Qt::Key_F12);
    ASSERT_EQ(finished.size(), 1);
    // The result carries the state of the box at the time of the sale: F9 had cleared it and the
    // click on the box set it again.
    EXPECT_TRUE(finished[0].autoPrint);
    // It stays as set across sales.
    EXPECT_TRUE(panel->printAfterSale());
}

// The box follows the device's settings when what they say about printing after a sale
// changes; the cashier's F9 for the sales at hand stands through the till shown again and
// through saves that leave that as it was. The purchase side never follows them.
TEST_F(Checkout, TheCashiersF9StandsUntilTheSettingsSayOtherwise)
{
    signIn();
    printSettings(R"({"mode":"system","printer_name":"Counter","auto_print":true})");
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->printAfterSale(); }, 2000));
    // Loads the current settings, changes one thing and saves through the service instead of
    // writing to the database, so the open panel can hear of it. The service is looked up on each
    // call, so the helper still works after the second open() below.
    const auto save = [&](void (*change)(PrintSettings &)) {
        PrintSettings next = TestSupport::await(services.printer->settings());
        change(next);
        TestSupport::await(services.printer->saveSettings(next));
        settle();
    };

    key(Qt::Key_F9);
    ASSERT_FALSE(panel->printAfterSale());
    panel->hide();
    settle();
    panel->show();
    settle();
    EXPECT_FALSE(panel->printAfterSale()) << "shown again";
    save([](PrintSettings &s) { s.copies = 2; });
    EXPECT_FALSE(panel->printAfterSale()) << "more copies say nothing new";
    save([](PrintSettings &s) { s.printerName = QStringLiteral("Back office"); });
    EXPECT_FALSE(panel->printAfterSale()) << "another printer, still printing after a sale";

    // Puts the box back to ticked, so that the next save has something to switch off.
    key(Qt::Key_F9);
    ASSERT_TRUE(panel->printAfterSale());
    save([](PrintSettings &s) { s.autoPrint = false; });
    EXPECT_FALSE(panel->printAfterSale()) << "the settings now say no";
    EXPECT_FALSE(panel->printToggle()->box()->isChecked());
    save([](PrintSettings &s) { s.autoPrint = true; });
    EXPECT_TRUE(panel->printAfterSale());

    // A purchase's box is for stickers: the receipt settings leave it alone.
    window.reset();
    settle();
    open(true);
    save([](PrintSettings &s) { s.printerName = QStringLiteral("Counter"); });
    // Automatic printing is on and a printer is chosen, so a sale's box would be ticked here; the
    // purchase's stays clear.
    EXPECT_FALSE(panel->printAfterSale());
}

TEST_F(Checkout, PrintBoxStartsUntickedWithoutAPrinter)
{
    signIn();
    printSettings(R"({"mode":"system","printer_name":null,"auto_print":true})");
    open();
    settle();
    // Automatic printing alone is not enough: with no printer name the box starts clear even
    // though auto_print is true.
    EXPECT_FALSE(panel->printAfterSale());
}

TEST_F(Checkout, InvoiceDiscountPrompt)
{
    signIn();
    open();
    add(60);
    add(40);
    ASSERT_TRUE(panel->discountButton());
    EXPECT_EQ(panel->discountButton()->text(), QStringLiteral("Invoice discount"));
    cart->setDiscount(5);
    settle();
    EXPECT_EQ(panel->discountButton()->text(), QStringLiteral("Invoice discount: -5"));

    key(Qt::Key_F10);
    ASSERT_TRUE(top());
    auto *field = top()->findChild<QLineEdit *>(QStringLiteral("promptField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("5.0"));
    // The limit is the subtotal before any discount, 60 + 40 = 100, and is not lowered by the 5
    // already given.
    EXPECT_EQ(top()->findChild<QLabel *>(QStringLiteral("promptNote"))->text(), QStringLiteral("Max discount 100"));
    field->clear();
    QTest::keyClicks(field, QStringLiteral("100.01"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_TRUE(top()) << "a discount above the subtotal keeps the dialog open";
    EXPECT_EQ(top()->findChild<QLabel *>(QStringLiteral("promptNote"))->text(), QStringLiteral("Max discount 100"));
    field->clear();
    // Exactly the subtotal is accepted, so the limit is inclusive: 100 passes where 100.01 was
    // refused.
    QTest::keyClicks(field, QStringLiteral("100"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_FALSE(top());
    EXPECT_EQ(cart->state().discount(), 100);

    key(Qt::Key_F10);
    // Looked up again because the first dialog, and its field with it, has closed.
    field = top()->findChild<QLineEdit *>(QStringLiteral("promptField"));
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(cart->state().discount(), 0) << "an emptied field removes the discount";
}

TEST_F(Checkout, NoDiscountWithoutThePermission)
{
    signIn();
    open();
    add(60);
    ASSERT_TRUE(panel->discountButton());
    // Another cashier takes over the till.
    signIn({"sales.discount"});
    settle();
    EXPECT_FALSE(panel->discountButton());
    key(Qt::Key_F10);
    EXPECT_FALSE(top());
}

TEST_F(Checkout, BillAndClientTile)
{
    signIn();
    open();
    add(60);
    add(20, 2);
    EXPECT_EQ(panel->totalCard()->totalText(), QStringLiteral("100 EGP"));
    // 60 + 2 x 20 makes 100 from three pieces on two lines.
    EXPECT_EQ(panel->totalCard()->billLine(), QStringLiteral("2 items • Subtotal 100"));
    cart->setDiscount(10);
    settle();
    EXPECT_EQ(panel->totalCard()->billLine(), QStringLiteral("2 items • Subtotal 100 • -10"));
    // Lines are counted, not pieces; tax shows only when there is some.
    cart->setDiscount(0);
    // Built by hand because add() gives no tax rate. 14 percent of 50 is 7, which comes on top of
    // the subtotal of 150 to make 157.
    cart->add(Product(json::object{{"id", 77}, {"name", "Taxed"}, {"sell_price", 50}, {"tax_rate", 14},
                                   {"track_stock", false}}),
              1);
    settle();
    EXPECT_EQ(panel->totalCard()->billLine(), QStringLiteral("3 items • Subtotal 150 • Tax 7"));
    EXPECT_EQ(panel->totalCard()->totalText(), QStringLiteral("157 EGP"));

    EXPECT_EQ(panel->clientTile()->title(), QStringLiteral("Walk-in customer"));
    // The walk-in customer is the state with no contact, so there is nothing to clear.
    EXPECT_FALSE(panel->clientTile()->clearButton());
    cart->setContact(customer("Mona", 0));
    settle();
    EXPECT_EQ(panel->clientTile()->title(), QStringLiteral("Mona"));
    EXPECT_EQ(panel->clientTile()->balanceLine(), QString()) << "a settled contact has no balance line";
    cart->setContact(customer("Mona", 350.5));
    settle();
    EXPECT_EQ(panel->clientTile()->balanceLine(), QStringLiteral("Balance: 350.5"));
    ASSERT_TRUE(panel->clientTile()->clearButton());
    panel->clientTile()->clearButton()->click();
    settle();
    EXPECT_FALSE(cart->state().contact());
}

TEST_F(Checkout, AContactsNameStartsBesideTheAvatarInEitherScript)
{
    struct Case
    {
        const char *name;
        QLocale locale;
        const char *contact;
        bool inkAtLeft; // where the name's first ink must be: at the label's left or right end
    };
    const Case cases[] = {
        {"Arabic name, English screen", TestUi::english(), "\u0634\u0631\u0643\u0629 \u0627\u0644\u0646\u064a\u0644", true},
        {"English name, English screen", TestUi::english(), "Nile Co", true},
        {"English name, Arabic screen", TestUi::egyptian(), "Nile Co", false},
        {"Arabic name, Arabic screen", TestUi::egyptian(), "\u0634\u0631\u0643\u0629 \u0627\u0644\u0646\u064a\u0644", false},
    };
    signIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(false, c.locale);
        add(60);
        cart->setContact(customer(c.contact, 0));
        settle();
        auto *label = panel->clientTile()->findChild<QLabel *>();
        ASSERT_TRUE(label);
        ASSERT_EQ(label->text(), QString::fromUtf8(c.contact));
        // Text direction cannot be read from the label's text, so the label is drawn to an image
        // and its dark pixels are searched.
        const QImage image = label->grab().toImage();
        // Starting values that no pixel can have: if nothing dark is found, last stays below first
        // and the check after the loop reports an empty label.
        int first = image.width(), last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        ASSERT_GE(last, first) << "no ink";
        // A short name in a wide label: its ink hugs one end only.
        ASSERT_LT(last - first, image.width() / 2);
        if (c.inkAtLeft)
            EXPECT_LT(first, 8);
        else
            EXPECT_GT(last, image.width() - 8);
        // The next case makes its own cart: nothing may be left showing the old one.
        panel = nullptr;
        window.reset();
        TestUi::settle();
    }
}

TEST_F(Checkout, NotesGoWithTheCartTheyWereTypedFor)
{
    signIn();
    open();
    add(10);
    QPlainTextEdit *notes = panel->notes()->textEdit();
    ASSERT_TRUE(notes);
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("Deliver at 5"));
    settle();
    EXPECT_EQ(cart->state().notes(), QStringLiteral("Deliver at 5"));
    key(Qt::Key_F12);
    ASSERT_EQ(finished.size(), 1);
    // The screen empties the cart after the sale: the next customer starts without the note.
    panel->finishButton()->setFocus();
    // The fixture's callback leaves the cart alone, so the test completes it here in the screen's
    // place.
    cart->completed(json::object{{"id", 1}});
    settle();
    EXPECT_EQ(panel->notes()->text(), QString());
    // The same editor is used again, so resetting the notes must empty it and not replace it. The
    // cart then holds only the new word, with nothing left of the first note.
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("Gift"));
    settle();
    EXPECT_EQ(cart->state().notes(), QStringLiteral("Gift"));
}

TEST_F(Checkout, ColumnWidthFollowsTheWindow)
{
    struct Case
    {
        int window;
        int column;
    };
    // The expected widths fit 27 percent of the window held between 290 and 360: 1200 gives 324,
    // 1024 would give 276 and is raised, and 1440 would give 389 and is lowered.
    for (const Case &c : {Case{1024, 290}, Case{1200, 324}, Case{1440, 360}, Case{1920, 360}})
        EXPECT_EQ(SummaryPanel::columnWidth(c.window), c.column) << c.window;
    signIn();
    open(false, TestUi::english(), {1200, 800});
    EXPECT_EQ(panel->width(), 324);
    // The static function is covered above; this checks that an open panel applies it again when
    // its window is resized.
    window->resize(1440, 900);
    settle();
    EXPECT_EQ(panel->width(), 360);
}

// ---------------------------------------------------------------------------------------------

class ContactPickerTest : public CheckoutTest
{
protected:
    // Stores one contact of each type, plus a lower-case name without a phone for the sorting and
    // search cases. They are in place before a picker is opened.
    void SetUp() override
    {
        CheckoutTest::SetUp();
        signIn();
        const char *contacts[] = {
            R"({"id":1,"type":"customer","name":"Mona Adel","phone":"01011112222","balance":150})",
            R"({"id":2,"type":"supplier","name":"Nile Foods","phone":"0223334444","balance":-80})",
            R"({"id":3,"type":"both","name":"Delta Trading","phone":"01299998888","balance":0})",
            R"({"id":4,"type":"customer","name":"hany","phone":"","balance":0})",
        };
        for (const char *contact : contacts)
            db->putRow(LocalDb::contacts, Json::parseObject(QByteArray(contact)));
    }

    // Null when no dialog is open. names() and search() use the result unchecked, so they need an
    // open picker.
    ContactPicker *picker() const { return top() ? top()->findChild<ContactPicker *>() : nullptr; }
    QStringList names() const
    {
        QStringList out;
        for (const json::object &contact : picker()->shown())
            out << Json::text(contact, "name");
        return out;
    }
    void search(const QString &text)
    {
        picker()->search()->edit()->clear();
        QTest::keyClicks(picker()->search()->edit(), text);
        // The search waits for a pause in typing, measured on the fake clock, so the clock is
        // moved on by that delay instead of really waiting.
        clock->advance(SearchField::debounceMs);
        settle();
    }
};

TEST_F(ContactPickerTest, ListsByTypeAndSearchesNamesAndPhones)
{
    open();
    // The call is left pending while the dialog is up, and its result is collected after the
    // dialog closes.
    auto picking = pickContact(panel, QStringLiteral("customer"));
    settle();
    ASSERT_TRUE(picker());
    // A contact of type "both" is listed for customers and for suppliers. Capitals sort before
    // small letters, which puts hany after Mona Adel.
    EXPECT_EQ(names(), (QStringList{"Delta Trading", "Mona Adel", "hany"}));
    EXPECT_EQ(picker()->rows().size(), 3);
    EXPECT_TRUE(picker()->search()->edit()->hasFocus());

    struct Case
    {
        const char *typed;
        QStringList found;
    };
    // Digits match inside a phone number, as 1111 does in 01011112222, and a search of blanks
    // lists everyone. Nile finds nothing because that contact is only a supplier.
    const Case cases[] = {
        {"1111", {"Mona Adel"}},
        {"   ", {"Delta Trading", "Mona Adel", "hany"}},
        // Case counts.
        {"Hany", {}},
        {"hany", {"hany"}},
        {"Nile", {}},
    };
    for (const Case &c : cases) {
        search(QString::fromLatin1(c.typed));
        EXPECT_EQ(names(), c.found) << c.typed;
    }
    // The last search found nothing, so at this point the empty view has to be showing.
    EXPECT_TRUE(picker()->emptyView()->isVisible() == names().isEmpty());

    top()->dismiss();
    settle();
    // A dismissed picker answers with no contact, which the caller can tell from a choice.
    EXPECT_EQ(QCoro::waitFor(picking), std::nullopt);

    auto suppliers = pickContact(panel, QStringLiteral("supplier"));
    settle();
    EXPECT_EQ(names(), (QStringList{"Delta Trading", "Nile Foods"}));
    top()->dismiss();
    settle();
    EXPECT_EQ(QCoro::waitFor(suppliers), std::nullopt);
}

TEST_F(ContactPickerTest, F4PicksTheCustomerForTheCart)
{
    open();
    add(10);
    key(Qt::Key_F4);
    ASSERT_TRUE(picker());
    search(QStringLiteral("Mona"));
    ASSERT_EQ(picker()->rows().size(), 1);
    // One click on a row is enough: it closes the dialog and puts the contact in the cart.
    QTest::mouseClick(picker()->rows()[0], Qt::LeftButton);
    settle();
    EXPECT_FALSE(top());
    ASSERT_TRUE(cart->state().contact());
    EXPECT_EQ(Json::integer(*cart->state().contact(), "id"), 1);
    EXPECT_EQ(panel->clientTile()->title(), QStringLiteral("Mona Adel"));
    // Closing the picker changes nothing.
    key(Qt::Key_F4);
    ASSERT_TRUE(top());
    top()->dismiss();
    settle();
    // Dismissing the picker means no change, not no customer: the contact chosen before stays.
    EXPECT_EQ(Json::integer(*cart->state().contact(), "id"), 1);
}

} // namespace
