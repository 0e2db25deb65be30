#include "core/platform/qt_window_manager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QtWindowManager::QtWindowManager(QWidget *window) : m_window(window) {}

void QtWindowManager::setOptions(const WindowOptions &options)
{
    if (!m_window)
        return;
    m_window->setWindowTitle(options.title);
    // Changing window flags re-creates the native window; do it while the window is hidden.
    m_window->setWindowFlag(Qt::FramelessWindowHint, options.hideTitleBar);
    m_window->setMinimumSize(options.minimumSize);
    m_window->resize(options.size.expandedTo(options.minimumSize));
    if (options.centered) {
        QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame(QPoint(), m_window->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
}

void QtWindowManager::showAndFocus()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QtWindowManager::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void QtWindowManager::maximize()
{
    if (m_window)
        m_window->showMaximized();
}

void QtWindowManager::unmaximize()
{
    if (m_window)
        m_window->showNormal();
}

bool QtWindowManager::isMaximized() const
{
    return m_window && m_window->isMaximized();
}

void QtWindowManager::close()
{
    if (m_window)
        m_window->close();
}

void QtWindowManager::startDragging()
{
    // The platform moves the window itself, so the move follows the pointer even where the
    // application would not see mouse events (over another screen's edge, say). Platforms
    // without a native move (offscreen) leave the window where it is.
    if (m_window && m_window->windowHandle())
        m_window->windowHandle()->startSystemMove();
}
