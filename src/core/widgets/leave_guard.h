#pragma once

#include "core/widgets/page_navigator.h"

#include <QWidget>

#include <QCoroTask>

class PageScaffold;

// Keeps a form page from being left with unsaved work by accident. While `dirty`, going back
// asks first ("Discard" in red); the page goes only on yes, with the result the attempt
// carried. While clean, going back works as usual.
class LeaveGuard final : public QWidget
{
    Q_OBJECT
public:
    explicit LeaveGuard(PageScaffold *child, bool dirty = false, QWidget *parent = nullptr);

    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    PageScaffold *child() const { return m_child; }
    // Whether the question is on screen now.
    bool isAsking() const { return m_asking; }

private:
    bool allowLeave(const PageNavigator::Result &result);
    QCoro::Task<> askThenLeave(PageNavigator::Result result);

    PageScaffold *m_child;
    bool m_dirty;
    bool m_asking = false;
};
