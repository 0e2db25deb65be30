#include "core/widgets/navigation.h"

#include <QWidget>

namespace Nav {

Navigator *navigatorOf(const QWidget *widget)
{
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

} // namespace Nav
