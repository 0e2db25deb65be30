#include "core/errors/api_exception.h"
#include "core/errors/app_exception.h"
#include "features/finance/data/expense_saver.h"
#include "features/finance/data/finance_rules.h"
#include "finance_routes.h"
#include "support/await_task.h"
#include "support/sync_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kBox = 2;
constexpr qint64 kRent = 101;

// The saver over a real outbox file and the fake service's chart: one box holding 100.
class ExpenseSaverTest : public SyncFixture
{
protected:
    FakeApi::State serverSeed() override
    {
        FakeApi::State state = SyncFixture::serverSeed();
        state.table("users") = json::array{json::object{{"id", 1}, {"name", "Owner"}}};
        state.table("accounts") = json::array{
            json::object{{"id", 900}, {"code", "1000"}, {"name", "Assets"}, {"type", "asset"}, {"parent_id", nullptr}},
            json::object{{"id", kBox}, {"code", "1001"}, {"name", "Box"}, {"type", "asset"}, {"parent_id", 900},
                         {"is_cash", true}, {"balance", 100}},
            json::object{{"id", 904}, {"code", "5000"}, {"name", "Expenses"}, {"type", "expense"}, {"parent_id", nullptr}},
            json::object{{"id", kRent}, {"code", "rent"}, {"name", "Rent"}, {"type", "expense"}, {"parent_id", 904},
                         {"balance", 0}}};
        return state;
    }

    void SetUp() override
    {
        SyncFixture::SetUp();
        client->setAcceptLanguage(QStringLiteral("en"));
        saver = std::make_unique<ExpenseSaver>(*client, *service);
    }

    // Answers every overdraft question with `answer`, noting what was asked.
    ExpenseSaver::Confirm answering(std::optional<bool> answer)
    {
        return [this, answer](QString message) -> QCoro::Task<std::optional<bool>> {
            asked << message;
            co_return answer;
        };
    }

    ExpenseSaver::Outcome save(double amount, std::optional<bool> answer = false)
    {
        body = expenseBody(SyncService::newId(), kRent, kBox, amount, "");
        return TestSupport::await(saver->save(body, answering(answer)));
    }

    double balance() { return FakeApi::FinanceControl::balanceOf(serverState(), kBox); }
    qsizetype expenses() { return qsizetype(serverState().rows("expenses").size()); }
    QList<json::object> sentBodies()
    {
        QList<json::object> out;
        for (const FakeApi::Request &request : server->requestsTo("POST", "/expenses"))
            out.append(request.jsonObject());
        return out;
    }

    std::unique_ptr<ExpenseSaver> saver;
    json::object body;
    QStringList asked;
};

} // namespace

TEST_F(ExpenseSaverTest, AnExpenseWithinTheBoxIsSentOnce)
{
    EXPECT_EQ(save(40), ExpenseSaver::Outcome::sent);
    EXPECT_EQ(balance(), 60);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(service->pendingCount(), 0);
}

TEST_F(ExpenseSaverTest, AShortBoxAsksWithTheServicesWordsAndResendsTheSameUuid)
{
    EXPECT_EQ(save(150, true), ExpenseSaver::Outcome::sent);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "The cash box holds only 100.");
    const QList<json::object> sent = sentBodies();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent[0].contains("confirm_overdraft"));
    EXPECT_EQ(sent[1].at("uuid"), sent[0].at("uuid"));
    EXPECT_EQ(sent[1].at("confirm_overdraft"), json::value(true));
    EXPECT_EQ(balance(), -50);
    EXPECT_EQ(expenses(), 1);
}

TEST_F(ExpenseSaverTest, ARefusedOrUnansweredOverdraftSendsNothingMore)
{
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        EXPECT_EQ(save(150, answer), ExpenseSaver::Outcome::cancelled);
        EXPECT_EQ(service->pendingCount(), 0);
    }
    EXPECT_EQ(sentBodies().size(), 2) << "one try each, no resend";
    EXPECT_EQ(balance(), 100);
}

TEST_F(ExpenseSaverTest, NoAnswerQueuesTheBodyInTheOutboxUnderItsUuid)
{
    client->setDefaultTimeout(std::chrono::milliseconds(300));
    server->inject("POST", "/expenses", FakeApi::Fault::stall());
    EXPECT_EQ(save(40), ExpenseSaver::Outcome::queued);
    const auto pending = service->pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].key, Json::text(body, "uuid"));
    EXPECT_EQ(Json::text(pending[0].value, "entity"), "expense");
    EXPECT_EQ(Json::write(pending[0].value.at("payload")), Json::write(body));
    EXPECT_EQ(balance(), 100);

    // Pushed later, it is booked once even when the push is repeated.
    server->clearFaults();
    TestSupport::await(service->push());
    TestSupport::await(service->enqueue("expense", body, Json::text(body, "uuid")));
    TestSupport::await(service->push());
    EXPECT_EQ(expenses(), 1);
    EXPECT_EQ(balance(), 60);
}

