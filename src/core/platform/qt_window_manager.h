#pragma once

#include "core/platform/window_manager.h"

#include <QPointer>

class QWidget;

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
};
