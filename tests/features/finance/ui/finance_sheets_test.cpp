/*
 * Drives the money sheets and account tabs through their widgets against the fake service, then
 * compares what the user sees, what was posted and what the service holds. A sheet is opened by a
 * function returning a task, found with `sheet<T>()`, filled, saved or dismissed, and then its
 * task is awaited; awaiting before anything closes the sheet would wait without end. Faults are
 * injected before the request they are meant for, and `times(1)` lets the next attempt through.
 * Balances build up within a test, so the expected figures follow from the demo chart and the
 * steps before them.
 */
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/error_state.h"
#include "core/widgets/lists/choice_chip.h"
#include "features/finance/ui/account_form.h"
#include "features/finance/ui/accounts_tab.h"
#include "features/finance/ui/expense_sheet.h"
#include "features/finance/ui/finance_page.h"
#include "features/finance/ui/record_payment_sheet.h"
#include "features/finance/ui/transfer_sheet.h"
#include "features/finance/ui/finance_fixture.h"
#include "finance_routes.h"

#include <QCheckBox>
#include <QFrame>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QWheelEvent>
#include <QTabBar>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The demo chart: box 4 holds 100, the bank account 1 holds 48,250.50.
constexpr qint64 kBank = 1;
// Starts at 12,500 and is the default box of the owner's branch, which is why some tests expect it
// without picking it.
constexpr qint64 kMainBox = 2;
constexpr qint64 kSmallBox = 4;

class FinanceSheetsTest : public FinanceUiTest
{
protected:
    // Reads the service's own state, not a widget, so a check on it proves what was booked and not
    // what a sheet claims.
    double balance(qint64 id) { return FakeApi::FinanceControl::balanceOf(server->state(), id); }

    QPushButton *dialogButton(const char *name)
    {
        OverlayRoute *route = top();
        return route ? route->findChild<QPushButton *>(name) : nullptr;
    }
};

} // namespace

TEST_F(FinanceSheetsTest, ThePageShowsTheOwnersTabsAndActions)
{
    auto *page = new FinancePage(*services->api);
    layout->addWidget(page);
    TestUi::settle();
    ASSERT_TRUE(page->tabs());
    QStringList labels;
    for (int i = 0; i < page->tabs()->tabBar()->count(); ++i)
        labels << page->tabs()->tabBar()->tabText(i);
    // The comparison covers order as well as wording, and the English captions come from the
    // locale the fixture's window was built with.
    EXPECT_EQ(labels, (QStringList{"Cash boxes", "Payments", "Expenses", "Shifts", "Journal", "Chart of accounts"}));
    EXPECT_TRUE(page->findChild<QPushButton *>("transfer"));
    EXPECT_TRUE(page->findChild<QPushButton *>("newExpense"));
}

// The flag makes the difference: `true` gives the cash boxes as a flat list without a button for
// new accounts, `false` the whole chart with that button and with children set further in than
// their root.
TEST_F(FinanceSheetsTest, TheChartIndentsChildrenAndTheCashTabNever)
{
    auto *cash = new AccountsTab(*services->api, true);
    auto *chart = new AccountsTab(*services->api, false);
    layout->addWidget(cash);
    layout->addWidget(chart);
    // The two tabs load independently, and both results are read below, so the wait is for the
    // pair.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cash->accounts() && chart->accounts(); }, 5000));
    TestUi::settle();
    EXPECT_EQ(cash->accounts()->size(), 5);
    EXPECT_FALSE(cash->findChild<QPushButton *>("newAccount"));
    for (const json::object &account : *cash->accounts())
        EXPECT_EQ(cash->indentOf(account), AccountsTab::kRowIndent) << "even the boxes under the assets root";
    EXPECT_TRUE(chart->findChild<QPushButton *>("newAccount"));
    // Relies on the chart's order: a root comes first and a child of it directly after.
    const json::object &root = chart->accounts()->at(0);
    const json::object &child = chart->accounts()->at(1);
    EXPECT_EQ(chart->indentOf(root), AccountsTab::kRowIndent);
    EXPECT_EQ(chart->indentOf(child), AccountsTab::kChildIndent);
    auto *row = chart->findChild<QWidget *>("account:910");
    ASSERT_TRUE(row);
    QStringList texts;
    // U+200E is an invisible left-to-right mark. It is stripped so that the texts can be compared
    // by what is readable, as in the code and Arabic name below.
    for (QLabel *label : row->findChildren<QLabel *>())
        texts << label->text().remove(QChar(0x200E));
    EXPECT_TRUE(texts.contains("1100 - العملاء"));
    EXPECT_TRUE(texts.contains("Assets")) << "the chart names the type";
    EXPECT_TRUE(texts.contains("15,400"));
}

TEST_F(FinanceSheetsTest, AFailedAccountLoadShowsTheErrorViewUntilALoadSucceeds)
{
    // The fault serves one request: the tab's first load fails, and the retry further down gets
    // the real list.
    server->inject("GET", "/accounts", FakeApi::Fault::answer(FakeApi::Response::error(500, "Down.")).times(1));
    auto *tab = new AccountsTab(*services->api, true);
    layout->addWidget(tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->failed(); }, 5000));
    TestUi::settle();
    ErrorState *error = tab->findChild<ErrorState *>();
    ASSERT_TRUE(error && error->isVisible());
    // A first load that fails leaves no accounts at all, unlike the later failure below, where the
    // earlier list is still there.
    EXPECT_FALSE(tab->accounts());
    auto *retry = qobject_cast<QPushButton *>(error->action());
    ASSERT_TRUE(retry);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->accounts().has_value(); }, 5000));
    TestUi::settle();
    EXPECT_FALSE(tab->failed());
    EXPECT_TRUE(tab->findChild<QWidget *>("accountsList"));

    // A later failure covers the loaded list with the error view; the rows are kept for the
    // load that succeeds.
    server->inject("GET", "/accounts", FakeApi::Fault::answer(FakeApi::Response::error(500, "Down.")).times(1));
    // Calling `load()` directly gives a task to await, so the outcome is known when it returns and
    // no polling is needed.
    TestSupport::await(tab->load());
    TestUi::settle();
    // Failed and loaded hold at the same time here, so `accounts()` having a value does not mean
    // that the list is what the user sees.
    EXPECT_TRUE(tab->failed());
    EXPECT_TRUE(tab->accounts().has_value());
    ErrorState *again = tab->findChild<ErrorState *>();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());
}

