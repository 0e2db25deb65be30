// The stock document page over the fake service: lines from the search and the scanner, the
// checks before saving, the three bodies the service receives and a retry after a lost reply.

#include "../../pos/ui/pos_page_fixture.h"

#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "features/inventory/ui/stock_document_page.h"
#include "support/json_keys.h"

#include "core/storage/local_db.h"
#include "core/utils/clock.h"
#include "fake_server.h"
#include "support/child_program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <utility>

using TestSupport::await;

namespace {

constexpr qint64 kDocPepsiCans = 30; // barcode 6224567010102, tracks stock
constexpr qint64 kDocTomatoes = 13;  // weighed
constexpr qint64 kDocTeeGroup = 1;   // a group of six T-shirts, ids 2 to 7

} // namespace

// Adds one stock document page to the point of sale fixture, which supplies the server, services,
// session and window. Tests sign in first, open a page, change its lines directly or through
// widgets, then compare three things: what the user was told, what was posted, and what stock the
// server now holds.
class StockDocumentPageTest : public PosPageTest
{
protected:
    // The page belongs to the window, so nothing is deleted here; the pointer is only dropped
    // before the base class takes the rest down.
    void TearDown() override
    {
        document = nullptr;
        PosPageTest::TearDown();
    }

    // Needs signIn() first, because the session is dereferenced here. Each call replaces the
    // window, and the page of an earlier call goes with it, so a test may open several documents
    // in turn while the server keeps its state.
    StockDocumentPage *openDocument(const QString &type, const QLocale &locale = TestUi::english(),
                                    QSize size = {1024, 768})
    {
        AppTheme::apply(locale.language() == QLocale::English);
        window = TestUi::window(locale, size);
        new AppScope(window.get(), &services, cubit.get(), nullptr, nullptr);
        auto *box = new QVBoxLayout(window.get());
        box->setContentsMargins(0, 0, 0, 0);
        document = new StockDocumentPage(services, *cubit->session(), nullptr, type, window.get());
        box->addWidget(document);
        document->show();
        settle();
        return document;
    }

    // Presses Save and waits until it has finished (or a question is open).
    void save()
    {
        document->saveButton()->click();
        settle();
        // Either ending counts: the save has finished, or a question now waits for the test to
        // answer it. A failed ASSERT in this helper only leaves the helper; the calling test runs
        // on.
        ASSERT_TRUE(until([&] { return !document->saveButton()->isBusy() || top(); }));
    }

    // Answers the open question with its confirm button, then waits for the save that follows. It
    // fails by timeout when no question comes, so it also proves that one was asked.
    void confirm()
    {
        ASSERT_TRUE(until([&] { return top() && top()->findChild<QAbstractButton *>(QStringLiteral("confirm")); }));
        top()->findChild<QAbstractButton *>(QStringLiteral("confirm"))->click();
        settle();
        // A page that has gone away counts as finished too; the pointer is then null and must be
        // tested before the button is reached.
        ASSERT_TRUE(until([&] { return !document || !document->saveButton()->isBusy(); }));
    }

    // Reads the server's own rows, not the stock cached on the device, so a difference between two
    // calls shows what was really booked.
    double serverStock(qint64 productId, qint64 warehouseId)
    {
        for (const json::value &row : server->state().rows("stock")) {
            const json::object &r = row.as_object();
            if (Json::integer(r, "product_id") == productId && Json::integer(r, "warehouse_id") == warehouseId)
                return Fmt::toDouble(r.if_contains("quantity"));
        }
        // A product with no row in that warehouse reads as 0, the same as a row holding 0.
        return 0;
    }

    // A letter the test keyboard has no key for, as a layout of its own would type it.
    static void typeInto(QWidget *field, const QString &letters)
    {
        for (const QChar letter : letters) {
            // The event carries the letter as its text with an unknown key code. It goes straight
            // to the field, and sendEvent returns only after it is handled, so the event can live
            // on the stack.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(field, &release);
        }
    }

