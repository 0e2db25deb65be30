#include "core/utils/clock.h"

#include "support/fake_clock.h"

#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

// The fake stands in for the real clock in every holder's tests, so it must fire what the
// real one would, in the same order.
TEST(FakeClock, FiresDueTimersInOrderAsTimePasses)
{
    FakeClock clock;
    std::vector<QString> fired;
    auto late = clock.timer();
    auto early = clock.timer();
    auto tick = clock.timer();
    auto tie = clock.timer();
    late->start(250, [&] { fired.push_back(QStringLiteral("late@%1").arg(clock.nowMs() - 1'000'000)); });
    early->start(100, [&] { fired.push_back(QStringLiteral("early@%1").arg(clock.nowMs() - 1'000'000)); });
    tick->startRepeating(100, [&] { fired.push_back(QStringLiteral("tick@%1").arg(clock.nowMs() - 1'000'000)); });
    tie->start(200, [&] { fired.push_back(QStringLiteral("tie@%1").arg(clock.nowMs() - 1'000'000)); });

    clock.advance(99);
    EXPECT_TRUE(fired.empty());
    clock.advance(201);
    // Due together, the one armed first goes first; the repeating tick was rearmed at 100.
    EXPECT_EQ(fired, (std::vector<QString>{"early@100", "tick@100", "tie@200", "tick@200", "late@250",
                                           "tick@300"}));
    EXPECT_FALSE(early->isActive());
    EXPECT_TRUE(tick->isActive());
    EXPECT_EQ(clock.nowMs(), 1'000'300);
}

TEST(FakeClock, StoppedRestartedAndDestroyedTimersDoNotFire)
{
    FakeClock clock;
    int repeats = 0;
    int once = 0;
    auto repeating = clock.timer();
    repeating->startRepeating(10, [&] {
        // Stopping from inside its own tick ends it there.
        if (++repeats == 3)
            repeating->stop();
    });
    auto restarted = clock.timer();
    restarted->start(10, [&] { once += 100; });
    restarted->start(50, [&] { ++once; });
    auto dropped = clock.timer();
    dropped->start(5, [&] { once += 1000; });
    dropped.reset();

    clock.advance(1000);
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(FakeClock, WallTimeMovesWithTheClockAndCanBeSetBack)
{
    FakeClock clock;
    const QDateTime morning(QDate(2024, 10, 31), QTime(9, 0));
    clock.setNow(morning);
    clock.advance(1500);
    EXPECT_EQ(clock.now(), morning.addMSecs(1500));
    clock.setNow(morning.addSecs(-3600));
    EXPECT_EQ(clock.now(), morning.addSecs(-3600));
    const qint64 monotonic = clock.nowMs();
    clock.advance(1);
    EXPECT_EQ(clock.nowMs(), monotonic + 1) << "setting the wall time leaves monotonic time alone";
}

// The real clock over the event loop: a single shot fires once, a repeating timer until stopped.
TEST(SystemClock, TimersRunOnTheEventLoop)
{
    const std::unique_ptr<Clock> clock = Clock::makeSystem();
    EXPECT_LE(qAbs(clock->now().msecsTo(QDateTime::currentDateTime())), 1000);
    const qint64 start = clock->nowMs();

    int once = 0;
    int repeats = 0;
    auto single = clock->timer();
    auto repeating = clock->timer();
    single->start(1, [&] { ++once; });
    repeating->startRepeating(1, [&] {
        if (++repeats == 3)
            repeating->stop();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return once == 1 && repeats == 3; }, 5000));
    EXPECT_FALSE(single->isActive());
    EXPECT_FALSE(repeating->isActive());
    EXPECT_GE(clock->nowMs(), start);

    // A timer that goes before its time never calls back.
    auto dropped = clock->timer();
    bool called = false;
    dropped->start(0, [&] { called = true; });
    dropped.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