TEST_F(FinanceSheetsTest, PullingTheBoxesDownPastTheTopLoadsThemAgain)
{
    auto *cash = new AccountsTab(*services->api, true);
    layout->addWidget(cash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cash->accounts().has_value(); }, 5000));
    TestUi::settle();
    auto *list = cash->findChild<QScrollArea *>("accountsList");
    ASSERT_TRUE(list);
    // Sends one wheel step to the middle of the list. A step of 120 is one notch of an ordinary
    // wheel, and a positive value scrolls up; as the list already stands at its top, the movement
    // counts as a pull.
    const auto wheel = [list](int dy) {
        const QPointF at = list->viewport()->rect().center();
        QWheelEvent event(at, list->viewport()->mapToGlobal(at), {}, {0, dy}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &event);
    };
    // The first load has already been counted, so the checks compare against this number and not
    // against zero.
    const qsizetype before = server->requestsTo("GET", "/accounts").size();
    wheel(120);
    wheel(120);
    EXPECT_EQ(server->requestsTo("GET", "/accounts").size(), before) << "not pulled far enough yet";
    // The third notch brings the pull to 360 where 240 did nothing, and the count rises by exactly
    // one.
    wheel(120);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->requestsTo("GET", "/accounts").size() == before + 1; }, 5000));
}

TEST_F(FinanceSheetsTest, TheAccountFormSendsBranchOnlyForCashAndAParentOnlyWithARoot)
{
    // The demo chart has a root for every type, so the form always sends a parent here; the
    // rule for a type without a root is checked on the body itself.
    struct Case
    {
        const char *type;
        // The value held by the entry in the type dropdown, since `pick` searches by value and not
        // by position.
        int typeIndex;
        bool cash;
        QStringList keys;
    };
    // The keys are listed in the order they are sent, and the comparison is of whole lists, so a
    // missing, extra or moved key fails. The asset case is a cash box and has `branch_id`; the
    // liability case has not.
    const Case cases[] = {
        {"asset", 0, true, {"code", "name", "type", "is_cash", "parent_id", "branch_id"}},
        {"liability", 1, false, {"code", "name", "type", "is_cash", "parent_id"}},
    };
    int made = 0;
    for (const Case &c : cases) {
        // The roots are handed in by the test, one for each type it picks. A null `parent_id` is
        // what marks them as roots, and the form takes the parent it sends from here.
        auto task = showAccountForm(host, {json::object{{"id", 900}, {"type", "asset"}, {"parent_id", nullptr}},
                                           json::object{{"id", 901}, {"type", "liability"}, {"parent_id", nullptr}}});
        auto *form = sheet<AccountForm>();
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->cash()->isVisible()) << "the form starts on expenses";
        pick(form->type(), c.typeIndex);
        // Checked after the pick because visibility follows the type: only the asset case may show
        // the cash choice, whatever the form showed before.
        EXPECT_EQ(form->cash()->isVisible(), c.typeIndex == 0) << c.type;
        form->cash()->setChecked(c.cash);
        // The counter gives the codes 771 and 772, so the second account does not clash with the
        // first; the last check of the round reads the same counter.
        type(form->code(), QStringLiteral("77%1").arg(++made));
        type(form->name(), " New ");
        press(form->saveButton());
        const std::optional<json::object> account = TestSupport::await(std::move(task));
        ASSERT_TRUE(account) << c.type;
        const json::object body = posted("/accounts").last();
        EXPECT_EQ(jsonKeys(body), c.keys) << c.type;
        // The name was typed with a space on either side and must be sent trimmed.
        EXPECT_EQ(Json::text(body, "name"), "New");
        if (c.cash) {
            EXPECT_EQ(Json::intOpt(body, "branch_id"), 1) << "the owner's branch";
        }
        EXPECT_EQ(Json::text(*account, "code"), QStringLiteral("77%1").arg(made));
    }
}

TEST_F(FinanceSheetsTest, AnExpenseIsSavedAndTheBoxBalanceDrops)
{
    auto task = showExpenseSheet(host);
    auto *expense = sheet<ExpenseSheet>();
    ASSERT_TRUE(expense);
    // The amount has the focus from the start, so the user can type at once.
    EXPECT_TRUE(expense->amount()->lineEdit()->hasFocus());
    EXPECT_EQ(expense->paidFrom()->value(), kMainBox) << "the branch's default box";
    EXPECT_EQ(expense->chosenType(), 101);
    EXPECT_EQ(expense->type()->items().last().value, ExpenseSheet::kNewTypeValue) << "the owner may add types";

    // Saving without an amount must stop at the field's own check: the error appears and no
    // request leaves.
    press(expense->saveButton());
    EXPECT_EQ(expense->amount()->errorText(), "Required");
    EXPECT_TRUE(posted("/expenses").isEmpty());

    type(expense->amount(), "250");
    // Notes of nothing but spaces count as no notes, which is why `notes` is missing from the
    // expected keys.
    type(expense->notes(), "  ");
    press(expense->saveButton());
    TestSupport::await(std::move(task));
    const QList<json::object> sent = posted("/expenses");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(jsonKeys(sent[0]), (QStringList{"uuid", "expense_account_id", "paid_from_account_id", "amount"}));
    // 12,500 less the 250 paid.
    EXPECT_EQ(balance(kMainBox), 12250);
    EXPECT_TRUE(toasts(ToastKind::success).contains("Saved"));
    EXPECT_TRUE(Layers::openOn(window.get()).isEmpty());
}

