#pragma once

#include "core/platform/window_manager.h"

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Resizing a window that has no system frame: a press in the band along its edges starts the
// platform's own resize, and the pointer shows the resize shape over that band. It watches the
// native window, which sees every pointer move, whichever widget lies under it.
class FramelessEdges final : public QObject
{
public:
    static constexpr int kBand = 6;

    FramelessEdges(QWidget *window, QWindow *native);
    ~FramelessEdges() override;

    // The edges within `band` pixels of `pos` in a window of `size`.
    static Qt::Edges edgesAt(QPointF pos, QSize size, int band = kBand);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showShape(Qt::Edges edges);

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_native;
    bool m_shaped = false;
};

// Window management for a top-level Qt widget.
class QtWindowManager final : public WindowManager
{
public:
    // `window` is borrowed; calls made after it is gone do nothing.
    explicit QtWindowManager(QWidget *window);

    void setOptions(const WindowOptions &options) override;
    void showAndFocus() override;
    void minimize() override;
    void maximize() override;
    void unmaximize() override;
    bool isMaximized() const override;
    void close() override;
    void startDragging() override;

private:
    QPointer<QWidget> m_window;
    QPointer<FramelessEdges> m_edges;
    bool m_frameless = false;
};
