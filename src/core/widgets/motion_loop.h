#pragma once

#include <QEasingCurve>
#include <QObject>

class Motion;

// A motion that never ends while it runs: spinners, progress lines and pulses. Each cycle
// runs 0 to 1; `alternate` runs the next one back from 1 to 0 instead of starting over. It
// runs on the motion clock, so tests drive it like any other motion.
class MotionLoop final : public QObject
{
    Q_OBJECT
public:
    MotionLoop(int cycleMs, bool alternate, QObject *parent = nullptr);

    void setCurve(QEasingCurve curve);
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    // Where the present cycle stands, after its curve.
    qreal value() const;

Q_SIGNALS:
    void changed(qreal value);

private:
    void next();

    Motion *m_motion;
    bool m_alternate;
    bool m_running = false;
};