TEST_F(FinanceSheetsTest, AShortBoxAsksWithTheServicesMessageAndCancelKeepsTheSheet)
{
    // The question shows the service's message word for word, so the service has to be told to
    // answer in English for the text below to match.
    services->api->setAcceptLanguage(QStringLiteral("en"));
    auto task = showExpenseSheet(host);
    auto *expense = sheet<ExpenseSheet>();
    ASSERT_TRUE(expense);
    type(expense->amount(), "20000");
    QTest::mouseClick(expense->saveButton(), Qt::LeftButton);
    // The sheet is one layer and the question the second. The save stays unfinished until the
    // question is answered, so the test waits for the layer and not for the save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Layers::openOn(window.get()).size() == 2; }, 5000));
    OverlayRoute *question = top();
    ASSERT_TRUE(question);
    QStringList words;
    for (QLabel *label : question->findChildren<QLabel *>())
        words << label->text();
    EXPECT_TRUE(words.contains("The cash box holds only 12500.")) << words.join(" | ").toStdString();
    EXPECT_TRUE(words.contains("Are you sure?"));

    QPushButton *cancel = nullptr;
    for (QPushButton *button : question->findChildren<QPushButton *>())
        if (button->text() == "Cancel")
            cancel = button;
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    motion.advance(300);
    // The button stops being busy when the save that asked the question has ended; checking for
    // toasts before that could miss one still to come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !expense->saveButton()->isBusy(); }, 5000));
    TestUi::settle();
    EXPECT_EQ(Layers::openOn(window.get()).size(), 1) << "the sheet stays";
    EXPECT_EQ(expense->amount()->text(), "20000");
    EXPECT_TRUE(toasts(ToastKind::success).isEmpty());
    EXPECT_TRUE(toasts(ToastKind::error).isEmpty());

    // Asked again, and confirmed: the same uuid goes with the confirmation.
    QTest::mouseClick(expense->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Layers::openOn(window.get()).size() == 2; }, 5000));
    QPushButton *confirm = nullptr;
    for (QPushButton *button : top()->findChildren<QPushButton *>())
        if (button->text() == "Confirm")
            confirm = button;
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    motion.advance(300);
    TestSupport::await(std::move(task));
    const QList<json::object> sent = posted("/expenses");
    // The first post is the cancelled attempt, the second is the new press that was asked about
    // again, and the third is its confirmation. So the first uuid stands alone, and the last two
    // share one and differ by `confirm_overdraft`.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[2].at("uuid"), sent[1].at("uuid"));
    EXPECT_NE(sent[1].at("uuid"), sent[0].at("uuid")) << "each press is a new expense";
    EXPECT_FALSE(sent[1].contains("confirm_overdraft"));
    EXPECT_EQ(sent[2].at("confirm_overdraft"), json::value(true));
    // 12,500 less 20,000: a confirmed expense may take the box below zero. It also shows that the
    // two unconfirmed posts booked nothing.
    EXPECT_EQ(balance(kMainBox), -7500);
}

// The line is drawn at whether the service answered. An error 500 is an answer, so it is shown and
// the user decides; silence until the timeout puts the expense in the outbox and counts as saved.
TEST_F(FinanceSheetsTest, NoAnswerQueuesOneRecordAndAServerFailureQueuesNothing)
{
    // The stalled request below ends by this timeout, so a short one keeps the test quick.
    services->api->setDefaultTimeout(std::chrono::milliseconds(300));
    server->inject("POST", "/expenses", FakeApi::Fault::answer(FakeApi::Response::error(500, "Boom")).times(1));
    auto task = showExpenseSheet(host);
    auto *expense = sheet<ExpenseSheet>();
    ASSERT_TRUE(expense);
    type(expense->amount(), "40");
    press(expense->saveButton());
    EXPECT_EQ(toasts(ToastKind::error), QStringList{"Boom"});
    EXPECT_EQ(services->sync->pendingCount(), 0);
    EXPECT_EQ(Layers::openOn(window.get()).size(), 1) << "the sheet stays with its input";

    // Has no `times(1)`, so the expense cannot get through by a repeated attempt and must stay
    // pending.
    server->inject("POST", "/expenses", FakeApi::Fault::stall());
    const qint64 before = sync->state().pending;
    press(expense->saveButton());
    TestSupport::await(std::move(task));
    EXPECT_EQ(services->sync->pendingCount(), 1);
    // The outbox and the holder that the screens watch are checked separately: the record has to
    // be stored, and the screens have to learn of it.
    EXPECT_EQ(sync->state().pending, before + 1);
    EXPECT_TRUE(toasts(ToastKind::success).contains("Saved"));
    // The user is told it was saved while the service's box still stands at its starting 12,500.
    EXPECT_EQ(balance(kMainBox), 12500) << "nothing reached the service";
}

