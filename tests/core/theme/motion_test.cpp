/*
 * Runs Motion against a hand-advanced MotionClock, so elapsed time is exact and a check can sit
 * one millisecond before the end of a run. The clock is created before the motion in each test,
 * then the motion starts and time is advanced. progress() is the linear share of the duration;
 * value() is that share put through the curve of the current direction.
 */
#include "core/theme/motion.h"
#include "support/motion_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Motion, RunsItsDurationOnTheClock)
{
    MotionClock clock;
    Motion motion(200);
    int finished = 0;
    QObject::connect(&motion, &Motion::finished, [&] { ++finished; });
    motion.forward();
    clock.advance(96);  // six frames
    EXPECT_NEAR(motion.progress(), 0.48, 1e-9);
    clock.advance(103);
    EXPECT_EQ(finished, 0);
    clock.advance(1);
    EXPECT_EQ(motion.progress(), 1.0);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(motion.isRunning());
}

TEST(Motion, PauseHoldsAndResumeCarriesOn)
{
    MotionClock clock;
    Motion motion(1000);
    motion.forward();
    clock.advance(250);
    motion.pause();
    clock.advance(60000);
    // At 16 ms a frame the last one fell at 240 ms, so 0.25 needs the other 10 ms counted too.
    EXPECT_NEAR(motion.progress(), 0.25, 0.001);
    motion.resume();
    clock.advance(749);
    EXPECT_TRUE(motion.isRunning());
    clock.advance(1);
    EXPECT_EQ(motion.progress(), 1.0);
}

TEST(Motion, ReversesFromWhereItStandsOnItsOwnCurve)
{
    MotionClock clock;
    Motion motion(100);
    motion.setCurves(QEasingCurve(QEasingCurve::OutCubic), QEasingCurve(QEasingCurve::InCubic));
    motion.forward();
    clock.advance(32);  // two frames
    EXPECT_NEAR(motion.value(), QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.32), 1e-9);
    motion.reverse();
    EXPECT_TRUE(motion.isReversing());
    // Progress carries over but the value jumps, from 0.686 to 0.32 cubed, 0.033.
    EXPECT_NEAR(motion.value(), QEasingCurve(QEasingCurve::InCubic).valueForProgress(0.32), 1e-9);
    clock.advance(31);
    EXPECT_TRUE(motion.isRunning());
    clock.advance(1);
    EXPECT_EQ(motion.progress(), 0.0);
    EXPECT_FALSE(motion.isRunning());
}

TEST(Motion, ListenerMayDeleteItOnTheLastFrame)
{
    MotionClock clock;
    auto *motion = new Motion(50);
    QObject::connect(motion, &Motion::finished, motion, [motion] { delete motion; });
    motion->forward();
    clock.advance(100);  // no crash: the motion is gone and its timer with it
    SUCCEED();
}

} // namespace
