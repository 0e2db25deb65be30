#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>

// Drives every Qt animation of the thread from a hand-moved clock while installed, so a
// 180 ms motion or a 6 s toast life runs in a test in no time. Uninstalls itself when it
// goes out of scope.
class FakeAnimationDriver final : public QAnimationDriver
{
public:
    FakeAnimationDriver() { install(); }
    ~FakeAnimationDriver() override { uninstall(); }

    qint64 elapsed() const override { return m_elapsed; }

    // Lets pending animation starts happen, then moves time on in small steps so that
    // animations see the moments between.
    void advance(qint64 ms, qint64 step = 10)
    {
        QCoreApplication::processEvents();
        while (ms > 0) {
            const qint64 d = std::min(ms, step);
            m_elapsed += d;
            ms -= d;
            QAnimationDriver::advance();
            QCoreApplication::processEvents();
        }
    }

private:
    qint64 m_elapsed = 0;
};