TEST_F(FinanceSheetsTest, ANewExpenseTypeGetsTheNextFreeCodeAndIsChosen)
{
    auto task = showExpenseSheet(host);
    auto *expense = sheet<ExpenseSheet>();
    ASSERT_TRUE(expense);
    // Picking this entry opens a dialog for the name, and the dropdown falls back to the type
    // chosen before, 101. Until the new type exists, the sheet still holds a valid choice.
    pick(expense->type(), ExpenseSheet::kNewTypeValue);
    EXPECT_EQ(expense->type()->value(), 101) << "the entry is an action, not a choice";
    OverlayRoute *dialog = top();
    ASSERT_TRUE(dialog);
    auto *name = dialog->findChild<AppField *>("typeName");
    ASSERT_TRUE(name);
    type(name, "Fuel");
    QTest::keyClick(name->lineEdit(), Qt::Key_Return);
    motion.advance(300);
    // The sixth type marks the end of the whole chain: the account is created, the session is
    // loaded again and the sheet takes its types from it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return expense->types().size() == 6; }, 5000));
    const json::object body = posted("/accounts").last();
    // The demo's types have text codes, so the next integer code is 1.
    EXPECT_EQ(Json::text(body, "code"), "1");
    EXPECT_EQ(Json::intOpt(body, "parent_id"), 904);
    // The new type is last in the list and becomes the choice, both in the sheet's own value and
    // in what the dropdown shows.
    EXPECT_EQ(expense->chosenType(), Json::intOpt(expense->types().last(), "id"));
    EXPECT_EQ(expense->type()->value(), expense->chosenType());
    ASSERT_TRUE(session->session());
    EXPECT_EQ(session->session()->expenseAccounts().size(), 6) << "the session was refreshed";
    // No expense was saved, so the sheet is still open and has to be closed for its task to end.
    top()->dismiss();
    TestSupport::await(std::move(task));
}

TEST_F(FinanceSheetsTest, TransferAmountsAreBoundByTheSourceBox)
{
    auto task = showTransferSheet(host);
    auto *transfer = sheet<TransferSheet>();
    ASSERT_TRUE(transfer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->requestsTo("GET", "/accounts").isEmpty(); }, 5000));
    TestUi::settle();
    pick(transfer->from(), kSmallBox);
    pick(transfer->to(), kMainBox);

    // Zero is within the balance but is no amount to move: there is no preview, and the save stops
    // with the error for a bad number.
    type(transfer->amount(), "0");
    EXPECT_FALSE(transfer->preview()->isVisible()) << "no preview for nothing";
    press(transfer->saveButton());
    EXPECT_EQ(transfer->amount()->errorText(), "Enter a valid number");

    // One hundredth above the 100 in the box is enough: the preview turns red and Save is
    // disabled, so no request can be made from here.
    type(transfer->amount(), "100.01");
    EXPECT_TRUE(transfer->preview()->isVisible());
    EXPECT_TRUE(transfer->figures().over);
    EXPECT_TRUE(transfer->preview()->styleSheet().contains("#dc2626", Qt::CaseInsensitive));
    EXPECT_FALSE(transfer->saveButton()->isEnabled());

    // Exactly the balance is allowed and leaves 0, so the limit itself is still inside the range.
    type(transfer->amount(), "100");
    EXPECT_FALSE(transfer->figures().over);
    EXPECT_EQ(transfer->figures().sourceBalance - transfer->figures().amount, 0);
    EXPECT_TRUE(transfer->findChild<QLabel *>("fromLine")->text().contains("100 \u2192"));
    EXPECT_TRUE(transfer->saveButton()->isEnabled());
    press(transfer->saveButton());
    TestSupport::await(std::move(task));
    const json::object body = posted("/accounts/transfer").last();
    // No notes were typed, so the body has no key for them.
    EXPECT_EQ(jsonKeys(body), (QStringList{"from_account_id", "to_account_id", "amount"}));
    EXPECT_EQ(balance(kSmallBox), 0);
    // 12,500 and the 100 that came from the small box.
    EXPECT_EQ(balance(kMainBox), 12600);
}

// The sheet opens with the boxes known to the session and replaces them when the service's list
// arrives. The picks have to survive that exchange, while the balance must follow the fresh list.
TEST_F(FinanceSheetsTest, TheFreshListKeepsThePicksAndOneBoxAsksForTheOther)
{
    // Booked straight into the service's state, so the session knows nothing of it: it still says
    // 100 where the service now has 70.
    FakeApi::FinanceControl::recordExpense(server->state(),
                                           json::object{{"uuid", "x"}, {"expense_account_id", 101},
                                                        {"paid_from_account_id", kSmallBox}, {"amount", 30}},
                                           1);
    // Holding the list gives the test time to pick boxes while the sheet still works with the
    // session's figures.
    server->inject("GET", "/accounts", FakeApi::Fault::hold());
    auto task = showTransferSheet(host);
    auto *transfer = sheet<TransferSheet>();
    ASSERT_TRUE(transfer);
    pick(transfer->from(), kSmallBox);
    pick(transfer->to(), kBank);
    EXPECT_EQ(transfer->figures().sourceBalance, 100) << "the session's balance until the fresh list arrives";
    // A release before the request arrives would leave it held for good.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    server->releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfer->figures().sourceBalance == 70; }, 5000));
    EXPECT_EQ(transfer->from()->value(), kSmallBox);
    EXPECT_EQ(transfer->to()->value(), kBank);
    // The hint under the amount is built from the balance, so it too must have moved from 100 to
    // 70.
    EXPECT_TRUE(transfer->amount()->helper()->endsWith("70"));
    top()->dismiss();
    TestSupport::await(std::move(task));

    // A store with a single box: "To" starts empty and must be chosen.
    const QList<json::object> one{json::object{{"id", 7}, {"name", "Only"}, {"balance", 10}}};
    // Built directly, without the function that opens it as a layer, so that its list of boxes can
    // be set to just one.
    auto *lone = new TransferSheet(*services->api, one, nullptr, window.get());
    layout->addWidget(lone);
    type(lone->amount(), "5");
    // The single box is taken as the source without a pick, so this passes. It cannot also be the
    // destination, so "To" stays empty and fails.
    lone->from()->validate();
    EXPECT_TRUE(lone->to()->validate() == false);
    EXPECT_EQ(lone->to()->errorText(), "Required");
    EXPECT_EQ(lone->from()->errorText(), std::nullopt);
}

