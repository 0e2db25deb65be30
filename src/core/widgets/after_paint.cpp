#include "core/widgets/after_paint.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace {

const QEvent::Type kAnswer = static_cast<QEvent::Type>(QEvent::registerEventType());

// A window asks to be drawn with an event of low priority, posted when something in it is first
// marked. Posted below it, the answer comes once that drawing is done and handed to the screen;
// what it marks goes into the next one.
constexpr int kAfterDrawing = Qt::LowEventPriority - 1;

} // namespace

AfterPaint::AfterPaint(QWidget *owner, std::function<void()> answer, int frames)
    : QObject(owner), m_answer(std::move(answer)), m_frames(std::max(1, frames))
{
}

void AfterPaint::request()
{
    // The owner is the parent, and goes with it.
    if (!static_cast<QWidget *>(parent())->isVisible()) {
        m_waiting = false;
        if (m_answer)
            m_answer();
        return;
    }
    m_waiting = true;
    if (m_posted)
        return;
    m_framesLeft = m_frames;
    post();
}

void AfterPaint::post()
{
    m_posted = true;
    QCoreApplication::postEvent(this, new QEvent(kAnswer), kAfterDrawing);
}

void AfterPaint::flush()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    if (m_answer)
        m_answer();
}

bool AfterPaint::event(QEvent *event)
{
    if (event->type() != kAnswer)
        return QObject::event(event);
    m_posted = false;
    // Posted again, the answer comes after the drawing of what was marked meanwhile: what an
    // answer of fewer frames showed in the drawing just done.
    if (m_waiting && --m_framesLeft > 0 && static_cast<QWidget *>(parent())->isVisible()) {
        post();
        return true;
    }
    flush();
    return true;
}

HeldDrawing::HeldDrawing(QWidget *owner) : QObject(owner), m_later(new AfterPaint(owner, [this] { release(); }))
{
}

HeldDrawing::~HeldDrawing()
{
    delete m_later.data();
    release();
}

void HeldDrawing::hold(QWidget *widget)
{
    if (!widget->updatesEnabled() && widget != m_held)
        return;
    if (m_held && m_held != widget)
        m_held->setUpdatesEnabled(true);
    m_held = widget;
    widget->setUpdatesEnabled(false);
    if (m_later)
        m_later->request();
}

void HeldDrawing::release()
{
    if (QWidget *widget = m_held.data())
        widget->setUpdatesEnabled(true);
    m_held = nullptr;
}
