#include "core/widgets/lists/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, std::function<void()> onPull)
    : QObject(area), m_area(area), m_viewport(area->viewport()), m_onPull(std::move(onPull))
{
    m_viewport->installEventFilter(this);
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport's events go on while the area is being destroyed: the area is asked
    // nothing until the event is a wheel turn on the viewport it had.
    if (event->type() != QEvent::Wheel || watched != m_viewport)
        return false;
    const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
    const QScrollBar *bar = m_area->verticalScrollBar();
    if (dy <= 0 || bar->value() != bar->minimum()) {
        m_pulled = 0;
        return false;
    }
    m_pulled += dy;
    if (m_pulled >= kDistance) {
        m_pulled = 0;
        // The call may rebuild the area's contents (or the area itself): nothing of this
        // object is touched after it.
        if (m_onPull)
            m_onPull();
    }
    // Already at the top: there is nowhere to scroll, and an outer area must not take it.
    event->accept();
    return true;
}
