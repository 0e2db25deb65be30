/*
 * Finds a widget's page stack through a dynamic property on its host, and lets guards inside the
 * front page refuse a user's going back.
 */
#include "core/widgets/page_navigator.h"

#include <QWidget>

namespace {

const char *const kNavigatorProperty = "tavlinoPageNavigator";

} // namespace

bool PageNavigator::maybePop(Result result)
{
    if (!canPop())
        return false;
    if (QWidget *page = currentPage()) {
        // The search is recursive, and the first refusal ends it: later guards are not asked.
        for (const PopGuard *guard : page->findChildren<PopGuard *>()) {
            if (!guard->allows(result))
                return false;
        }
    }
    pop(std::move(result));
    return true;
}

void PageNavigator::attach(QWidget *host, PageNavigator *navigator)
{
    // An invalid QVariant removes the property, so lookups then climb on to an outer host.
    host->setProperty(kNavigatorProperty,
                      navigator ? QVariant::fromValue(static_cast<void *>(navigator)) : QVariant());
}

PageNavigator *PageNavigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kNavigatorProperty);
        if (value.isValid())
            return static_cast<PageNavigator *>(value.value<void *>());
    }
    return nullptr;
}

PopGuard::PopGuard(QWidget *host, Check check) : QObject(host), m_check(std::move(check))
{
}

QWidget *PopGuard::host() const
{
    return static_cast<QWidget *>(parent());
}