    // The bodies of the document posts the server has recorded, including those it refused or
    // whose reply was withheld. The list grows over a whole test unless the requests are cleared,
    // so later steps look at index 1 or expect a size of 2.
    QList<json::object> posted() const
    {
        QList<json::object> bodies;
        for (const FakeApi::Request &request : server->requestsTo("POST", "/stock/documents"))
            bodies << request.jsonObject();
        return bodies;
    }

    // Becomes null by itself when the window deletes the page, which lets confirm() notice a page
    // that closed during its save.
    QPointer<StockDocumentPage> document;
};

TEST_F(StockDocumentPageTest, TheSearchOffersVariantsFromTwoLettersAndEnterAddsTheHighlightedOne)
{
    signIn();
    openDocument(QStringLiteral("adjustment"));
    QLineEdit *field = document->searchField()->lineEdit();
    field->setFocus();
    typeInto(field, QStringLiteral("ت"));
    // Time for a suggestion list to appear if one letter were enough; without it the next check
    // could pass too early.
    settle();
    EXPECT_FALSE(document->suggestions()->isVisible()) << "one letter offers nothing";
    typeInto(field, QStringLiteral("ي"));
    ASSERT_TRUE(until([&] { return document->suggestions()->count() > 0; }));
    // The T-shirts come as their variants, never as the group itself.
    const QList<Product> tees = product(kDocTeeGroup).variants();
    ASSERT_GE(tees.size(), 2);
    // Other products may match the two letters as well, so the count is only a lower bound, but
    // the variants must fill the first rows in their own order.
    ASSERT_GE(document->suggestions()->count(), tees.size());
    for (int row = 0; row < tees.size(); ++row)
        EXPECT_EQ(document->suggestions()->item(row)->text(), tees[row].displayName());
    // Goes through every offered row, past the variants too, since the group could otherwise hide
    // further down.
    for (int row = 0; row < document->suggestions()->count(); ++row)
        EXPECT_NE(document->suggestions()->item(row)->text(), product(kDocTeeGroup).name());
    // The first row is already highlighted when the list opens: one Down moves from row 0 to row
    // 1, so Return must add tees[1].
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_EQ(document->document().lines().size(), 1);
    EXPECT_EQ(document->document().lines()[0].product.id(), tees[1].id()) << "the second offer was highlighted";
    // The field is emptied and the list closed, ready for the next entry.
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(document->suggestions()->isVisible());
}

TEST_F(StockDocumentPageTest, ScansGroupOnOneLineAndUnknownCodesOnlyWarn)
{
    // The second argument sets the store's settings; the price mode decides how the scale label
    // further down is read.
    signIn({}, R"({"scale_barcode_mode":"price"})");
    openDocument(QString());
    EXPECT_TRUE(document->reasonPicker()) << "no type: an adjustment";
    // Each scan is awaited before the next, so the second and third find the line made by the
    // first and raise it: 1, 2, 3.
    for (int i = 0; i < 3; ++i)
        await(document->addCode(QStringLiteral("6224567010102")));
    settle();
    ASSERT_EQ(document->document().lines().size(), 1);
    EXPECT_EQ(document->document().lines()[0].quantity, QStringLiteral("3"));
    // The document and the field on screen are checked separately, because the number could be
    // right in one and stale in the other.
    EXPECT_EQ(document->linesBox()->findChild<AppField *>(QStringLiteral("quantity"))->text(), QStringLiteral("3"));

    // The store prints prices on its scale labels: 15.00 EGP of tomatoes at 12 a kg is 1.25 kg.
    await(document->addCode(QStringLiteral("2000101015003")));
    settle();
    ASSERT_EQ(document->document().lines().size(), 2);
    EXPECT_EQ(document->document().lines()[1].product.id(), kDocTomatoes);
    // The label gives an amount of money, so the quantity is derived: 15.00 / 12 = 1.25. The
    // tomatoes get a second line and leave the cans at 3.
    EXPECT_EQ(document->document().lines()[1].quantity, QStringLiteral("1.25"));

    await(document->addCode(QStringLiteral("99999999")));
    settle();
    EXPECT_EQ(document->document().lines().size(), 2);
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("This product is not registered: 99999999")));
}

