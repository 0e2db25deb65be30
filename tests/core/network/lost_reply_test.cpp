/*
 * Sends writes to an in-process server that acts on them and then loses the answer, and checks
 * what the client makes of it. The parameterised test runs one path for its whole table: prepare
 * the store, measure the server's state, arm the failure, post, let stray traffic arrive, then
 * compare the request count, the measure, the user's message and the change counter. Preparation
 * has to finish before the failure is armed, so that its own writes are answered and stay out of
 * the measured difference. Two plain tests cover a write that finds no server and the PUT, DELETE
 * and multipart calls.
 */
#include "core/errors/api_exception.h"
#include "core/errors/friendly_error.h"
#include "core/l10n/app_localizations.h"
#include "core/network/api_client.h"
#include "support/await_task.h"
#include "support/flaky_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using TestSupport::await;
using namespace std::chrono_literals;

// The server acts on a write and the connection closes before its answer leaves. Whatever
// the write, it must reach the server once (the network library must not send it again on
// its own), and the user must hear that it may have been saved rather than "offline".
namespace {

constexpr qint64 kOwner = 1;
constexpr qint64 kDowntownBox = 2;
constexpr qint64 kNasrCityBox = 4;
constexpr auto kNotSure = "Not sure it was saved: check before trying again.";

const AppLocalizations &lostReplyEnglish() { return AppLocalizations::forLocale(QLocale(QLocale::English)); }

// Lets anything Qt would still send of its own accord arrive.
void lostReplySettle()
{
    // The loop runs for the full 300 ms even when idle. A plain sleep would stop Qt's sockets in
    // this thread, so a resend could go unseen and the count of one would prove nothing.
    QDeadlineTimer until(300ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Reads the server's own rows, not a reply, because in these tests the reply never arrives.
qint64 paidPayrolls(FakeApi::State &state)
{
    qint64 paid = 0;
    for (const json::value &row : state.rows("payrolls"))
        paid += Json::text(row.as_object(), "status") == QLatin1String("paid") ? 1 : 0;
    return paid;
}

qint64 openShifts(FakeApi::State &state)
{
    qint64 open = 0;
    for (const json::value &row : state.rows("shifts"))
        open += Json::text(row.as_object(), "status") == QLatin1String("open") ? 1 : 0;
    return open;
}

// One row of the table. `prepare` runs before the first `measure`, so whatever it creates belongs
// to the baseline.
struct LostReplyCase
{
    const char *name;
    const char *path;
    // Sets the store up for the write and returns its body.
    std::function<json::object(ApiClient &)> prepare;
    // What the write changes on the server; it must move by `moves` exactly.
    std::function<qint64(FakeApi::State &)> measure;
    // Signed, since a write can lower its measure: closing a shift takes one away from the open
    // ones, hence -1 there.
    qint64 moves = 1;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LostReplyCase. Without it a failing case is printed as raw bytes.
void PrintTo(const LostReplyCase &c, std::ostream *out)
{
    *out << c.name;
}

// Goes through the real client and waits for the answer, so call it only while no failure is
// armed.
void lostReplyDrafts(ApiClient &client)
{
    await(client.post(QStringLiteral("/payrolls/generate"), json::value(json::object{{"period", "2026-12"}})));
}

// Gives 0 when no draft is left. PayrollPayAll relies on that as its sign that everything was
// paid, and a draft row without an id would read the same way.
qint64 firstDraftPayroll(FakeApi::State &state)
{
    for (const json::value &row : state.rows("payrolls"))
        if (Json::text(row.as_object(), "status") == QLatin1String("draft"))
            return Json::intOpt(row.as_object().if_contains("id")).value_or(0);
    return 0;
}

class LostReplyTest : public ::testing::TestWithParam<LostReplyCase>
{
protected:
    void SetUp() override
    {
        server = std::make_unique<FlakyServer>();
        server->start();
        // The origin is read after start(), and the token below comes from this same server's
        // state, so the order of these lines matters.
        client = std::make_unique<ApiClient>(server->origin());
        client->setToken(server->state().issueToken(kOwner));
        client->setBranchId(1);
    }

    // Declared before the client so that it is destroyed after it: the client never outlives the
    // server it talks to.
    std::unique_ptr<FlakyServer> server;
    std::unique_ptr<ApiClient> client;
};

} // namespace

TEST_P(LostReplyTest, TheServerHoldsTheWriteOnceAndTheUserIsToldItMayBeSaved)
{
    const LostReplyCase &c = GetParam();
    // Must come before the target is built, before both baselines and before failWhen().
    const json::object body = c.prepare(*client);
    // A payroll's id is known only once its drafts exist.
    const QString target = QString::fromLatin1(c.path).replace(QLatin1String(":draft"),
                                                               QString::number(firstDraftPayroll(server->state())));
    const qint64 before = c.measure(server->state());
    // The counter is static, shared by all clients in the process, so only its growth means
    // something. It is read after `prepare`, whose own successful writes may have moved it.
    const qint64 changesBefore = ApiClient::changes().value();

    // Matches on the end of the path, as the URL may carry a prefix before the target. The target
    // is captured by value because the server keeps the lambda and calls it later.
    server->failWhen([target](const QHttpServerRequest &request, int) {
        return request.method() == QHttpServerRequest::Method::Post
               && request.url().path().endsWith(target);
    }, FlakyServer::Failure::LoseReply);
    // Kept beyond the catch block because the checks run only after the settling time, and
    // friendlyError() takes the exception pointer itself.
    std::exception_ptr failure;
    try {
        await(client->post(target, json::value(body)));
    } catch (...) {
        failure = std::current_exception();
    }
    lostReplySettle();

    // Stops the test here, since the message check below needs an exception to translate.
    ASSERT_TRUE(failure) << "the write succeeded although its answer was lost";
    EXPECT_EQ(server->requestsTo(QStringLiteral("POST"), target).size(), 1) << "sent again behind the caller's back";
    EXPECT_EQ(c.measure(server->state()) - before, c.moves);
    EXPECT_EQ(friendlyError(lostReplyEnglish(), failure), QString::fromUtf8(kNotSure));
    // Lists on screen reload, since what they show may have changed.
    EXPECT_GT(ApiClient::changes().value(), changesBefore);
}

// The last lambda turns `name` into the test's suffix, as in Writes/LostReplyTest.<test>/Payment,
// so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Writes, LostReplyTest,
    ::testing::Values(
        LostReplyCase{"Payment", "/payments",
                      [](ApiClient &) {
                          return json::object{{"contact_id", 1}, {"direction", "in"}, {"account_id", kDowntownBox},
                                              {"method", "cash"}, {"amount", 37}};
                      },
                      [](FakeApi::State &s) { return qint64(s.rows("payments").size()); }},
        LostReplyCase{"Transfer", "/accounts/transfer",
                      [](ApiClient &) {
                          return json::object{
                              {"from_account_id", kDowntownBox}, {"to_account_id", kNasrCityBox}, {"amount", 50}};
                      },
                      [](FakeApi::State &s) { return qint64(s.rows("transfers").size()); }},
        LostReplyCase{"PayrollPay", "/payrolls/:draft/pay",
                      [](ApiClient &client) {
                          // Without drafts the placeholder would become 0 and the path
                          // /payrolls/0/pay.
                          lostReplyDrafts(client);
                          return json::object{{"account_id", kDowntownBox}};
                      },
                      paidPayrolls},
        LostReplyCase{"PayrollPayAll", "/payrolls/pay-all",
                      [](ApiClient &client) {
                          lostReplyDrafts(client);
                          return json::object{{"period", "2026-12"}, {"account_id", kDowntownBox}};
                      },
                      // From some drafts to none: a resend would find nothing left to pay, so
                      // only the count of requests tells it apart.
                      [](FakeApi::State &s) { return qint64(firstDraftPayroll(s) == 0 ? 1 : 0); }},
        LostReplyCase{"ShiftOpen", "/shifts/open",
                      [](ApiClient &) { return json::object{{"account_id", kDowntownBox}, {"opening_amount", 200}}; },
                      openShifts},
        LostReplyCase{"ShiftClose", "/shifts/close",
                      [](ApiClient &client) {
                          // Opens the shift that the case closes. It is already counted when the
                          // baseline is taken, so the close shows as one fewer.
                          await(client.post(QStringLiteral("/shifts/open"),
                                            json::value(json::object{{"account_id", kDowntownBox}, {"opening_amount", 0}})));
                          return json::object{{"closing_amount", 0}};
                      },
                      openShifts, -1},
        LostReplyCase{"Contact", "/contacts",
                      [](ApiClient &) { return json::object{{"type", "customer"}, {"name", "Lost Reply"}}; },
                      [](FakeApi::State &s) { return qint64(s.rows("contacts").size()); }},
        LostReplyCase{"ProductImportBatch", "/products/import",
                      [](ApiClient &) {
                          // A batch of one row, so the product count grows by the default of 1; a
                          // second row would need `moves` set to 2.
                          return json::object{{"rows", json::array{json::object{{"name", "Lost reply tea"},
                                                                                {"sell_price", 12},
                                                                                {"barcode", "990000000001"}}}}};
                      },
                      [](FakeApi::State &s) { return qint64(s.rows("products").size()); }},
        LostReplyCase{"ContactImportBatch", "/contacts/import",
                      [](ApiClient &) {
                          return json::object{{"type", "supplier"},
                                              {"rows", json::array{json::object{{"name", "Lost reply supplier"}}}}};
                      },
                      [](FakeApi::State &s) { return qint64(s.rows("contacts").size()); }}),
    [](const ::testing::TestParamInfo<LostReplyCase> &info) { return std::string(info.param.name); });

// A write that never left (nobody listening) is not in doubt: it is plain offline, and
// nothing on screen needs reloading.
TEST(LostReply, AWriteThatNeverLeftIsOffline)
{
    // Listening without a port number lets the system pick a free one. Closing the probe then
    // leaves a port where a connection is refused at once, with no wait for a timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 deadPort = probe.serverPort();
    probe.close();

    ApiClient nowhere(QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
    const qint64 changesBefore = ApiClient::changes().value();
    try {
        await(nowhere.post(QStringLiteral("/payments"), json::value(json::object{{"amount", 1}})));
        ADD_FAILURE() << "no server, yet the write succeeded";
    } catch (const ApiException &error) {
        // Status 0 means no HTTP answer came. A lost reply has none either, so outcomeUnknown() is
        // what separates the two.
        EXPECT_EQ(error.statusCode(), 0);
        EXPECT_FALSE(error.outcomeUnknown());
    }
    EXPECT_EQ(ApiClient::changes().value(), changesBefore);
}

// Whatever the verb and the body's form, a write whose answer is lost reaches the server once.
TEST(LostReply, NoVerbIsSentAgainByTheNetworkLayer)
{
    struct Call
    {
        const char *method;
        const char *path;
        // Returns the task unawaited, so that the loop can await it inside its own try block.
        std::function<QCoro::Task<json::object>(ApiClient &)> send;
    };
    const Call calls[] = {
        {"PUT", "/contacts/1",
         [](ApiClient &c) { return c.put(QStringLiteral("/contacts/1"), json::object{{"type", "customer"}, {"name", "Ali"}}); }},
        {"DELETE", "/contacts/1/photo", [](ApiClient &c) { return c.del(QStringLiteral("/contacts/1/photo")); }},
        {"POST", "/contacts/1/photo",
         [](ApiClient &c) {
             // The length is given because the bytes are binary data, not text: two escapes and
             // four letters make 6.
             return c.multipart(QStringLiteral("/contacts/1/photo"), json::object{},
                                {.fileField = QStringLiteral("photo"), .fileBytes = QByteArray("\xFF\xD8jpeg", 6)});
         }},
    };
    for (const Call &call : calls) {
        // A fresh server for each call starts its request log empty, so the count of one at the
        // end belongs to this call alone.
        FlakyServer server;
        server.start();
        ApiClient client(server.origin());
        client.setToken(server.state().issueToken(kOwner));
        const QString path = QString::fromLatin1(call.path);
        // Looks at the path only, so the same rule serves all three verbs; the count below checks
        // the method.
        server.failWhen([path](const QHttpServerRequest &request, int) { return request.url().path().endsWith(path); },
                        FlakyServer::Failure::LoseReply);
        try {
            await(call.send(client));
            ADD_FAILURE() << call.method << " " << call.path << ": succeeded although its answer was lost";
        } catch (const ApiException &error) {
            EXPECT_TRUE(error.outcomeUnknown()) << call.method << " " << call.path;
        }
        lostReplySettle();
        EXPECT_EQ(server.requestsTo(QString::fromLatin1(call.method), path).size(), 1) << call.method << " " << call.path;
    }
}
