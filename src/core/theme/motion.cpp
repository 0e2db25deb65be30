/*
 * Advances a linear progress by elapsed clock time and reports it through a curve. forward and
 * reverse start a leg in run, schedule arms the timer for the next frame, and tick moves the
 * progress, emits changed, then schedules again or emits finished. A leg is held as a start
 * progress and a start time, so a change of position or pace midway has to reset both.
 */
#include "core/theme/motion.h"

#include "core/utils/clock.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
Clock *g_clock = nullptr;
}

void Motion::setClock(Clock *clock)
{
    // Motions keep the bare pointer they were built with, so the clock has to outlive them.
    g_clock = clock;
}

Clock &Motion::clock()
{
    return g_clock ? *g_clock : Clock::system();
}

// The duration is at least 1 ms because tick divides by it.
Motion::Motion(int durationMs, QObject *parent)
    : QObject(parent), m_durationMs(std::max(1, durationMs)), m_clock(&clock()), m_timer(m_clock->timer())
{
}

void Motion::setDuration(int ms)
{
    if (m_running) {
        // Keep the present position: restart the leg from here at the new pace.
        m_from = m_progress;
        m_startMs = m_clock->nowMs();
    }
    m_durationMs = std::max(1, ms);
}

void Motion::setCurves(QEasingCurve forward, QEasingCurve reverse)
{
    m_forward = std::move(forward);
    m_reverse = std::move(reverse);
}

qreal Motion::value() const
{
    return (isReversing() ? m_reverse : m_forward).valueForProgress(m_progress);
}

void Motion::forward()
{
    run(1);
}

void Motion::reverse()
{
    run(0);
}

void Motion::run(qreal target)
{
    m_target = target;
    m_from = m_progress;
    m_startMs = m_clock->nowMs();
    m_paused = false;
    QPointer<Motion> self(this);
    // qFuzzyCompare does not work against 0, hence the shift by 1. A motion already at its target
    // emits both signals before run returns.
    if (qFuzzyCompare(m_progress + 1, target + 1)) {
        m_running = false;
        m_timer->stop();
        Q_EMIT changed(value());
        if (self)
            Q_EMIT finished();
        return;
    }
    m_running = true;
    Q_EMIT changed(value());
    if (self && m_running)
        schedule();
}

void Motion::stop()
{
    m_running = false;
    m_paused = false;
    m_timer->stop();
}

void Motion::pause()
{
    if (!m_running)
        return;
    QPointer<Motion> self(this);
    // Brings the progress up to this moment. The leg may end here, or a listener may stop or
    // delete the motion, and then nothing is left to pause.
    tick();
    if (!self || !m_running)
        return;
    m_running = false;
    m_paused = true;
    m_timer->stop();
}

void Motion::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    m_running = true;
    m_from = m_progress;
    m_startMs = m_clock->nowMs();
    schedule();
}

void Motion::jumpTo(qreal progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    if (m_running) {
        m_from = m_progress;
        m_startMs = m_clock->nowMs();
    }
    Q_EMIT changed(value());
}

void Motion::schedule()
{
    // The last frame lands exactly on the end.
    const qreal left = std::abs(m_target - m_progress) * m_durationMs;
    // Rounding noise must not push the last frame a millisecond past the end.
    const qint64 wait = std::clamp<qint64>(qint64(std::ceil(left - 1e-6)), 1, frameMs);
    m_timer->start(wait, [this] { tick(); });
}

void Motion::tick()
{
    if (!m_running)
        return;
    const qreal step = qreal(m_clock->nowMs() - m_startMs) / m_durationMs;
    // Measured from the start of the leg, so late frames do not add up: from 0.25 at 200 ms, 50 ms
    // later gives 0.5.
    const qreal next = m_target > m_from ? std::min(m_target, m_from + step) : std::max(m_target, m_from - step);
    m_progress = next;
    const bool done = qFuzzyCompare(next + 1, m_target + 1);
    if (done) {
        m_running = false;
        m_timer->stop();
    }
    // A listener may delete this motion (its widget closes).
    QPointer<Motion> self(this);
    Q_EMIT changed(value());
    if (!self)
        return;
    if (done)
        Q_EMIT finished();
    else if (m_running)
        schedule();
}
