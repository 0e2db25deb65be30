// Writes whose answer was lost, across the screens that send them: the doubt outlives the sheet
// and the program, and a write goes out only from its sheet, in its session.

#include "core/errors/uncaught.h"
#include "core/storage/local_db.h"
#include "features/contacts/ui/contact_form.h"
#include "features/finance/ui/expense_sheet.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/finance/ui/record_payment_sheet.h"
#include "features/finance/ui/transfer_sheet.h"
#include "features/hr/ui/pay_dialogs.h"
#include "core/widgets/lists/api_paged_list.h"
#include "features/hr/ui/payroll_tab.h"
#include "features/pos/ui/pos_toolbar.h"
#include "features/products/ui/import/import_wizard_page.h"
#include "features/products/ui/import/wizard_parts.h"
#include "finance_routes.h"
#include "support/xlsx_tools.h"

#include <QKeyEvent>

#include <deque>

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

constexpr qint64 kMainBox = 2;
constexpr qint64 kSmallBox = 4;
constexpr qint64 kInvoice = 40;
constexpr qint64 kOwner = 1;
const QString kSavedFirstTime = QStringLiteral("It was saved the first time: nothing was sent again.");
const QString kNotSure = QStringLiteral("Not sure it was saved: check before trying again.");

// 600 products without barcodes: two batches, each row a new product however often it is sent.
QByteArray plainProducts()
{
    return XlsxTools::make(QStringLiteral(R"(
book = openpyxl.Workbook()
ws = book.active
ws.append(['Name', 'Price'])
for i in range(600):
    ws.append(['Doubt %03d' % i, i + 1])
save(book)
)"));
}

class WriteDoubtsTest : public FinanceUiTest
{
protected:
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        server->state().append("invoices", json::object{{"id", kInvoice}, {"number", "INV-40"}, {"type", "sale"}, {"contact_id", 1}});
    }

    // The program closed and started again on the same device: its database file and stored
    // session, new services, holders and window.
    void restart()
    {
        window.reset();
        TestUi::settle();
        sync.reset();
        session.reset();
        services.reset();
        createServices();
        session = std::make_unique<SessionCubit>(AuthRepository(*services->api), *services->api,
                                                 *services->secureStore, *services->db);
        await(session->restore());
        ASSERT_TRUE(session->session());
        sync = std::make_unique<SyncCubit>(*services->sync, connectivity, *services->clock);
        show(TestUi::english(), {1024, 768});
    }

    // Another store's owner on the device, after the user signed out.
    void handOver()
    {
        await(session->logout());
        await(session->login(SeedUsers::otherStoreEmail, SeedUsers::otherStorePassword));
        ASSERT_EQ(session->session()->tenantId(), 2);
    }

    qsizetype rowsWhere(const char *table, const char *key, const QString &value)
    {
        qsizetype count = 0;
        for (const json::value &row : server->state().rows(table))
            count += Json::text(row.as_object(), key) == value ? 1 : 0;
        return count;
    }
    qsizetype rowsWhere(const char *table, const char *key, double value)
    {
        qsizetype count = 0;
        for (const json::value &row : server->state().rows(table))
            count += row.as_object().contains(key) && Json::num(row.as_object(), key) == value ? 1 : 0;
        return count;
    }
    // The owner's shifts, a closed one counting twice: an opening or a closing sent twice shows.
    qsizetype ownerShifts()
    {
        qsizetype count = 0;
        for (const json::value &row : server->state().rows("shifts"))
            if (Json::intOpt(row.as_object(), "user_id") == kOwner)
                count += Json::text(row.as_object(), "status") == u"closed" ? 2 : 1;
        return count;
    }

    void escape()
    {
        if (OverlayRoute *route = top())
            QTest::keyClick(route, Qt::Key_Escape);
        motion.advance(300);
        TestUi::settle();
    }

    // One screen that sends a write: opened afresh and filled alike each time.
    struct Screen
    {
        const char *name;
        QString method;
        QString path;
        // Opens the screen and fills it; hands back what saves it.
        std::function<std::function<void()>()> open;
        // Leaves it as a user would.
        std::function<void()> close;
        // What the service holds of the write.
        std::function<qsizetype()> held;
        // How many the write makes.
        qsizetype makes = 1;
        // How many of them the first Save booked, none when all.
        std::optional<qsizetype> firstBooks = std::nullopt;
        // What the first Save says.
        QString firstSays = kNotSure;
    };

    // Presses and waits until the button's work is over.
    std::function<void()> pressing(AsyncButton *button)
    {
        return [this, button] {
            ASSERT_TRUE(button);
            press(button);
        };
    }

    QList<Screen> screens();

    // Every write that reached the service, sign-ins and sign-outs aside.
    qsizetype writesSent() const
    {
        qsizetype count = 0;
        for (const FakeApi::Request &request : server->requests())
            count += request.method != QLatin1String("GET") && !request.path.startsWith(QLatin1String("/auth/")) ? 1 : 0;
        return count;
    }

    // The screens' own tasks, kept until the case ends: each completes when its screen closes.
    void keep(QCoro::Task<> task)
    {
        tasks.push_back(std::move(task));
    }
    std::deque<QCoro::Task<>> tasks;
    int m_round = 0;
    QPointer<PayrollTab> tab;
    QPointer<ImportWizardPage> wizard;
};