// Booked, and the answer lost: the expense is kept under its uuid, which the service books
// once, so the push that follows finds it there and nothing is spent twice.
TEST_F(ExpenseSaverTest, AnExpenseBookedWhoseAnswerWasLostIsSpentOnce)
{
    server->inject("POST", "/expenses", FakeApi::Fault::loseReply().times(1));
    EXPECT_EQ(save(40), ExpenseSaver::Outcome::queued);
    EXPECT_EQ(expenses(), 1);
    EXPECT_EQ(service->pendingCount(), 1);
    TestSupport::await(service->push());
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_EQ(expenses(), 1);
    EXPECT_EQ(balance(), 60);
}

// A confirmed overdraft that gets no answer is kept with its confirmation: without it the
// push would be refused as short and the expense lost.
TEST_F(ExpenseSaverTest, AConfirmedOverdraftThatGetsNoAnswerIsQueuedAsConfirmed)
{
    client->setDefaultTimeout(std::chrono::milliseconds(300));
    server->inject("POST", "/expenses", FakeApi::Fault::answer(FakeApi::Response::error(
                                            422, "Short", json::object{{"code", "cash_short"}}))
                                            .times(1));
    server->inject("POST", "/expenses", FakeApi::Fault::stall());
    EXPECT_EQ(save(150, true), ExpenseSaver::Outcome::queued);
    const auto pending = service->pending();
    ASSERT_EQ(pending.size(), 1u);
    const json::object payload = pending[0].value.at("payload").as_object();
    EXPECT_EQ(payload.at("confirm_overdraft"), json::value(true));
    EXPECT_EQ(payload.at("uuid"), body.at("uuid"));

    server->clearFaults();
    EXPECT_EQ(TestSupport::await(service->push()), 0) << "nothing refused";
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_EQ(balance(), -50);
}

TEST_F(ExpenseSaverTest, AServerFailureReachesTheCallerAndQueuesNothing)
{
    server->inject("POST", "/expenses", FakeApi::Fault::answer(FakeApi::Response::error(500, "Boom")));
    EXPECT_THROW(save(40), ApiException);
    EXPECT_EQ(service->pendingCount(), 0);
}

// The user signs out and a user of another store signs in while the expense is on its way: the
// device's data is cleared for that store. The old store's expense is not queued in the new
// store's outbox, nor sent again (the client now speaks for the new store), and the sheet is
// told it was not kept.
TEST_F(ExpenseSaverTest, AnExpenseWhoseStoreLeftTheDeviceIsNeitherQueuedNorResent)
{
    const auto expectNotKept = [this](QCoro::Task<ExpenseSaver::Outcome> saving) {
        try {
            TestSupport::await(std::move(saving));
            ADD_FAILURE() << "the sheet must be told the expense was not kept";
        } catch (const AppException &e) {
            EXPECT_EQ(e.kind(), AppError::storeChanged);
        }
        EXPECT_EQ(service->pendingCount(), 0);
    };

    // No answer came, and the store changed while the client waited for it.
    client->setDefaultTimeout(std::chrono::milliseconds(1000));
    server->inject("POST", "/expenses", FakeApi::Fault::stall().times(1));
    body = expenseBody(SyncService::newId(), kRent, kBox, 40, "");
    QCoro::Task<ExpenseSaver::Outcome> unanswered = saver->save(body, answering(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentBodies().size() == 1; }, 5000));
    db->clear();
    expectNotKept(std::move(unanswered));

    // The box was short, and the store changed while the user was asked.
    server->clearRequests();
    body = expenseBody(SyncService::newId(), kRent, kBox, 150, "");
    ExpenseSaver::Confirm changeStoreThenConfirm = [this](QString) -> QCoro::Task<std::optional<bool>> {
        db->clear();
        co_return true;
    };
    expectNotKept(saver->save(body, changeStoreThenConfirm));
    EXPECT_EQ(sentBodies().size(), 1) << "not sent again with the overdraft confirmed";
    EXPECT_EQ(balance(), 100);
    EXPECT_EQ(expenses(), 0);
}
