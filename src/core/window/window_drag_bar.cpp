#include "core/window/window_drag_bar.h"

#include "core/window/app_window.h"

#include <QApplication>
#include <QMouseEvent>

WindowDragBar::WindowDragBar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
}

void WindowDragBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->position().toPoint();
    event->accept();
}

void WindowDragBar::mouseMoveEvent(QMouseEvent *event)
{
    // A pan, not a click: the move starts once the pointer has travelled as far as any drag
    // would need to, and the native move takes the pointer from there.
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressedAt.reset();
    AppWindow::drag();
}

void WindowDragBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedAt.reset();
    event->accept();
}

void WindowDragBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_pressedAt.reset();
    if (event->button() == Qt::LeftButton)
        AppWindow::toggleMaximize();
    event->accept();
}