QList<WriteDoubtsTest::Screen> WriteDoubtsTest::screens()
{
    const auto sheetTask = [this](QCoro::Task<> task) { keep(std::move(task)); };
    const auto payment = [this, sheetTask](std::optional<qint64> contact, std::optional<qint64> invoice, const char *amount) {
        return [this, sheetTask, contact, invoice, amount]() -> std::function<void()> {
            sheetTask([](QWidget *host, std::optional<qint64> contact, std::optional<qint64> invoice) -> QCoro::Task<> {
                QCoro::Task<std::optional<json::object>> sheet =
                    showRecordPayment(host, std::nullopt, contact, QStringLiteral("in"), invoice);
                co_await std::move(sheet);
            }(host, contact, invoice));
            auto *view = sheet<RecordPaymentSheet>();
            EXPECT_TRUE(view);
            if (!view)
                return [] {};
            type(view->amount(), QString::fromLatin1(amount));
            return pressing(view->saveButton());
        };
    };
    const auto escaping = [this] { escape(); };
    // The shift sheet opens or closes the owner's shift, whichever the service says is due.
    const auto shift = [this, sheetTask](const char *counted) {
        return [this, sheetTask, counted] {
            sheetTask(showShiftDialog(host));
            EXPECT_TRUE(QTest::qWaitFor([this] { return sheet<QWidget>() && top()->findChild<AsyncButton *>("submit"); }, 5000));
            type(top()->findChild<AppField *>("amount"), QString::fromLatin1(counted));
            return pressing(top()->findChild<AsyncButton *>("submit"));
        };
    };
    // A contact of its own each time the screens are made: the service refuses a phone it holds.
    ++m_round;
    const QString contactName = QStringLiteral("Doubt Foods %1").arg(m_round);
    const QString contactPhone = QStringLiteral("0105551234%1").arg(m_round);
    const qint64 draft = [this] {
        for (const json::value &row : server->state().rows("payrolls"))
            if (Json::text(row.as_object(), "status") == u"draft")
                return Json::integer(row.as_object(), "id");
        return qint64(0);
    }();
    return {
        {"a collected payment", "POST", "/payments", payment(1, std::nullopt, "37"), escaping,
         [this] { return rowsWhere("payments", "amount", 37); }},
        {"an invoice's payment", "POST", "/payments", payment(std::nullopt, kInvoice, "20"), escaping,
         [this] { return rowsWhere("payments", "invoice_id", kInvoice); }},
        {"a transfer", "POST", "/accounts/transfer",
         [this, sheetTask] {
             sheetTask(showTransferSheet(host));
             auto *transfer = sheet<TransferSheet>();
             EXPECT_TRUE(transfer && QTest::qWaitFor([&] { return transfer->boxes().size() == 5; }, 5000));
             pick(transfer->from(), kSmallBox);
             pick(transfer->to(), kMainBox);
             type(transfer->amount(), "10");
             return pressing(transfer->saveButton());
         },
         escaping, [this] { return qsizetype(server->state().rows("transfers").size()); }},
        {"an expense", "POST", "/expenses",
         [this, sheetTask] {
             sheetTask(showExpenseSheet(host));
             auto *expense = sheet<ExpenseSheet>();
             EXPECT_TRUE(expense);
             type(expense->amount(), "55");
             return pressing(expense->saveButton());
         },
         // Kept in the outbox under its uuid, which the service books once.
         escaping, [this] { return rowsWhere("expenses", "amount", 55); }, 1, std::nullopt, QStringLiteral("Saved")},
        {"a new contact", "POST", "/contacts",
         [this, sheetTask, contactName, contactPhone] {
             sheetTask([](QWidget *host) -> QCoro::Task<> {
                 QCoro::Task<std::optional<json::object>> form = showContactForm(host);
                 co_await std::move(form);
             }(host));
             auto *form = sheet<ContactForm>();
             EXPECT_TRUE(form);
             type(form->field("name"), contactName);
             type(form->field("phone"), contactPhone);
             return pressing(form->saveButton());
         },
         escaping, [this, contactName] { return rowsWhere("contacts", "name", contactName); }},
        {"a shift opened", "POST", "/shifts/open", shift("100"), escaping, [this] { return ownerShifts(); }},
        {"a shift closed", "POST", "/shifts/close", shift("80"), escaping, [this] { return ownerShifts(); }},
        {"a salary paid", "POST", QStringLiteral("/payrolls/%1/pay").arg(draft),
         [this, draft]() -> std::function<void()> {
             tab = new PayrollTab(*services->api, services->clock.get());
             layout->addWidget(tab);
             TestUi::settle();
             return [this, draft] {
                 // The dialog opens only when nothing of this salary is in doubt, or it did not land.
                 keep(tab->state()->pay(tab, json::object{{"id", draft}, {"net", 1000}}));
                 QCoro::Task<> *paying = &tasks.back();
                 ASSERT_TRUE(QTest::qWaitFor([this, paying] { return sheet<PayDialog>() || paying->isReady(); }, 8000));
                 if (auto *dialog = sheet<PayDialog>())
                     QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
                 EXPECT_TRUE(QTest::qWaitFor([this, paying] { return paying->isReady() && !tab->state()->busy(); }, 8000));
                 TestUi::settle();
             };
         },
         [this] { delete tab; },
         [this, draft] {
             const json::object *payroll = server->state().findById("payrolls", draft);
             return qsizetype(payroll && Json::text(*payroll, "status") == u"paid" ? 1 : 0);
         }},
        {"an import", "POST", "/products/import",
         [this]() -> std::function<void()> {
             wizard = new ImportWizardPage(*services, productSpec());
             layout->addWidget(wizard);
             TestUi::settle();
             await(wizard->cubit()->load(plainProducts()));
             wizard->cubit()->toReview();
             return [this] {
                 Uncaught::detach(wizard->save());
                 EXPECT_TRUE(QTest::qWaitFor([this] {
                     const auto *review = std::get_if<ImportReview>(&wizard->cubit()->state());
                     return !review || !review->saving;
                 }, 20000));
                 TestUi::settle();
             };
         },
         [this] { delete wizard; },
         [this] {
             qsizetype count = 0;
             for (const json::value &row : server->state().rows("products"))
                 count += Json::text(row.as_object(), "name").startsWith(u"Doubt ") ? 1 : 0;
             return count;
         },
         600, 500},
    };
}


