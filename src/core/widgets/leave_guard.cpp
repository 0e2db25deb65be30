/*
 * Holds a page and asks before it is left with unsaved state. The guard refuses the leave at once,
 * because the answer comes later; if the user agrees, the coroutine itself pops the navigator with
 * the result first asked for.
 */
#include "core/widgets/leave_guard.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/texts.h"

#include <QPointer>
#include <QVBoxLayout>

LeaveGuard::LeaveGuard(PageScaffold *child, bool dirty, QWidget *parent)
    : QWidget(parent), m_child(child), m_dirty(dirty)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(child);
    new PopGuard(this, [this](const PageNavigator::Result &result) { return allowLeave(result); });
}

bool LeaveGuard::allowLeave(const PageNavigator::Result &result)
{
    if (!m_dirty)
        return true;
    // A second back press while the question is open changes nothing.
    if (!m_asking)
        askThenLeave(result);
    return false;
}

// The result is taken by value, since the coroutine outlives the call that passed the reference.
QCoro::Task<> LeaveGuard::askThenLeave(PageNavigator::Result result)
{
    QPointer<LeaveGuard> self(this);
    m_asking = true;
    const WidgetsTexts texts(l10nOf(this));
    ConfirmOptions options;
    options.confirmLabel = texts.leaveGuardDiscard();
    options.danger = true;
    const bool leave = co_await confirmDialog(this, texts.leaveGuardQuestion(), options);
    // The guard may be destroyed while the question is open, so no member is touched before this
    // check.
    if (!self)
        co_return;
    // Cleared on either answer, so that after a refusal the next attempt asks again.
    m_asking = false;
    if (!leave)
        co_return;
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->pop(std::move(result));
}