TEST_F(StockDocumentPageTest, ATransferIsCheckedThenSentWithoutAQuestion)
{
    signIn();
    openDocument(QStringLiteral("transfer"));
    EXPECT_FALSE(document->saveButton()->isEnabled()) << "no lines yet";
    EXPECT_FALSE(document->reasonPicker());
    // Adding a line without a quantity is enough to enable Save; whether the quantity and the
    // destination are acceptable is checked only when it is pressed.
    document->add(product(kDocPepsiCans));
    EXPECT_TRUE(document->saveButton()->isEnabled());
    // Both warehouses are read before any press, so the final comparison would also show stock
    // moved by one of the refused attempts.
    const double sourceBefore = serverStock(kDocPepsiCans, 1);
    const double destinationBefore = serverStock(kDocPepsiCans, 2);

    // Zero is refused on the page itself: the user is told which product needs a quantity and no
    // request goes out.
    document->document().setQuantity(0, QStringLiteral("0"));
    save();
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("Enter a quantity for \"%1\" (above zero).").arg(product(kDocPepsiCans).displayName())));

    // A fraction is above zero and still refused, because this product is sold by the piece. The
    // weighed tomatoes of the adjustment test take 1.5.
    document->document().setQuantity(0, QStringLiteral("1.5"));
    save();
    EXPECT_TRUE(posted().isEmpty()) << "cans are counted in pieces";

    document->document().setQuantity(0, QStringLiteral("4"));
    // The picker and the document are both set here; later transfer tests set only the document,
    // which is what the body is built from.
    document->destinationPicker()->setValue(2);
    document->document().setDestination(2);
    save();
    EXPECT_FALSE(top()) << "a transfer asks nothing";
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved")); }))
        << toastTexts().join(" | ").toStdString();
    // One request in total, so neither of the two refused presses reached the service.
    ASSERT_EQ(posted().size(), 1);
    const json::object body = posted()[0];
    // The whole list of keys is compared, so an extra one, such as the reason an adjustment
    // carries, fails as well as a missing one.
    EXPECT_EQ(jsonKeys(body), QStringList({"uuid", "type", "warehouse_id", "to_warehouse_id", "items"}));
    EXPECT_EQ(Json::integer(body, "to_warehouse_id"), 2);
    // The two sides must agree: the 4 cans that leave warehouse 1 are the 4 that arrive in
    // warehouse 2.
    EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 1), sourceBefore - 4);
    EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 2), destinationBefore + 4);
}

