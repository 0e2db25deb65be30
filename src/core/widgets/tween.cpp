/*
 * Turns a Motion's progress into a value between m_from and m_to, shaped by the curve, and sends
 * it on through changed().
 */
#include "core/widgets/tween.h"

#include "core/theme/motion.h"

Tween::Tween(int durationMs, QEasingCurve curve, qreal initial, QObject *parent)
    : QObject(parent), m_motion(new Motion(durationMs, this)), m_curve(std::move(curve)), m_from(initial),
      m_to(initial), m_value(initial)
{
    connect(m_motion, &Motion::changed, this, [this](qreal progress) {
        m_value = m_from + (m_to - m_from) * m_curve.valueForProgress(progress);
        Q_EMIT changed(m_value);
    });
    connect(m_motion, &Motion::finished, this, &Tween::finished);
}

bool Tween::isRunning() const
{
    return m_motion->isRunning();
}

void Tween::to(qreal target)
{
    // qFuzzyCompare compares relatively and is no use around zero, hence the 1 added to both
    // sides.
    if (qFuzzyCompare(target + 1, m_to + 1) && (m_motion->isRunning() || qFuzzyCompare(m_value + 1, target + 1)))
        return;
    // Set before the rewind: progress 0 then maps to the present value. Turned back to 0 at 0.4,
    // the glide runs from 0.4 to 0.
    m_from = m_value;
    m_to = target;
    m_motion->stop();
    m_motion->jumpTo(0);
    m_motion->forward();
}

void Tween::jump(qreal value)
{
    m_motion->stop();
    m_from = m_to = m_value = value;
    Q_EMIT changed(m_value);
}
