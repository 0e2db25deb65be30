#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// A widget's answer to a change that is not what the user looks at first, put off until the
// window has drawn what the change had already marked to be drawn. At the till, a scan marks its
// new cart line and the bill's total; the rest of the bill follows a moment later, in a frame of
// its own, instead of holding the line back until it too is laid out and painted. An answer that
// matters less again waits for more frames (`frames`): the payment rows and the held-carts tab
// come after the bill.
//
// While the owner is not on screen, `request` runs the answer at once: nothing is drawn for it
// to wait for, and what the widgets show is then always up to date for whoever reads them.
// An action that reads what the answer sets (a finish button reading the total it was last
// given) calls `flush` first.
class AfterPaint final : public QObject
{
public:
    // `frames`: how many drawings of the window the answer waits for, each of what was marked
    // before it; 1 is the drawing under way when it is requested.
    AfterPaint(QWidget *owner, std::function<void()> answer, int frames = 1);

    void request();
    // Runs a requested answer now; nothing when none waits.
    void flush();
    // The owner answered by itself: a request still waiting has nothing left to do.
    void settled() { m_waiting = false; }

protected:
    bool event(QEvent *event) override;

private:
    void post();

    std::function<void()> m_answer;
    int m_frames;
    // Drawings still to wait for, the one the posted answer follows included.
    int m_framesLeft = 0;
    bool m_waiting = false;
    bool m_posted = false;
};

// A widget drawn a frame late: a change to it that is not what the user looks for (a scroll bar
// a hair shorter, a field emptied of a scanned code) waits until the window has drawn what was
// already marked, and does not hold that back. `hold` stops the widget's drawing; it draws again,
// with every change made meanwhile, after that drawing (AfterPaint), at once while the owner is
// not on screen, or when this goes. A widget whose drawing someone else holds is left to them.
class HeldDrawing final : public QObject
{
public:
    explicit HeldDrawing(QWidget *owner);
    ~HeldDrawing() override;

    void hold(QWidget *widget);

private:
    void release();

    QPointer<QWidget> m_held;
    QPointer<AfterPaint> m_later;
};
