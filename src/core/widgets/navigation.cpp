#include "core/widgets/navigation.h"

#include <QPointer>
#include <QWidget>

namespace {

// Sits on the router's view as a direct child, as the scope does on the root.
class RouterMark final : public QObject
{
public:
    RouterMark(QWidget *view, Router *router) : QObject(view), m_router(router) {}
    Router *router() const { return m_router; }

private:
    Router *m_router;
};

RouterMark *markOn(const QWidget *widget)
{
    for (QObject *child : widget->children())
        if (auto *mark = dynamic_cast<RouterMark *>(child))
            return mark;
    return nullptr;
}

} // namespace

void Router::place(QWidget *view, Router *router)
{
    delete markOn(view);
    if (router)
        new RouterMark(view, router);
}

Router *Router::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const RouterMark *mark = markOn(w))
            return mark->router();
    return nullptr;
}

namespace Nav {

Router *routerOf(const QWidget *widget)
{
    return Router::of(widget);
}

void go(const QWidget *widget, const QString &location, std::any extra)
{
    if (Router *router = routerOf(widget))
        router->go(location, std::move(extra));
}

void push(const QWidget *widget, const QString &location, std::any extra)
{
    if (Router *router = routerOf(widget))
        router->push(location, std::move(extra));
}

void pop(const QWidget *widget)
{
    if (Router *router = routerOf(widget))
        router->pop();
}

bool canPop(const QWidget *widget)
{
    const Router *router = routerOf(widget);
    return router && router->canPop();
}

} // namespace Nav
