#pragma once

#include <QEasingCurve>
#include <QObject>

class Motion;

// A value that glides to each new target over a fixed time on one curve, starting from
// wherever it stands, so a change of mind halfway eases out again instead of jumping.
// Runs on the motion clock.
class Tween final : public QObject
{
    Q_OBJECT
public:
    Tween(int durationMs, QEasingCurve curve, qreal initial = 0, QObject *parent = nullptr);

    qreal value() const { return m_value; }
    qreal target() const { return m_to; }
    bool isRunning() const;

    // Glides to `target`; nothing happens when it is already there or on its way.
    void to(qreal target);
    // Stands at `value` at once.
    void jump(qreal value);

Q_SIGNALS:
    void changed(qreal value);
    void finished();

private:
    Motion *m_motion;
    QEasingCurve m_curve;
    qreal m_from;
    qreal m_to;
    qreal m_value;
};
