#include "core/window/qt_window_manager.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

FramelessEdges::FramelessEdges(QWidget *window, QWindow *native) : QObject(window), m_window(window), m_native(native)
{
    native->installEventFilter(this);
}

FramelessEdges::~FramelessEdges()
{
    showShape({});
}

Qt::Edges FramelessEdges::edgesAt(QPointF pos, QSize size, int band)
{
    Qt::Edges edges;
    if (pos.x() < band)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= size.width() - band)
        edges |= Qt::RightEdge;
    if (pos.y() < band)
        edges |= Qt::TopEdge;
    else if (pos.y() >= size.height() - band)
        edges |= Qt::BottomEdge;
    return edges;
}

bool FramelessEdges::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_native || !m_window)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Leave) {
        showShape({});
        return false;
    }
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A maximised or full-screen window has no edge to pull; a drag already under way keeps
    // its own pointer.
    const bool pullable = !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const Qt::Edges edges = pullable ? edgesAt(mouse->position(), m_native->size()) : Qt::Edges();
    if (type == QEvent::MouseMove) {
        if (mouse->buttons() == Qt::NoButton)
            showShape(edges);
        return false;
    }
    if (mouse->button() != Qt::LeftButton || !edges)
        return false;
    // The press is the edge's, not the control's under it; platforms that cannot resize a
    // window themselves (offscreen) simply leave it as it is.
    m_native->startSystemResize(edges);
    return true;
}

void FramelessEdges::showShape(Qt::Edges edges)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    const bool want = edges != Qt::Edges();
    if (want && m_shaped) {
        QGuiApplication::changeOverrideCursor(shape);
    } else if (want) {
        QGuiApplication::setOverrideCursor(shape);
        m_shaped = true;
    } else if (m_shaped) {
        QGuiApplication::restoreOverrideCursor();
        m_shaped = false;
    }
}

QtWindowManager::QtWindowManager(QWidget *window) : m_window(window) {}

void QtWindowManager::setOptions(const WindowOptions &options)
{
    if (!m_window)
        return;
    m_window->setWindowTitle(options.title);
    // Changing window flags re-creates the native window; do it while the window is hidden.
    m_window->setWindowFlag(Qt::FramelessWindowHint, options.hideTitleBar);
    m_frameless = options.hideTitleBar;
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
    // Without the system frame the window has no borders to pull: the edges take their place.
    if (m_frameless && !m_edges && m_window->windowHandle())
        m_edges = new FramelessEdges(m_window, m_window->windowHandle());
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
