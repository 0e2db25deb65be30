#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

// A widget's answer to a change that is not what the user looks at first, put off until the
// window has drawn what the change had already marked to be drawn. At the till, a scan marks its
// new cart line; the bill's figures and the held-carts tab follow a moment later, in a frame of
// their own, instead of holding the line back until they too are laid out and painted.
//
// While the owner is not on screen, `request` runs the answer at once: nothing is drawn for it
// to wait for, and what the widgets show is then always up to date for whoever reads them.
// An action that reads what the answer sets (a finish button reading the total it was last
// given) calls `flush` first.
class AfterPaint final : public QObject
{
public:
    AfterPaint(QWidget *owner, std::function<void()> answer);

    void request();
    // Runs a requested answer now; nothing when none waits.
    void flush();
    // The owner answered by itself: a request still waiting has nothing left to do.
    void settled() { m_waiting = false; }

protected:
    bool event(QEvent *event) override;

private:
    std::function<void()> m_answer;
    bool m_waiting = false;
    bool m_posted = false;
};