TEST_F(StockDocumentPageTest, AdjustmentsAndCountsAskFirstAndSendTheirOwnBodies)
{
    signIn();
    {
        SCOPED_TRACE("adjustment");
        openDocument(QStringLiteral("adjustment"));
        document->add(product(kDocPepsiCans), 2);
        document->add(product(kDocTomatoes), 3);
        // An adjustment line takes stock away unless told otherwise. The cans keep that default
        // and the tomatoes are turned into an increase, so one document covers both signs.
        document->document().setDecrease(1, false);
        // Replaces the 3 given when the line was added, so the amount sent and booked must be the
        // edited one.
        document->document().setQuantity(1, QStringLiteral("1.5"));
        const double cans = serverStock(kDocPepsiCans, 1);
        const double tomatoes = serverStock(kDocTomatoes, 1);
        // Pressed directly because the question itself is wanted here: it is dismissed first, and
        // only the second press is confirmed.
        document->saveButton()->click();
        ASSERT_TRUE(until([&] { return top() != nullptr; }));
        key(Qt::Key_Escape);
        // Dismissing must also release the button, or the next press would do nothing.
        ASSERT_TRUE(until([&] { return !top() && !document->saveButton()->isBusy(); }));
        EXPECT_TRUE(posted().isEmpty()) << "not confirmed, not sent";
        document->saveButton()->click();
        confirm();
        ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved")); }));
        ASSERT_EQ(posted().size(), 1);
        const json::object body = posted()[0];
        // No reason was picked, so this is the one the page starts with.
        EXPECT_EQ(Json::text(body, "reason"), QStringLiteral("damaged"));
        // The page holds a positive amount and a direction; the body holds one signed number. 2 as
        // a decrease becomes -2, and 1.5 as an increase stays 1.5.
        EXPECT_DOUBLE_EQ(Fmt::toDouble(body.at("items").at(0).as_object().if_contains("quantity")), -2);
        EXPECT_DOUBLE_EQ(Fmt::toDouble(body.at("items").at(1).as_object().if_contains("quantity")), 1.5);
        EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 1), cans - 2);
        EXPECT_DOUBLE_EQ(serverStock(kDocTomatoes, 1), tomatoes + 1.5);
    }
    {
        SCOPED_TRACE("count");
        // The new window replaces the adjustment page, but the server goes on: its recorded posts
        // and the changed stock carry over into this part.
        openDocument(QStringLiteral("count"));
        EXPECT_FALSE(document->reasonPicker());
        EXPECT_FALSE(document->destinationPicker());
        document->add(product(kDocPepsiCans));
        // Zero is a valid result for a count, where a transfer refuses it: it says that nothing
        // was on the shelf.
        document->document().setQuantity(0, QStringLiteral("0"));
        document->saveButton()->click();
        // The "Saved" of the adjustment would satisfy the wait below at once. It is cleared before
        // confirming, because the new message can appear while confirm() is still waiting.
        clearToasts();
        confirm();
        ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved")); }));
        ASSERT_EQ(posted().size(), 2);
        const json::object body = posted()[1];
        // A count has no type of its own in the request. It travels as an adjustment with the
        // reason "count", and its lines carry "counted" in place of a signed quantity.
        EXPECT_EQ(Json::text(body, "type"), QStringLiteral("adjustment"));
        EXPECT_EQ(Json::text(body, "reason"), QStringLiteral("count"));
        EXPECT_DOUBLE_EQ(Fmt::toDouble(body.at("items").at(0).as_object().if_contains("counted")), 0);
        // The counted number replaces the stock instead of being added to it, so the result is 0
        // whatever the adjustment left there.
        EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 1), 0) << "the shelf was found empty";
    }
}

TEST_F(StockDocumentPageTest, ASaveWhoseReplyWasLostIsRetriedUnderTheSameUuid)
{
    signIn();
    // Shortens the wait for the reply that is never given, so the page gives up after 1.5 seconds.
    services.api->setDefaultTimeout(std::chrono::milliseconds(1500));
    openDocument(QStringLiteral("transfer"));
    document->add(product(kDocPepsiCans), 3);
    document->document().setDestination(2);
    const double before = serverStock(kDocPepsiCans, 2);
    // Only the first post is held; the retry is answered normally.
    server->inject("POST", "/stock/documents", FakeApi::Fault::hold().times(1));
    document->saveButton()->click();
    // The service has taken the document; its answer never reaches the page.
    ASSERT_TRUE(until([&] { return server->heldCount() == 1; }));
    ASSERT_TRUE(until([&] { return !document->saveButton()->isBusy(); }));
    // The server has booked the 3 cans although the page has seen no answer, so a retry under a
    // new uuid would move them twice.
    EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 2), before + 3);

    EXPECT_FALSE(toastTexts().contains(QStringLiteral("Saved")));
    save();
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved")); }));
    ASSERT_EQ(posted().size(), 2);
    // The page keeps the uuid of the unanswered attempt for its next press. That is what lets the
    // service recognise the second request as the same document: two posts, one document, 3 cans
    // moved.
    EXPECT_EQ(Json::text(posted()[1], "uuid"), Json::text(posted()[0], "uuid"));
    EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 2), before + 3) << "the stock moved once";
    EXPECT_EQ(server->state().rows("stock_documents").size(), 1u);
    // Let go only after the checks, so the late reply cannot be what produced the "Saved" above.
    server->releaseHeld();
}