void generatePayrolls(ApiClient &api, const Clock &clock)
{
    await(api.post(QStringLiteral("/payrolls/generate"),
                   json::value(json::object{{"period", Json::jstr(clock.now().toString(QStringLiteral("yyyy-MM")))}})));
}

} // namespace

// The service books the write and its answer is lost. The user closes the screen, opens it
// again (or the program starts again in between) and saves the same thing: the service's records
// are read first and the write is held once.
TEST_F(WriteDoubtsTest, AWriteWhoseAnswerWasLostIsHeldOnceFromAScreenOpenedAfreshOrAfterARestart)
{
    for (const bool restarted : {false, true}) {
        generatePayrolls(*services->api, *services->clock);
        for (const Screen &s : screens()) {
            SCOPED_TRACE(std::string(s.name) + (restarted ? ", program restarted" : ", screen opened again"));
            const qsizetype before = s.held();
            server->inject(s.method, s.path, FakeApi::Fault::loseReply().times(1));
            TestToasts::Seen earlier = TestToasts::seen();
            s.open()();
            EXPECT_TRUE(TestToasts::since(earlier).contains(s.firstSays)) << TestToasts::since(earlier).join(" | ").toStdString();
            EXPECT_EQ(s.held(), before + s.firstBooks.value_or(s.makes)) << "booked, the answer lost";
            s.close();
            TestUi::settle();
            if (restarted)
                restart();

            earlier = TestToasts::seen();
            s.open()();
            EXPECT_EQ(s.held(), before + s.makes) << "held once";
            if (wizard) {
                const auto *done = std::get_if<ImportDone>(&wizard->cubit()->state());
                ASSERT_TRUE(done);
                EXPECT_EQ(done->settled, 500) << "the batch the records show";
                EXPECT_EQ(done->created, 100) << "the batch the service answered";
                EXPECT_EQ(done->updated, 0);
                TestUi::settle();
                auto *view = qobject_cast<WizardDone *>(wizard->stepView());
                ASSERT_TRUE(view && view->settledNote());
                EXPECT_EQ(view->settledNote()->text(),
                          "500 row(s) were saved in a batch whose answer was lost, as the store's records show: how "
                          "many of them were added or updated, and whether any was turned down, is not known.");
            } else {
                EXPECT_TRUE(TestToasts::since(earlier).contains(kSavedFirstTime))
                    << TestToasts::since(earlier).join(" | ").toStdString();
            }
            s.close();
            TestUi::settle();
            server->clearFaults();
            EXPECT_EQ(services->db->count(LocalDb::doubts), 0) << "settled by the service's records";
        }
    }
}