TEST_F(FinanceSheetsTest, APaymentBodyFollowsWhatTheSheetWasOpenedFor)
{
    // For an invoice: "Collect", the due line, and no direction.
    server->state().append("invoices", json::object{{"id", 40}, {"number", "INV-40"}, {"type", "sale"}, {"contact_id", 1}});
    // Opened with an invoice and no contact; the amount due is filled in beforehand as `150.00`.
    auto forInvoice = showRecordPayment(host, 150.0, std::nullopt, QStringLiteral("in"), 40);
    auto *sheetView = sheet<RecordPaymentSheet>();
    ASSERT_TRUE(sheetView);
    EXPECT_EQ(sheetView->findChild<QLabel *>("title")->text(), "Collect");
    EXPECT_EQ(sheetView->findChild<QLabel *>("due")->text(), "Due: 150");
    EXPECT_EQ(sheetView->amount()->text(), "150.00");
    // The sheet leaves the box unset, yet the body below carries an account: the default is worked
    // out on saving and follows the method.
    EXPECT_EQ(sheetView->cashBox()->value(), std::nullopt) << "\"Select\" until a box is chosen";
    press(sheetView->saveButton());
    const std::optional<json::object> saved = TestSupport::await(std::move(forInvoice));
    ASSERT_TRUE(saved);
    EXPECT_EQ(Json::text(*saved, "invoice_number"), "INV-40");
    json::object body = posted("/payments").last();
    EXPECT_EQ(jsonKeys(body), (QStringList{"invoice_id", "account_id", "method", "amount"}));
    EXPECT_EQ(Json::intOpt(body, "account_id"), kMainBox) << "cash falls to the branch's default box";

    // For a contact, paying out by card with the required reference.
    auto toContact = showRecordPayment(host, std::nullopt, 1, QStringLiteral("out"));
    sheetView = sheet<RecordPaymentSheet>();
    ASSERT_TRUE(sheetView);
    EXPECT_EQ(sheetView->findChild<QLabel *>("title")->text(), "Pay");
    EXPECT_FALSE(sheetView->findChild<QLabel *>("due"));
    EXPECT_FALSE(sheetView->reference()) << "cash asks for no reference";
    QStringList chips;
    for (ChoiceChip *chip : sheetView->chips())
        chips << chip->objectName();
    EXPECT_EQ(chips, (QStringList{"method:cash", "method:card", "method:instapay", "method:wallet"}));
    // `reference()` is null for cash and exists once this method is chosen, so it has to be asked
    // for again after a change of method and not kept in a variable.
    sheetView->chooseMethod("instapay");
    ASSERT_TRUE(sheetView->reference());
    EXPECT_EQ(sheetView->reference()->label(), "Transfer reference");
    type(sheetView->amount(), "20");
    // Spaces do not satisfy the required reference; the sheet stays open and the payment is not
    // sent.
    type(sheetView->reference(), "  ");
    press(sheetView->saveButton());
    EXPECT_EQ(sheetView->reference()->errorText(), "Required");
    type(sheetView->reference(), "IP-1");
    // Going to card and back drops `IP-1`, so a reference typed for one method cannot be sent with
    // another.
    sheetView->chooseMethod("card");
    sheetView->chooseMethod("instapay");
    EXPECT_EQ(sheetView->reference()->text(), "") << "switching methods empties the reference";
    type(sheetView->reference(), " IP-2 ");
    type(sheetView->notes(), "   ");
    press(sheetView->saveButton());
    ASSERT_TRUE(TestSupport::await(std::move(toContact)));
    body = posted("/payments").last();
    // The blank notes are left out, and the reference is sent without its outer spaces.
    EXPECT_EQ(jsonKeys(body), (QStringList{"contact_id", "direction", "account_id", "method", "amount", "reference"}));
    EXPECT_EQ(Json::text(body, "direction"), "out");
    EXPECT_EQ(Json::text(body, "reference"), "IP-2");
    EXPECT_EQ(Json::intOpt(body, "account_id"), kBank) << "instapay goes to the bank box";
    // 48,250.50 less the 20 paid out.
    EXPECT_EQ(balance(kBank), 48230.5);
}

TEST_F(FinanceSheetsTest, EnterInAnyPaymentFieldSavesAsTheButtonDoes)
{
    struct Case
    {
        const char *name;
        const char *method;
        // A pointer to the getter and not to a field: the reference field does not exist until the
        // method is chosen, so the getter is called after that.
        AppField *(RecordPaymentSheet::*field)() const;
    };
    const Case cases[] = {
        {"amount", "cash", &RecordPaymentSheet::amount},
        {"notes", "cash", &RecordPaymentSheet::notes},
        {"reference", "instapay", &RecordPaymentSheet::reference},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = posted("/payments").size();
        auto saving = showRecordPayment(host, 25.0, 1, QStringLiteral("in"));
        auto *sheetView = sheet<RecordPaymentSheet>();
        ASSERT_TRUE(sheetView);
        sheetView->chooseMethod(QString::fromLatin1(c.method));
        // Filled in whenever it is there, as an empty reference would stop the save before the
        // Enter key is put to the test.
        if (sheetView->reference())
            type(sheetView->reference(), "IP-9");
        AppField *field = (sheetView->*c.field)();
        ASSERT_TRUE(field);
        field->lineEdit()->setFocus();
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        const std::optional<json::object> saved = TestSupport::await(std::move(saving));
        ASSERT_TRUE(saved);
        // Exactly one more: Enter must not save twice, for instance through both the field and a
        // default button.
        ASSERT_EQ(posted("/payments").size(), before + 1);
        EXPECT_EQ(Json::num(posted("/payments").last(), "amount"), 25);
    }
}

