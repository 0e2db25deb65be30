#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

// A strip of the window that moves it: a drag that starts on the strip moves the window, a
// double click maximises or restores it. Controls placed on the strip take their own clicks
// first. The shell's title bar and the window frame are built on it.
class WindowDragBar : public QWidget
{
    Q_OBJECT
public:
    explicit WindowDragBar(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::optional<QPoint> m_pressedAt;
};
