/*
 * Moves between screens on behalf of a widget by climbing its parents to whatever handles
 * navigation there. Most calls go to the Navigator of the nearest NavigatorView, while close works
 * on the PageNavigator attached to a host widget. An awaited push suspends its coroutine until the
 * page's OverlayOutcome is completed.
 */
#include "core/widgets/navigation.h"

#include "core/widgets/page_navigator.h"

#include <QWidget>

namespace Nav {

Navigator *navigatorOf(const QWidget *widget)
{
    // The walk starts at the widget itself, so a view finds its own navigator, and the innermost
    // view wins.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const auto *view = dynamic_cast<const NavigatorView *>(w))
            return view->navigator();
    return nullptr;
}

void go(const QWidget *widget, const QString &location, std::any extra)
{
    if (Navigator *navigator = navigatorOf(widget))
        navigator->go(location, std::move(extra));
}

void push(const QWidget *widget, const QString &location, std::any extra)
{
    if (Navigator *navigator = navigatorOf(widget))
        navigator->push(location, std::move(extra));
}

void pop(const QWidget *widget)
{
    if (Navigator *navigator = navigatorOf(widget))
        navigator->pop();
}

bool canPop(const QWidget *widget)
{
    const Navigator *navigator = navigatorOf(widget);
    return navigator && navigator->canPop();
}

QCoro::Task<std::optional<std::any>> pushAndWait(const QWidget *widget, QString location, std::any extra)
{
    Navigator *navigator = navigatorOf(widget);
    if (!navigator)
        co_return std::nullopt;
    // The suspended coroutine's frame holds this shared pointer, because the awaiter below keeps
    // only a raw one.
    const std::shared_ptr<OverlayOutcome> outcome = navigator->pushAwaited(location, std::move(extra));
    OverlayAwaiter waiting{outcome.get()};
    co_return co_await waiting;
}

void close(const QWidget *widget, std::any result)
{
    PageNavigator *navigator = PageNavigator::of(widget);
    QWidget *page = navigator ? navigator->currentPage() : nullptr;
    // A page behind the one in front cannot close the one in front.
    if (page && (page == widget || page->isAncestorOf(widget)))
        navigator->pop(std::move(result));
}

} // namespace Nav
