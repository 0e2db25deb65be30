#include "core/errors/api_exception.h"
#include "core/network/unsure_write.h"
#include "support/await_task.h"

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
    UnsureWrite::Check check(Kind verdict, bool looksBefore = true, std::optional<bool> *sawBefore = nullptr)
    {
        UnsureWrite::Check made;
        made.what = QStringLiteral("Collect 37");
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

UnsureWrite::Result sendOnce(const UnsureWrite &unsure, Script &script, Kind verdict, bool yes = false)
{
    return await(unsure.sendOnce(script.write(), script.check(verdict), script.ask(yes)));
}

} // namespace

TEST(UnsureWrite, AfterALostAnswerTheServicesRecordsDecideWhetherItGoesAgain)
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
        Script script;
        script.writes = {{{}, ApiException::unsure()}, {json::object{{"data", 1}}, {}}};
        script.looks = {{json::object{{"before", 1}}, {}}, {json::object{{"after", 1}}, {}}};
        const UnsureWrite unsure;
        EXPECT_THROW(sendOnce(unsure, script, c.verdict), ApiException);
        EXPECT_TRUE(unsure.inDoubt());

        const UnsureWrite::Result result = sendOnce(unsure, script, c.verdict, c.yes);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(script.written, c.writes);
        EXPECT_EQ(script.asked, c.asked ? QStringList{QStringLiteral("Collect 37")} : QStringList{});
        EXPECT_EQ(unsure.inDoubt(), c.stillInDoubt);
        if (c.outcome == UnsureWrite::Outcome::alreadySaved) {
            EXPECT_EQ(result.reply, (json::object{{"id", 7}})) << "the record the first send made";
        }
    }
}

TEST(UnsureWrite, OnlyALostAnswerLeavesADoubt)
{
    for (const ApiException &failure : {ApiException::offline(), ApiException(QStringLiteral("Invalid"), 422)}) {
        Script script;
        script.writes = {{{}, failure}};
        script.looks = {{json::object{}, {}}};
        const UnsureWrite unsure;
        EXPECT_THROW(sendOnce(unsure, script, Kind::landed), ApiException);
        EXPECT_FALSE(unsure.inDoubt()) << failure.statusCode();
    }
}

// The look after the lost answer must reach the service: without it nothing is sent and the
// doubt stays; a look the service refuses leaves the choice to the user.
TEST(UnsureWrite, ALookThatFailsNeverLetsTheWriteGoBlind)
{
    Script script;
    script.writes = {{{}, ApiException::unsure()}, {json::object{}, {}}};
    script.looks = {{json::object{}, {}}, {{}, ApiException::offline()}, {{}, refused()}};
    const UnsureWrite unsure;
    EXPECT_THROW(sendOnce(unsure, script, Kind::landed), ApiException);

    try {
        sendOnce(unsure, script, Kind::landed);
        ADD_FAILURE() << "settled without the service";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 0);
    }
    EXPECT_TRUE(unsure.inDoubt());
    EXPECT_EQ(script.written, 1);

    const UnsureWrite::Result result = sendOnce(unsure, script, Kind::landed, true);
    EXPECT_EQ(script.asked.size(), 1) << "a refused look cannot tell";
    EXPECT_EQ(result.outcome, UnsureWrite::Outcome::sent);
}

// The look before the write is a courtesy to the judge: a refusal does not stop the write (a
// user may record what they may not list), but without a network the write is not tried.
TEST(UnsureWrite, TheLookBeforeTheWriteNeverStopsItUnlessOffline)
{
    std::optional<bool> sawBefore;
    Script refusedLook;
    refusedLook.writes = {{{}, ApiException::unsure()}};
    refusedLook.looks = {{{}, refused()}};
    const UnsureWrite unsure;
    EXPECT_THROW(await(unsure.send(refusedLook.write(), refusedLook.check(Kind::landed, true, &sawBefore))), ApiException);
    EXPECT_EQ(refusedLook.written, 1);
    EXPECT_TRUE(unsure.inDoubt());
    refusedLook.looks.append({json::object{}, {}});
    await(unsure.settle({}));
    EXPECT_EQ(sawBefore, false) << "the judge is told there is no look before";

    Script offline;
    offline.writes = {{json::object{}, {}}};
    offline.looks = {{{}, ApiException::offline()}};
    EXPECT_THROW(await(UnsureWrite().send(offline.write(), offline.check(Kind::landed))), ApiException);
    EXPECT_EQ(offline.written, 0);

    Script spared;
    spared.writes = {{json::object{}, {}}};
    await(UnsureWrite().send(spared.write(), spared.check(Kind::landed, false)));
    EXPECT_EQ(spared.looked, 0) << "a judge of the look after alone";
}

TEST(UnsureWrite, ANewMatchingRowIsTheWriteThatLanded)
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