// A post that never left (the connection refused) is known not to have reached the service:
// nothing is kept for later, neither in the outbox nor for the next start to send.
TEST_F(StockDocumentPageTest, SavedWithoutAConnectionItQueuesNothing)
{
    signIn();
    openDocument(QStringLiteral("adjustment"));
    document->add(product(kDocPepsiCans), 2);
    const double before = serverStock(kDocPepsiCans, 1);
    // The device keeps its own copy of the stock, compared at the end separately from the
    // server's.
    const double cached = product(kDocPepsiCans).stockIn(1);
    server->clearRequests();
    // Nothing listens where the page posts: the connection is refused before a byte leaves.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    // The page works through the shared services, so exchanging the client there redirects its
    // next post. The working client is put aside and must be put back before the service is asked
    // again.
    std::unique_ptr<ApiClient> reachable = std::exchange(services.api, std::make_unique<ApiClient>(nowhere));
    document->saveButton()->click();
    confirm();
    // The page must survive the failed save, since the lines for another press are in it.
    ASSERT_TRUE(document);
    EXPECT_FALSE(toastTexts().contains(QStringLiteral("Saved")));
    EXPECT_EQ(services.db->count(LocalDb::outbox), 0);
    EXPECT_FALSE(StockInFlight::kept(*services.db).has_value()) << "nothing for the next start to send";
    EXPECT_EQ(document->document().lines().size(), 1) << "the lines stay for another press";
    services.api = std::move(reachable);
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 1), before);
    EXPECT_DOUBLE_EQ(product(kDocPepsiCans).stockIn(1), cached) << "no stock moved on the device either";
    // With the working client back, anything kept would be sent by this call. No outcome and still
    // no post confirm that nothing was.
    EXPECT_FALSE(await(StockInFlight::settle(*services.api, *services.db, *cubit->session())).has_value());
    EXPECT_TRUE(posted().isEmpty());
}

