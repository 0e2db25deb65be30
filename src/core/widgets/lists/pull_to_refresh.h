#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

// Turning the wheel up past the top of a scroll area (as a touch pad pulls a list down) asks
// for a reload once the turn adds up to `kDistance`; any other turn starts the count again.
// Owned by the area it watches.
class PullToRefresh final : public QObject
{
public:
    // Wheel travel past the top, in eighths of a degree: three notches of a mouse wheel.
    static constexpr int kDistance = 360;

    PullToRefresh(QAbstractScrollArea *area, std::function<void()> onPull);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractScrollArea *m_area;
    QPointer<QWidget> m_viewport;
    std::function<void()> m_onPull;
    int m_pulled = 0;
};
