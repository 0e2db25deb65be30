#include "core/errors/api_exception.h"
#include "core/network/unsure_write.h"
#include "core/storage/local_db.h"
#include "support/await_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using TestSupport::await;

// The decisions every screen leans on, over a scripted write and look: what may go out again
// after an answer was lost, and what may not.
namespace {

using Kind = UnsureWrite::Verdict::Kind;

// One step of a script: a value, or a failure to throw.
struct Step
{
    json::object value;
    std::optional<ApiException> failure;
};

QCoro::Task<json::object> play(Step step)
{
    if (step.failure)
        throw *step.failure;
    co_return step.value;
}

QCoro::Task<bool> answer(bool yes)
{
    co_return yes;
}

ApiException refused()
{
    return ApiException(QStringLiteral("Forbidden"), 403);
}

// Writes and looks in the order scripted; each call takes the next step.
struct Script
{
    QList<Step> writes;
    QList<Step> looks;
    int written = 0;
    int looked = 0;
    QStringList asked;

    UnsureWrite::Write write()
    {
        return [this] { return play(writes.value(written++)); };
    }
    // The judge is told what the look before gave (none when it failed) and says `verdict`.
    UnsureWrite::CheckOf check(Kind verdict, bool looksBefore = true, std::optional<bool> *sawBefore = nullptr)
    {
        return [this, verdict, looksBefore, sawBefore](const UnsureWrite::Subject &) {
            return made(verdict, looksBefore, sawBefore);
        };
    }
    UnsureWrite::Check made(Kind verdict, bool looksBefore, std::optional<bool> *sawBefore)
    {
        UnsureWrite::Check made;
        made.looksBefore = looksBefore;
        made.look = [this] { return play(looks.value(looked++)); };
        made.judge = [verdict, sawBefore](const std::optional<json::object> &before, const json::object &) {
            if (sawBefore)
                *sawBefore = before.has_value();
            return UnsureWrite::Verdict{verdict, json::object{{"id", 7}}};
        };
        return made;
    }
    UnsureWrite::Ask ask(bool yes)
    {
        return [this, yes](QString what) {
            asked << what;
            return answer(yes);
        };
    }
};

const UnsureWrite::Subject kCollect{.body = json::object{{"amount", 37}}, .what = QStringLiteral("Collect 37"), .amount = 37};

// Doubts kept in a database file of the case's own, as the program keeps them.
class UnsureWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = LocalDb::open(dir.path());
    }

    // One press of Save on the contact's payments of store `tenant`.
    UnsureWrite press(Script &script, Kind verdict, UnsureWrite::Guard guard = {}, qint64 tenant = 1,
                      bool looksBefore = true, std::optional<bool> *sawBefore = nullptr)
    {
        return UnsureWrite({db.get(), tenant, QStringLiteral("payment"), QStringLiteral("contact:1")},
                           script.check(verdict, looksBefore, sawBefore), std::move(guard));
    }

    UnsureWrite::Result sendOnce(Script &script, Kind verdict, bool yes = false)
    {
        return await(press(script, verdict).sendOnce(script.write(), kCollect, script.ask(yes)));
    }

    bool inDoubt(qint64 tenant = 1)
    {
        Script none;
        return press(none, Kind::unclear, {}, tenant).inDoubt();
    }

    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db;
};

} // namespace

