/*
 * Lets a widget navigate without holding a router: each call looks the router up anew from the
 * widget, so it follows the widget's present place in the screen tree.
 */
#include "app/router/navigation.h"

#include "app/router/app_router.h"

namespace Nav {

AppRouter *routerOf(const QWidget *widget)
{
    return AppRouter::of(widget);
}

void go(const QWidget *widget, const QString &location, std::any extra)
{
    if (AppRouter *router = routerOf(widget))
        router->go(location, std::move(extra));
}

void push(const QWidget *widget, const QString &location, std::any extra)
{
    if (AppRouter *router = routerOf(widget))
        router->push(location, std::move(extra));
}

void pop(const QWidget *widget)
{
    if (AppRouter *router = routerOf(widget))
        router->pop();
}

bool canPop(const QWidget *widget)
{
    const AppRouter *router = routerOf(widget);
    // Without a router the answer is false.
    return router && router->canPop();
}

} // namespace Nav
