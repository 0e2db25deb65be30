#pragma once

#include "core/theme/motion.h"
#include "support/fake_clock.h"

#include <QCoreApplication>

// Runs every motion made while it lives on a fake clock: toasts, dialogs and sheets move
// only when the test advances it.
class MotionClock final : public FakeClock
{
public:
    MotionClock() { Motion::setClock(this); }
    ~MotionClock() override { Motion::setClock(nullptr); }

    void advance(qint64 ms)
    {
        QCoreApplication::processEvents();
        FakeClock::advance(ms);
        QCoreApplication::processEvents();
    }
};