TEST_F(UnsureWriteTest, AfterALostAnswerTheServicesRecordsDecideWhetherItGoesAgain)
{
    struct Case
    {
        const char *name;
        Kind verdict;
        bool yes; // the user's answer, should they be asked
        UnsureWrite::Outcome outcome;
        int writes; // in all, the lost one included
        bool asked;
        bool stillInDoubt;
    };
    const Case cases[] = {
        {"landed: told, not sent", Kind::landed, false, UnsureWrite::Outcome::alreadySaved, 1, false, false},
        {"absent: sent again", Kind::absent, false, UnsureWrite::Outcome::sent, 2, false, false},
        {"unclear, user sends", Kind::unclear, true, UnsureWrite::Outcome::sent, 2, true, false},
        {"unclear, user holds", Kind::unclear, false, UnsureWrite::Outcome::keptBack, 1, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db->remove(LocalDb::doubts, QStringLiteral("1|payment|contact:1"));
        Script script;
        script.writes = {{{}, ApiException::unsure()}, {json::object{{"data", 1}}, {}}};
        script.looks = {{json::object{{"before", 1}}, {}}, {json::object{{"after", 1}}, {}}};
        EXPECT_THROW(sendOnce(script, c.verdict), ApiException);
        EXPECT_TRUE(inDoubt());

        const UnsureWrite::Result result = sendOnce(script, c.verdict, c.yes);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(script.written, c.writes);
        EXPECT_EQ(script.asked, c.asked ? QStringList{QStringLiteral("Collect 37")} : QStringList{});
        EXPECT_EQ(inDoubt(), c.stillInDoubt);
        if (c.outcome == UnsureWrite::Outcome::alreadySaved) {
            EXPECT_EQ(result.reply, (json::object{{"id", 7}})) << "the record the first send made";
        }
    }
}

TEST_F(UnsureWriteTest, OnlyALostAnswerLeavesADoubt)
{
    for (const ApiException &failure : {ApiException::offline(), ApiException(QStringLiteral("Invalid"), 422)}) {
        Script script;
        script.writes = {{{}, failure}};
        script.looks = {{json::object{}, {}}};
        EXPECT_THROW(sendOnce(script, Kind::landed), ApiException);
        EXPECT_FALSE(inDoubt()) << failure.statusCode();
    }
}

// The look after the lost answer must reach the service: without it nothing is sent and the
// doubt stays; a look the service refuses leaves the choice to the user.
TEST_F(UnsureWriteTest, ALookThatFailsNeverLetsTheWriteGoBlind)
{
    Script script;
    script.writes = {{{}, ApiException::unsure()}, {json::object{}, {}}};
    script.looks = {{json::object{}, {}}, {{}, ApiException::offline()}, {{}, refused()}};
    EXPECT_THROW(sendOnce(script, Kind::landed), ApiException);

    try {
        sendOnce(script, Kind::landed);
        ADD_FAILURE() << "settled without the service";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 0);
    }
    EXPECT_TRUE(inDoubt());
    EXPECT_EQ(script.written, 1);

    const UnsureWrite::Result result = sendOnce(script, Kind::landed, true);
    EXPECT_EQ(script.asked.size(), 1) << "a refused look cannot tell";
    EXPECT_EQ(result.outcome, UnsureWrite::Outcome::sent);
}

// The look before the write is a courtesy to the judge: a refusal does not stop the write (a
// user may record what they may not list), but without a network the write is not tried.
TEST_F(UnsureWriteTest, TheLookBeforeTheWriteNeverStopsItUnlessOffline)
{
    std::optional<bool> sawBefore;
    Script refusedLook;
    refusedLook.writes = {{{}, ApiException::unsure()}};
    refusedLook.looks = {{{}, refused()}};
    const UnsureWrite unsure = press(refusedLook, Kind::landed, {}, 1, true, &sawBefore);
    EXPECT_THROW(await(unsure.send(refusedLook.write(), kCollect)), ApiException);
    EXPECT_EQ(refusedLook.written, 1);
    EXPECT_TRUE(unsure.inDoubt());
    refusedLook.looks.append({json::object{}, {}});
    await(unsure.settle({}));
    EXPECT_EQ(sawBefore, false) << "the judge is told there is no look before";

    Script offline;
    offline.writes = {{json::object{}, {}}};
    offline.looks = {{{}, ApiException::offline()}};
    EXPECT_THROW(await(press(offline, Kind::landed).send(offline.write(), kCollect)), ApiException);
    EXPECT_EQ(offline.written, 0);

    Script spared;
    spared.writes = {{json::object{}, {}}};
    await(press(spared, Kind::landed, {}, 1, false).send(spared.write(), kCollect));
    EXPECT_EQ(spared.looked, 0) << "a judge of the look after alone";
}