TEST_F(FinanceSheetsTest, AFailedPaymentKeepsTheSheetAndWhatWasTyped)
{
    server->inject("POST", "/payments", FakeApi::Fault::answer(FakeApi::Response::error(500, "Down.")).times(1));
    auto saving = showRecordPayment(host, std::nullopt, 1, QStringLiteral("in"));
    auto *sheetView = sheet<RecordPaymentSheet>();
    ASSERT_TRUE(sheetView);
    type(sheetView->amount(), "40");
    type(sheetView->notes(), "Rent share");
    press(sheetView->saveButton());
    // The same object and not a new sheet of the same kind, so what was typed is kept and not
    // filled in again.
    EXPECT_EQ(sheet<RecordPaymentSheet>(), sheetView) << "the sheet stays open";
    EXPECT_EQ(sheetView->amount()->text(), "40");
    EXPECT_EQ(sheetView->notes()->text(), "Rent share");
    EXPECT_FALSE(toasts(ToastKind::error).isEmpty());
    EXPECT_TRUE(sheetView->saveButton()->isEnabled()) << "pressable again";

    press(sheetView->saveButton());
    const std::optional<json::object> saved = TestSupport::await(std::move(saving));
    ASSERT_TRUE(saved);
    // The fault was used up by the first press. The failed post is counted as well, which makes
    // two.
    EXPECT_EQ(posted("/payments").size(), 2);
}


TEST_F(FinanceSheetsTest, AFailedTransferKeepsTheSheetAndMovesNothing)
{
    struct Case
    {
        const char *name;
        FakeApi::Fault fault;
        const char *told;
    };
    // Three ways to fail and the message each must give. The refusal shows the text for the field,
    // "Too much.", and not the general "Invalid."; a dropped connection gives no answer, so the
    // message speaks of doubt and not of failure.
    const Case cases[] = {
        {"server failure", FakeApi::Fault::answer(FakeApi::Response::error(500, "Down.")), "Down."},
        {"refused", FakeApi::Fault::answer(FakeApi::Response::error(422, "Invalid.", json::object{{"amount", json::array{"Too much."}}})),
         "Too much."},
        {"connection dropped", FakeApi::Fault::drop(), "Not sure it was saved: check before trying again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew in each round because the round before ended with a successful transfer of 10:
        // the box starts the rounds with 100, 90 and 80.
        const double small = balance(kSmallBox);
        const qsizetype sent = posted("/accounts/transfer").size();
        server->inject("POST", "/accounts/transfer", c.fault.times(1));
        auto saving = showTransferSheet(host);
        auto *transfer = sheet<TransferSheet>();
        ASSERT_TRUE(transfer);
        // Waits for the service's list of five boxes, so the picks are made on the final list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return transfer->boxes().size() == 5; }, 5000));
        TestUi::settle();
        pick(transfer->from(), kSmallBox);
        pick(transfer->to(), kMainBox);
        type(transfer->amount(), "10");
        type(transfer->notes(), "Float");
        press(transfer->saveButton());
        EXPECT_EQ(sheet<TransferSheet>(), transfer) << "the sheet stays open";
        EXPECT_EQ(transfer->from()->value(), kSmallBox);
        EXPECT_EQ(transfer->to()->value(), kMainBox);
        EXPECT_EQ(transfer->amount()->text(), "10");
        EXPECT_TRUE(toasts(ToastKind::error).contains(QString::fromUtf8(c.told))) << toasts(ToastKind::error).join(" | ").toStdString();
        EXPECT_EQ(balance(kSmallBox), small) << "nothing moved";
        EXPECT_TRUE(transfer->saveButton()->isEnabled()) << "pressable again";

        // The second press goes through in all three cases. After the dropped connection the sheet
        // first looks the transfer up, finds that nothing was booked, and then sends it, so here
        // too there are two posts and 10 moved.
        press(transfer->saveButton());
        TestSupport::await(std::move(saving));
        EXPECT_EQ(posted("/accounts/transfer").size(), sent + 2);
        EXPECT_EQ(balance(kSmallBox), small - 10);
    }

    // Closed while the post is out, then refused: the answer finds no sheet and moves nothing.
    const double beforeClosing = balance(kSmallBox);
    // Keeps the request waiting at the service and answers it with a failure once released, so the
    // sheet can be closed in between.
    server->inject("POST", "/accounts/transfer", FakeApi::Fault::hold(FakeApi::Response::error(500, "Down.")).times(1));
    auto saving = showTransferSheet(host);
    // A guarded pointer, since the sheet may be destroyed further down while this variable is
    // still in scope.
    QPointer<TransferSheet> transfer = sheet<TransferSheet>();
    ASSERT_TRUE(transfer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfer->boxes().size() == 5; }, 5000));
    pick(transfer->from(), kSmallBox);
    pick(transfer->to(), kMainBox);
    type(transfer->amount(), "5");
    transfer->saveButton()->click();
    // Until the request is held, dismissing would test a sheet closed before sending and not one
    // closed while waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    top()->dismiss();
    TestSupport::await(std::move(saving));
    server->releaseHeld();
    // The late answer has no sheet or task left to wait on, so real time is given for it to arrive
    // and show whether it does harm.
    QTest::qWait(200);
    TestUi::settle();
    EXPECT_EQ(balance(kSmallBox), beforeClosing);
    EXPECT_FALSE(sheet<TransferSheet>());
}