// Each case writes to the database what a save cut short leaves there, then settles it as the next
// start does. The outcome decides the message, whether the document is still kept, and how much
// stock moved.
TEST_F(StockDocumentPageTest, AtTheNextStartTheUserLearnsWhatTheServerHoldsOfADocumentCutOff)
{
    signIn();
    struct Case
    {
        const char *name;
        // No fault means that the server books the document when it is asked.
        std::optional<FakeApi::Fault> fault;
        // Only the start is compared, because the message for a booked transfer goes on with the
        // document's number.
        const char *told;     // the start of what the user reads
        bool keptAfter;       // asked again at the next start
        double moved;
    };
    const Case cases[] = {
        {"booked", std::nullopt, "Saved before the program closed: Transfer between warehouses #", false, 4},
        {"refused", FakeApi::Fault::answer(FakeApi::Response::error(422, "Invalid.", json::object{{"items", json::array{"Every item needs a valid quantity."}}})),
         "A stock document sent before the program closed was not saved: Every item needs a valid quantity.", false, 0},
        {"unreachable", FakeApi::Fault::drop(), "Not sure a stock document sent before the program closed was saved: check before entering it again.", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // What a stop during a save left on the disk.
        StockDocument cut(QStringLiteral("transfer"), 1);
        cut.add(product(kDocPepsiCans), 4);
        cut.setDestination(2);
        // The body takes its ids from the function passed in; it is built once, so the uuid kept
        // is the one sent.
        const json::object body = cut.body([] { return SyncService::newId(); });
        StockInFlight::keep(*services.db, *cubit->session(), body);
        // Read again for each case, because the booked case has already moved 4 cans.
        const double before = serverStock(kDocPepsiCans, 2);
        if (c.fault)
            server->inject("POST", "/stock/documents", c.fault->times(1));
        openDocument(QStringLiteral("transfer"));
        clearToasts();
        await(settleStockDocumentInFlight(window.get(), services, *cubit->session()));
        // Exactly one message, so a case cannot report both a success and a doubt.
        ASSERT_EQ(toastTexts().size(), 1);
        EXPECT_TRUE(toastTexts().first().startsWith(QString::fromLatin1(c.told))) << toastTexts().first().toStdString();
        EXPECT_EQ(StockInFlight::kept(*services.db).has_value(), c.keptAfter);
        EXPECT_DOUBLE_EQ(serverStock(kDocPepsiCans, 2), before + c.moved);
        // The unreachable case leaves its document behind on purpose. It is removed here so that
        // the next step starts with nothing kept.
        services.db->remove(LocalDb::meta, QString::fromLatin1(StockInFlight::kMetaKey));
    }

    // Another user's document waits for that user.
    StockDocument theirs(QStringLiteral("transfer"), 1);
    theirs.add(product(kDocPepsiCans), 1);
    theirs.setDestination(2);
    // A copy of the current session that differs only in the user's id, so the user alone must
    // decide whether the document is settled.
    json::object otherUser = cubit->session()->data();
    otherUser["user"] = json::object{{"id", 99}};
    const Session other(otherUser);
    StockInFlight::keep(*services.db, other, theirs.body([] { return SyncService::newId(); }));
    // The cases above have posted too; clearing them makes the last check speak of this settle
    // alone.
    server->clearRequests();
    // No outcome, nothing posted and the document still kept: it is neither sent under the wrong
    // user nor thrown away.
    EXPECT_FALSE(await(StockInFlight::settle(*services.api, *services.db, *cubit->session())).has_value());
    EXPECT_TRUE(StockInFlight::kept(*services.db).has_value());
    EXPECT_TRUE(posted().isEmpty());
}

TEST_F(StockDocumentPageTest, OnlyAnUnansweredPostOutlivesThePage)
{
    signIn();
    struct Case
    {
        const char *name;
        FakeApi::Fault fault;
        bool keptWhileOpen;
    };
    // After a dropped connection the page cannot know whether the document was booked, so it stays
    // kept. A 422 is a definite refusal and leaves nothing to find out.
    const Case cases[] = {
        {"no answer", FakeApi::Fault::drop(), true},
        {"refused", FakeApi::Fault::answer(FakeApi::Response::error(422, "Invalid.")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openDocument(QStringLiteral("transfer"));
        document->add(product(kDocPepsiCans), 1);
        document->document().setDestination(2);
        server->inject("POST", "/stock/documents", c.fault.times(1));
        save();
        ASSERT_TRUE(document);
        EXPECT_EQ(StockInFlight::kept(*services.db).has_value(), c.keptWhileOpen);
        // Left after the message: nothing for the next start to settle.
        window.reset();
        settle();
        EXPECT_FALSE(StockInFlight::kept(*services.db).has_value());
    }
    // Saved: nothing kept.
    openDocument(QStringLiteral("transfer"));
    document->add(product(kDocPepsiCans), 1);
    document->document().setDestination(2);
    save();
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved")); }));
    EXPECT_FALSE(StockInFlight::kept(*services.db).has_value());
}

// The program is killed a moment after Save: before the document left, while the server was
// booking it, or after its answer came. Started again, the stock must have moved once, however
// the user goes on. The child process is the program; this process is the server and the
// restart.
namespace {

// The child learns its database folder, server and token from the environment. The folder's name
// also serves as the switch: without it the child test skips itself.
constexpr auto kStockKillFolder = "TAVLINO_STOCK_KILL_FOLDER";
constexpr auto kStockKillOrigin = "TAVLINO_STOCK_KILL_ORIGIN";
constexpr auto kStockKillToken = "TAVLINO_STOCK_KILL_TOKEN";
// The two lines the child prints on its standard output, by which the parent knows that the save
// is about to start and that it has finished.
constexpr auto kStockKillSaveLine = "SAVE";
constexpr auto kStockKillDoneLine = "done";
constexpr double kStockKillMoved = 3;

// Built by hand and used by both processes. They must agree on the user, because a kept document
// is settled only for the user who made it.
Session stockKillSession()
{
    return Session(json::object{{"tenant", json::object{{"id", 1}}},
                                {"user", json::object{{"id", 1}, {"name", "Owner"}}},
                                {"current_branch_id", 1},
                                {"warehouses", json::array{json::object{{"id", 1}, {"branch_id", 1}, {"is_default", true}},
                                                           json::object{{"id", 2}, {"branch_id", 1}}}}});
}

// Counterpart of serverStock() for the test that has no fixture: the cans only, and again 0 when
// there is no row.
double stockKillShelf(const FakeApi::State &state, qint64 warehouseId)
{
    for (const json::value &row : state.rows("stock")) {
        const json::object &r = row.as_object();
        if (Json::integer(r, "product_id") == kDocPepsiCans && Json::integer(r, "warehouse_id") == warehouseId)
            return Fmt::toDouble(r.if_contains("quantity"));
    }
    return 0;
}

// The program's services over one database folder, as a start builds them.
struct StockKillProgram
{
    // The database is opened before the catalog, which is built on it. The parent calls this on
    // the same folder after the kill, so it finds what the child had written by then.
    explicit StockKillProgram(const QString &folder, const QString &origin, const QString &token)
    {
        services.clock = Clock::makeSystem();
        services.api = std::make_unique<ApiClient>(origin);
        services.api->setToken(token);
        services.db = LocalDb::open(folder);
        services.catalog = std::make_unique<CatalogStore>(*services.db);
    }
    AppServices services;
};

} // namespace

// The child half of the test below; skipped when run on its own.
TEST(StockDocumentKillChild, SaveThenWaitToBeKilled)
{
    const QString folder = qEnvironmentVariable(kStockKillFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of StockDocumentKillTest";
    StockKillProgram program(folder, qEnvironmentVariable(kStockKillOrigin), qEnvironmentVariable(kStockKillToken));
    std::unique_ptr<QWidget> window = TestUi::window();
    new AppScope(window.get(), &program.services, nullptr, nullptr, nullptr);
    auto *page = new StockDocumentPage(program.services, stockKillSession(), nullptr, QStringLiteral("transfer"), window.get());
    page->add(Product(json::object{{"id", kDocPepsiCans}, {"name", "Pepsi"}}), kStockKillMoved);
    page->document().setDestination(2);
    window->show();
    std::printf("%s\n", kStockKillSaveLine);
    // Output to a pipe is buffered, and a killed process never flushes it, so each line is pushed
    // out at once.
    std::fflush(stdout);
    // The page is a parameter, not a capture: the lambda is gone once this statement ends, while a
    // coroutine's parameters are copied into its own frame and stay valid after it suspends.
    [](StockDocumentPage *page) -> QCoro::Task<> {
        co_await page->save();
        std::printf("%s\n", kStockKillDoneLine);
        std::fflush(stdout);
    }(page);
    // Runs the page's work and never returns; the parent's kill is the only way out.
    for (;;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The parameter is the number of milliseconds between the child's "SAVE" line and the kill.
class StockDocumentKillTest : public ::testing::TestWithParam<int>
{};

TEST_P(StockDocumentKillTest, TheStockMovesOnceWhateverTheMoment)
{
    const int killAfterMs = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeApi::Server server;
    server.start();
    // The server books the document on arrival and answers 300 ms later: kills at 50 and
    // 200 ms fall between the two.
    server.inject(QStringLiteral("POST"), QStringLiteral("/stock/documents"), FakeApi::Fault::delayed(std::chrono::milliseconds(300)));
    const QString token = server.state().issueToken(1);
    const double before = stockKillShelf(server.state(), 2);
    const std::size_t documentsBefore = server.state().rows("stock_documents").size();

    QProcess child;
    ASSERT_TRUE(ChildProgram::start(child, QStringLiteral("StockDocumentKillChild.SaveThenWaitToBeKilled"),
                                    {{kStockKillFolder, dir.path()}, {kStockKillOrigin, server.origin()}, {kStockKillToken, token}}));
    QByteArray output;
    // Reading drains the pipe, so the pieces are collected in output; a line that arrives in two
    // halves is still found.
    const auto read = [&] {
        output += child.readAllStandardOutput();
        return output;
    };
    // A child that ends early stops the wait as well, so a failed start is reported at once and
    // not after 30 seconds.
    const bool pressed = ChildProgram::pump([&] {
        return read().contains(QByteArray(kStockKillSaveLine) + '\n') || child.state() != QProcess::Running;
    }, std::chrono::seconds(30));
    ASSERT_TRUE(pressed && output.contains(kStockKillSaveLine)) << child.readAllStandardError().toStdString();
    // A condition that is never true turns the pump into a plain delay; with 0 the kill follows at
    // once.
    ChildProgram::pump([] { return false; }, std::chrono::milliseconds(killAfterMs));
    child.kill(); // SIGKILL: no destructor, no clean close of the database
    ASSERT_TRUE(child.waitForFinished(10000));
    // The user saw "Saved" only when the child got that far.
    const bool told = read().contains(QByteArray(kStockKillDoneLine) + '\n');

    // The program starts again.
    StockKillProgram program(dir.path(), server.origin(), token);
    // Settles over the child's folder with a fresh set of services. A document kept there gives an
    // outcome; otherwise the result is empty, either because the save had finished or because the
    // kill came before anything was kept.
    const std::optional<StockInFlight::Outcome> outcome =
        TestSupport::await(StockInFlight::settle(*program.services.api, *program.services.db, stockKillSession()));
    if (outcome) {
        // An answer other than yes would leave the user unsure although the server is reachable,
        // and a document that is settled must no longer be kept.
        EXPECT_EQ(outcome->held, StockInFlight::Outcome::Held::yes) << "kill after " << killAfterMs << " ms";
        EXPECT_FALSE(StockInFlight::kept(*program.services.db).has_value());
    } else if (!told) {
        // Nothing kept and nothing said: the user enters the document again.
        StockDocument again(QStringLiteral("transfer"), 1);
        again.add(Product(json::object{{"id", kDocPepsiCans}, {"name", "Pepsi"}}), kStockKillMoved);
        again.setDestination(2);
        TestSupport::await(program.services.api->post(QStringLiteral("/stock/documents"),
                                                      json::value(again.body([] { return SyncService::newId(); }))));
    }
    // One rule for every moment and every branch above: the shelf gains 3, and the server has
    // exactly one document more.
    EXPECT_DOUBLE_EQ(stockKillShelf(server.state(), 2), before + kStockKillMoved) << "kill after " << killAfterMs << " ms";
    EXPECT_EQ(server.state().rows("stock_documents").size(), documentsBefore + 1) << "kill after " << killAfterMs << " ms";
}

// 0 aims at the moment before the document leaves, 50 and 200 at the wait for the answer, and 1000
// at the time after it, when the save has normally ended.
INSTANTIATE_TEST_SUITE_P(AfterSave, StockDocumentKillTest, ::testing::Values(0, 50, 200, 1000),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Gives names such as "Kill50ms"; a parameterised test's name may
                             // hold only letters, digits and underscores.
                             return "Kill" + std::to_string(info.param) + "ms";
                         });