// The look before a first send, or the read-back before a second, is slow. Meanwhile the user
// leaves the screen, and signs out, and the owner of another store signs in. When the answer
// comes nothing is sent: not under the new owner's token, not with the first store's boxes.
// Leaving the screen alone stops it too. A doubt stays stored for its store.
TEST_F(WriteDoubtsTest, AWriteWaitingOnItsLookGoesNowhereOnceItsScreenOrSessionIsGone)
{
    struct Held
    {
        const char *screen;
        const char *look;  // the look that is held
        bool readBack;     // a lost answer comes first, and the read-back is held
    };
    const Held cases[] = {
        {"a transfer", "/accounts", false},
        {"a collected payment", "/payments", false},
        {"a new contact", "/contacts", false},
        {"a shift opened", "/shifts/current", true},
        {"a transfer", "/accounts", true},
        {"an import", "/products", false},
    };
    for (const bool handsOver : {false, true}) {
        for (const Held &c : cases) {
            SCOPED_TRACE(std::string(c.screen) + (c.readBack ? ", read-back" : ", look before") +
                         (handsOver ? ", another store signs in" : ", screen left"));
            // The shift sheet offers an opening: the owner's shift of the round before is closed.
            const json::object current = await(services->api->get(QStringLiteral("/shifts/current")));
            if (Json::objectAt(current, "data"))
                await(services->api->post(QStringLiteral("/shifts/close"), json::value(json::object{{"closing_amount", 0}})));
            QList<Screen> all = screens();
            const auto s = std::find_if(all.begin(), all.end(), [&](const Screen &x) { return std::string(x.name) == c.screen; });
            ASSERT_NE(s, all.end());
            if (c.readBack) {
                server->inject(s->method, s->path, FakeApi::Fault::loseReply().times(1));
                s->open()();
                s->close();
                TestUi::settle();
                ASSERT_GT(services->db->count(LocalDb::doubts), 0);
            }
            const qsizetype writes = writesSent();
            std::function<void()> save = s->open();
            server->inject("GET", QString::fromLatin1(c.look), FakeApi::Fault::hold().times(1));
            AsyncButton *button = top() ? top()->findChild<AsyncButton *>() : nullptr;
            if (wizard)
                Uncaught::detach(wizard->save());
            else if (button)
                QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([this] { return server->heldCount() == 1; }, 8000));
            s->close();
            if (handsOver)
                handOver();
            TestSupport::releaseHeldAndRead(*server, *services->api);
            QTest::qWait(100);
            TestUi::settle();
            EXPECT_EQ(writesSent(), writes) << "nothing sent";
            if (c.readBack) {
                EXPECT_GT(services->db->count(LocalDb::doubts), 0) << "the doubt stays for its store";
                services->db->remove(LocalDb::doubts, services->db->find(LocalDb::doubts).front().key);
            }
            server->clearFaults();
            if (handsOver) {
                await(session->logout());
                await(session->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
            }
        }
    }
}

// An expense in doubt cannot be placed while the service is out of reach: the user is asked,
// naming it, and only an expense they send goes to the outbox.
TEST_F(WriteDoubtsTest, AnExpenseInDoubtMetOfflineGoesOnlyWhenTheUserSaysSo)
{
    const Screen expense = screens()[3];
    ASSERT_EQ(std::string(expense.name), "an expense");
    server->inject("POST", "/expenses", FakeApi::Fault::loseReply().times(1));
    expense.open()();
    expense.close();
    ASSERT_EQ(services->sync->pendingCount(), 1) << "kept under its uuid";

    server->inject("POST", "/expenses", FakeApi::Fault::drop());
    const auto answer = [&](const char *button) {
        if (!this->sheet<ExpenseSheet>())
            expense.open();
        QPointer<ExpenseSheet> sheet = this->sheet<ExpenseSheet>();
        ASSERT_TRUE(sheet);
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Layers::openOn(window.get()).size() == 2; }, 8000));
        QStringList words;
        for (QLabel *label : top()->findChildren<QLabel *>())
            words << label->text();
        EXPECT_TRUE(words.join(" ").contains(QString::fromUtf8("It may already be saved: ")));
        QTest::mouseClick(top()->findChild<QPushButton *>(button), Qt::LeftButton);
        motion.advance(300);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->saveButton()->isBusy(); }, 8000));
        TestUi::settle();
    };
    answer("cancel");
    EXPECT_EQ(services->sync->pendingCount(), 1) << "nothing more kept";
    answer("confirm");
    EXPECT_EQ(services->sync->pendingCount(), 2) << "the one the user sent waits in the outbox";
    EXPECT_EQ(rowsWhere("expenses", "amount", 55), 1) << "the service holds the first";
}