// The service books the money and the answer is lost on the way back. The second press of Save
// learns that from the service and sends nothing more; when the first one never arrived, it
// goes again. Either way the service holds the movement once.
TEST_F(FinanceSheetsTest, ASaveWhoseAnswerWasLostIsLookedUpBeforeItGoesAgain)
{
    server->state().append("invoices", json::object{{"id", 40}, {"number", "INV-40"}, {"type", "sale"}, {"contact_id", 1}});
    // Counts the rows of a table in which `key` has this value. It works on the service's state,
    // so it sees a payment even when the sheet never got the answer.
    const auto rowsWhere = [this](const char *table, const char *key, qint64 value) {
        qsizetype count = 0;
        for (const json::value &row : server->state().rows(table))
            count += Json::intOpt(row.as_object(), key) == value ? 1 : 0;
        return count;
    };
    // Drops the saved payment from the result so that payments and transfers can share one `open`
    // signature. The lambda is a coroutine and reaches `this` through its closure, so it has to
    // stay alive until the task has ended; as a local of the test it does.
    const auto pay = [this](std::optional<qint64> contact, std::optional<qint64> invoice) -> QCoro::Task<> {
        QCoro::Task<std::optional<json::object>> sheet = showRecordPayment(host, std::nullopt, contact, QStringLiteral("in"), invoice);
        co_await std::move(sheet);
    };
    struct Sheet
    {
        const char *name;
        const char *path;
        std::function<QCoro::Task<>()> open;
        // Fills the sheet on top and hands back its Save button.
        std::function<AsyncButton *()> fill;
        // How many records of this kind the service holds now; called before and after, as the
        // rounds leave theirs behind.
        std::function<qsizetype()> records;
    };
    const QString savedFirstTime = QStringLiteral("It was saved the first time: nothing was sent again.");
    const Sheet sheets[] = {
        {"a contact's payment", "/payments", [&] { return pay(1, std::nullopt); },
         [this] {
             auto *view = sheet<RecordPaymentSheet>();
             type(view->amount(), "37");
             return view->saveButton();
         },
         [&] { return rowsWhere("payments", "contact_id", 1); }},
        {"an invoice's payment", "/payments", [&] { return pay(std::nullopt, 40); },
         [this] {
             auto *view = sheet<RecordPaymentSheet>();
             type(view->amount(), "37");
             return view->saveButton();
         },
         [&] { return rowsWhere("payments", "invoice_id", 40); }},
        {"a transfer", "/accounts/transfer", [this] { return showTransferSheet(host); },
         [this] {
             auto *transfer = sheet<TransferSheet>();
             // An expectation and not an assertion: the lambda returns a button, and a fatal
             // assertion is allowed only where nothing is returned.
             EXPECT_TRUE(QTest::qWaitFor([&] { return transfer->boxes().size() == 5; }, 5000));
             pick(transfer->from(), kSmallBox);
             pick(transfer->to(), kMainBox);
             type(transfer->amount(), "10");
             return transfer->saveButton();
         },
         [this] { return qsizetype(server->state().rows("transfers").size()); }},
    };
    struct Wire
    {
        const char *name;
        FakeApi::Fault fault;
        bool booked;
    };
    // To the sheet the two look the same, a request without an answer. Whether the service booked
    // it can be learnt only by asking, which is what the second press is tested for.
    const Wire wires[] = {
        {"booked, answer lost", FakeApi::Fault::loseReply(), true},
        {"never booked", FakeApi::Fault::drop(), false},
    };
    for (const Sheet &s : sheets) {
        for (const Wire &w : wires) {
            SCOPED_TRACE(std::string(s.name) + ", " + w.name);
            const qsizetype before = s.records();
            const qsizetype posts = posted(QString::fromLatin1(s.path)).size();
            server->inject("POST", QString::fromLatin1(s.path), w.fault.times(1));
            QCoro::Task<> task = s.open();
            AsyncButton *save = s.fill();
            ASSERT_TRUE(save);
            // Toasts of earlier rounds are still recorded, so those seen so far are noted and only
            // the new ones are compared.
            TestToasts::Seen earlier = TestToasts::seen();
            press(save);
            EXPECT_EQ(TestToasts::since(earlier), QStringList{"Not sure it was saved: check before trying again."});
            ASSERT_EQ(Layers::openOn(window.get()).size(), 1) << "the sheet stays";
            // Confirms that the fault did what its case says before the second press is judged by
            // it.
            EXPECT_EQ(s.records(), before + (w.booked ? 1 : 0));

            earlier = TestToasts::seen();
            press(save);
            TestSupport::await(std::move(task));
            EXPECT_EQ(s.records(), before + 1) << "held once";
            // When the first post was booked, the second press sends none and the total is one;
            // when it was dropped, the total is two. The message about the first time belongs to
            // the former alone.
            EXPECT_EQ(posted(QString::fromLatin1(s.path)).size(), posts + (w.booked ? 1 : 2));
            EXPECT_EQ(TestToasts::since(earlier).contains(savedFirstTime), w.booked);
        }
    }
}