// The doubt is the store's, in the database: a program started again on the same file meets
// it at the next Save, as does a Save after another store signed in on the device (which
// empties its data); another store never meets it.
TEST_F(UnsureWriteTest, ADoubtOutlivesTheProgramAndAnotherStoresSignIn)
{
    Script script;
    script.writes = {{{}, ApiException::unsure()}};
    script.looks = {{json::object{{"before", 1}}, {}}, {json::object{{"after", 1}}, {}}};
    EXPECT_THROW(sendOnce(script, Kind::landed), ApiException);

    db.reset();
    db = LocalDb::open(dir.path());
    db->clear();
    EXPECT_FALSE(inDoubt(2)) << "another store's";
    ASSERT_TRUE(inDoubt(1));
    const std::optional<UnsureWrite::Kept> kept = press(script, Kind::landed).kept();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->subject.what, QStringLiteral("Collect 37"));
    EXPECT_EQ(kept->subject.amount, 37);
    EXPECT_EQ(kept->subject.body, kCollect.body);
    EXPECT_EQ(kept->before, (json::object{{"before", 1}})) << "the look taken before it went";

    const UnsureWrite::Result result = sendOnce(script, Kind::landed);
    EXPECT_EQ(result.outcome, UnsureWrite::Outcome::alreadySaved);
    EXPECT_EQ(script.written, 1);
    EXPECT_FALSE(inDoubt());
}

// Whatever a write waits for before it goes (the look before it, the read-back of a doubt, the
// user's answer) ends in nothing sent once the guard fails; a doubt stays as it was.
TEST_F(UnsureWriteTest, NothingGoesOnceTheGuardFails)
{
    struct Case
    {
        const char *name;
        bool doubtFirst; // a lost answer came before this press
        Kind verdict;
        bool failsWhileLooking; // else while the user is asked
    };
    const Case cases[] = {
        {"the look before a first send", false, Kind::absent, true},
        {"the read-back of a doubt", true, Kind::absent, true},
        {"the question about a doubt", true, Kind::unclear, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db->remove(LocalDb::doubts, QStringLiteral("1|payment|contact:1"));
        Script script;
        script.writes = {{{}, ApiException::unsure()}, {json::object{}, {}}};
        script.looks = {{json::object{}, {}}, {json::object{}, {}}, {json::object{}, {}}};
        if (c.doubtFirst) {
            EXPECT_THROW(sendOnce(script, c.verdict), ApiException);
        }
        const int written = script.written;
        bool open = true;
        // The sheet closes while the look or the question is out.
        UnsureWrite::CheckOf closing = [&](const UnsureWrite::Subject &) {
            UnsureWrite::Check check = script.made(c.verdict, true, nullptr);
            if (c.failsWhileLooking)
                check.look = [&] {
                    open = false;
                    return play({json::object{}, {}});
                };
            return check;
        };
        UnsureWrite::Ask ask = [&](QString) {
            open = false;
            return answer(true);
        };
        const UnsureWrite unsure({db.get(), 1, QStringLiteral("payment"), QStringLiteral("contact:1")}, closing,
                                 [&] { return open; });
        const UnsureWrite::Result result = await(unsure.sendOnce(script.write(), kCollect, ask));
        EXPECT_EQ(result.outcome, UnsureWrite::Outcome::abandoned);
        EXPECT_EQ(script.written, written) << "nothing sent";
        EXPECT_EQ(inDoubt(), c.doubtFirst) << "a doubt stays for its store";
    }
}

TEST(UnsureWriteJudges, ANewMatchingRowIsTheWriteThatLanded)
{
    const auto row = [](qint64 id, double amount) { return json::value(json::object{{"id", id}, {"amount", amount}}); };
    const auto noIds = [](double amount, const char *at) {
        return json::value(json::object{{"amount", amount}, {"paid_at", at}});
    };
    const auto of37 = [](const json::object &r) { return Json::num(r, "amount") == 37; };
    struct Case
    {
        const char *name;
        std::optional<json::array> before;
        json::array now;
        Kind kind;
    };
    const Case cases[] = {
        {"a new row of 37", json::array{row(1, 37)}, json::array{row(2, 37), row(1, 37)}, Kind::landed},
        {"only an older row of 37", json::array{row(1, 37)}, json::array{row(1, 37)}, Kind::absent},
        {"a new row of another amount", json::array{}, json::array{row(2, 40)}, Kind::absent},
        {"rows without ids, one more alike", json::array{noIds(37, "10:00")},
         json::array{noIds(37, "10:00"), noIds(37, "10:00")}, Kind::landed},
        {"no look before, a row of 37", std::nullopt, json::array{row(1, 37)}, Kind::unclear},
        {"no look before, none of 37", std::nullopt, json::array{row(1, 40)}, Kind::absent},
    };
    for (const Case &c : cases) {
        const UnsureWrite::Verdict verdict = UnsureWrite::newRow(c.before ? &*c.before : nullptr, c.now, of37);
        EXPECT_EQ(verdict.kind, c.kind) << c.name;
    }
}
