/*
 * Chains the runs of one Motion into a loop: its finished signal calls next(), which launches
 * another run for as long as m_running holds.
 */
#include "core/widgets/motion_loop.h"

#include "core/theme/motion.h"

MotionLoop::MotionLoop(int cycleMs, bool alternate, QObject *parent)
    : QObject(parent), m_motion(new Motion(cycleMs, this)), m_alternate(alternate)
{
    connect(m_motion, &Motion::changed, this, &MotionLoop::changed);
    connect(m_motion, &Motion::finished, this, [this] {
        if (m_running)
            next();
    });
}

void MotionLoop::setCurve(QEasingCurve curve)
{
    m_motion->setCurve(std::move(curve));
}

void MotionLoop::start()
{
    if (m_running)
        return;
    m_running = true;
    m_motion->jumpTo(0);
    m_motion->forward();
}

void MotionLoop::stop()
{
    // Cleared before the motion is stopped, so a finished signal raised by the stop would not
    // begin another cycle.
    m_running = false;
    m_motion->stop();
}

qreal MotionLoop::value() const
{
    return m_motion->value();
}

void MotionLoop::next()
{
    if (!m_alternate) {
        m_motion->jumpTo(0);
        m_motion->forward();
    } else if (m_motion->isReversing()) {
        m_motion->forward();
    } else {
        m_motion->reverse();
    }
}