// A box moved by something else while the transfer was in doubt: the balances cannot tell, so
// the user is asked, with the transfer named, before it goes again.
TEST_F(FinanceSheetsTest, ATransferTheBalancesCannotPlaceIsSentAgainOnlyWhenTheUserSaysSo)
{
    std::optional<QCoro::Task<>> saving;
    TransferSheet *transfer = nullptr;
    // The small box goes from 100 to 90 by the transfer and to 95 by the 5 that arrive after it.
    // That is neither the balance before nor the one the transfer alone would leave, so the sheet
    // has to ask.
    ASSERT_NO_FATAL_FAILURE(transferInDoubt(saving, transfer, kSmallBox, kMainBox, kBank));

    // Presses Save, checks the wording of the question and answers it with the button of the given
    // object name. It returns when the save is over, so the transfers can be counted right after.
    const auto answer = [&](const char *button) {
        QTest::mouseClick(transfer->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Layers::openOn(window.get()).size() == 2; }, 5000));
        OverlayRoute *question = top();
        QStringList words;
        for (QLabel *label : question->findChildren<QLabel *>())
            words << label->text();
        // U+2068 and U+2069 isolate each box name, so Arabic letters cannot change the order of
        // the names and the arrow around them.
        EXPECT_TRUE(words.contains(QString::fromUtf8(
            "It may already be saved: \u2068خزينة مدينة نصر\u2069 \u2192 \u2068خزينة وسط البلد\u2069: 10. Save it again?")))
            << words.join(" | ").toStdString();
        QPushButton *chosen = question->findChild<QPushButton *>(button);
        EXPECT_TRUE(chosen);
        QTest::mouseClick(chosen, Qt::LeftButton);
        motion.advance(300);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !transfer->saveButton()->isBusy(); }, 5000));
        TestUi::settle();
    };
    // Cancelling sends nothing and also forgets nothing: the transfer stays in doubt, so the next
    // press asks the same question again.
    answer("cancel");
    EXPECT_EQ(Layers::openOn(window.get()).size(), 1) << "kept back: the sheet stays";
    EXPECT_EQ(server->state().rows("transfers").size(), 2u) << "the first and the other one";

    answer("confirm");
    // Needed to let the sheet finish closing after the confirmed save; the count of three is the
    // earlier two and this one.
    TestSupport::await(std::move(*saving));
    EXPECT_EQ(server->state().rows("transfers").size(), 3u) << "sent again as the user chose";
}

// The question that decides whether money moves again names the transfer as it goes: the box
// it leaves first in the window's reading order and the arrow pointing on to the box it enters,
// with Arabic box names in an English window as in an Arabic one.
TEST_F(FinanceSheetsTest, ATransferInDoubtNamesItsBoxesFromSourceToDestination)
{
    const QString source = QString::fromUtf8("خزينة مدينة نصر");
    const QString destination = QString::fromUtf8("خزينة وسط البلد");
    const struct
    {
        const char *name;
        QLocale locale;
        Qt::LayoutDirection direction;
    } windows[] = {{"English", TestUi::english(), Qt::LeftToRight},
                   {"Egyptian", TestUi::egyptian(), Qt::RightToLeft},
                   {"standard Arabic", TestUi::standardArabic(), Qt::RightToLeft}};
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        // Replaces the window and `host`, which is why the round before must have closed its sheet
        // and awaited its task.
        show(w.locale, {1024, 768});
        std::optional<QCoro::Task<>> saving;
        TransferSheet *transfer = nullptr;
        ASSERT_NO_FATAL_FAILURE(transferInDoubt(saving, transfer, kSmallBox, kMainBox, kBank));
        QTest::mouseClick(transfer->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Layers::openOn(window.get()).size() == 2; }, 5000));
        OverlayRoute *question = top();
        QLabel *asked = nullptr;
        // The question has several labels; the one naming the source box is the one to measure.
        for (QLabel *label : question->findChildren<QLabel *>())
            if (label->text().contains(source))
                asked = label;
        ASSERT_TRUE(asked);
        const QString text = asked->text();
        EXPECT_EQ(asked->layoutDirection(), w.direction);

        // Where the middle of each name and the arrow stand on the line the label draws.
        QTextLayout layout(text, asked->font());
        QTextOption option;
        option.setTextDirection(asked->layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QTextLine line = layout.lineAt(0);
        // The centre of one character, taken between the cursor places before and after it. The
        // mean is the same whether the character runs left to right or right to left.
        const auto xOf = [&](int at) { return (line.cursorToX(at) + line.cursorToX(at + 1)) / 2; };
        const int sourceAt = int(text.indexOf(source));
        const int destinationAt = int(text.indexOf(destination));
        // The text may hold either arrow. A search that finds nothing gives -1, so the larger
        // result is the place of the arrow that is there, and -1 remains only when both are
        // missing.
        const int arrowAt = int(std::max(text.indexOf(QChar(0x2192)), text.indexOf(QChar(0x2190))));
        ASSERT_GE(arrowAt, 0) << text.toStdString();
        // A letter from the middle of the name stands for the whole of it, away from the edges
        // where the direction changes.
        const qreal from = xOf(sourceAt + int(source.size()) / 2);
        const qreal to = xOf(destinationAt + int(destination.size()) / 2);
        const qreal arrow = xOf(arrowAt);
        // In a left-to-right window the source must stand at the smaller x, in a right-to-left one
        // at the larger.
        EXPECT_EQ(w.direction == Qt::LeftToRight, from < to) << "the source reads first: " << text.toStdString();
        EXPECT_TRUE(std::min(from, to) < arrow && arrow < std::max(from, to)) << "the arrow stands between the boxes";
        // The right arrow is correct exactly when the destination lies to the right of the source,
        // and the left arrow otherwise.
        EXPECT_EQ(text.at(arrowAt) == QChar(0x2192), from < to) << "the arrow points at the destination";

        // The question is cancelled, the save is left to end, and then the sheet is closed and
        // awaited, so that nothing still runs on the window when the next round replaces it.
        QTest::mouseClick(question->findChild<QPushButton *>("cancel"), Qt::LeftButton);
        motion.advance(300);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !transfer->saveButton()->isBusy(); }, 5000));
        top()->dismiss();
        TestSupport::await(std::move(*saving));
    }
}
