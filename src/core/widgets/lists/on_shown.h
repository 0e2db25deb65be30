#pragma once

#include "core/utils/clock.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// Keeps a view fresh: runs `onShown` when the view comes back into sight (its section shown
// again) and, while in sight, 350 ms after the last write to the server. A view out of sight
// does nothing on writes; coming back is enough to catch up. The first showing only records
// that the view is visible (its owner loads on its own), unless the server was written to
// since the view was made.
class OnShown final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int debounceMs = 350;

    OnShown(QWidget *child, std::function<void()> onShown, Clock *clock = nullptr, QWidget *parent = nullptr);
    ~OnShown() override;

    QWidget *child() const { return m_child; }
    bool isPending() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void readVisibility();

    QWidget *m_child;
    std::function<void()> m_onShown;
    std::unique_ptr<ClockTimer> m_timer;
    std::optional<bool> m_visible; // none until the first reading
    bool m_writtenBeforeSeen = false;
};
