#pragma once

#include "core/utils/clock.h"

#include <QEasingCurve>
#include <QObject>

#include <memory>

// A value that travels between 0 and 1 over a duration, on a curve, frame by frame. The
// interface's motions (toasts, dialogs, sheets, page changes) run on it rather than on Qt's
// animation timer, because its time comes from a Clock: a test moves a 6 s toast life or a
// 180 ms zoom forward in microseconds, pausing and resuming included.
class Motion final : public QObject
{
    Q_OBJECT
public:
    static constexpr int frameMs = 16;

    explicit Motion(int durationMs, QObject *parent = nullptr);

    // The clock every motion made afterwards runs on; none restores the system clock.
    static void setClock(Clock *clock);
    static Clock &clock();

    int duration() const { return m_durationMs; }
    void setDuration(int ms);
    // The curve while running toward 1, and toward 0 (the same unless set).
    void setCurves(QEasingCurve forward, QEasingCurve reverse);
    void setCurve(QEasingCurve curve) { setCurves(curve, curve); }

    // Runs toward 1 (forward) or 0 (reverse) from where it stands.
    void forward();
    void reverse();
    void stop();
    // Holds the motion where it is; resume carries on from there.
    void pause();
    void resume();
    // Jumps to a linear progress without running.
    void jumpTo(qreal progress);

    qreal progress() const { return m_progress; }
    // The progress through the curve of the present direction.
    qreal value() const;
    bool isRunning() const { return m_running; }
    bool isPaused() const { return m_paused; }
    bool isReversing() const { return m_target == 0; }

Q_SIGNALS:
    void changed(qreal value);
    // Reached the end it was running to (1 forward, 0 in reverse).
    void finished();

private:
    void run(qreal target);
    void schedule();
    void tick();

    int m_durationMs;
    QEasingCurve m_forward = QEasingCurve(QEasingCurve::Linear);
    QEasingCurve m_reverse = QEasingCurve(QEasingCurve::Linear);
    Clock *m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    qreal m_progress = 0;
    qreal m_from = 0;
    qreal m_target = 1;
    qint64 m_startMs = 0;
    bool m_running = false;
    bool m_paused = false;
};
