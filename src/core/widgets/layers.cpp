#include "core/widgets/layers.h"

#include "core/widgets/overlay_route.h"

#include <QApplication>
#include <QDialog>
#include <QVariant>
#include <QWidget>

namespace {
const char *const kNavigator = "tavlinoNavigator";
const char *const kInactive = "tavlinoInactive";
const char *const kClosed = "tavlinoClosed";

// The marks are dynamic properties; property() would first search every declared property of
// the widget's classes by name, and every key and scan asks this of each ancestor.
bool marked(const QObject *object, const char *name)
{
    const QList<QByteArray> names = object->dynamicPropertyNames();
    const QByteArrayView wanted(name);
    for (const QByteArray &one : names)
        if (one == wanted)
            return object->property(name).toBool();
    return false;
}
} // namespace

namespace Layers {

void markNavigator(QWidget *widget)
{
    if (widget)
        widget->setProperty(kNavigator, true);
}

bool isNavigator(const QWidget *widget)
{
    return widget && (widget->isWindow() || marked(widget, kNavigator));
}

QWidget *rootNavigatorOf(const QWidget *widget)
{
    return widget ? widget->window() : nullptr;
}

QWidget *nearestNavigatorOf(const QWidget *widget)
{
    for (auto *w = const_cast<QWidget *>(widget); w; w = w->parentWidget()) {
        if (isNavigator(w))
            return w;
    }
    return nullptr;
}

void setActive(QWidget *widget, bool active)
{
    if (widget)
        widget->setProperty(kInactive, active ? QVariant() : QVariant(true));
}

bool isActive(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (marked(w, kInactive))
            return false;
    }
    return true;
}

void markClosed(QWidget *widget)
{
    if (!widget)
        return;
    widget->setProperty(kClosed, true);
    OverlayRoute::dismissOpenedFrom(widget);
}

void closeAllOverlays(const QWidget *root)
{
    OverlayRoute::dismissAllIn(root);
    // Each runs a loop of its own, under which the program went on; rejected, the loop ends
    // with no answer. One opened while no window of ours was active has no parent. A dialog
    // the system draws natively may not count as shown, so none is passed over for that.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(top);
        if (dialog && (!dialog->parentWidget() || dialog->parentWidget()->window() == root))
            dialog->reject();
    }
}

bool isClosed(const QWidget *widget)
{
    if (!widget)
        return true;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (marked(w, kClosed))
            return true;
        if (const auto *route = qobject_cast<const OverlayRoute *>(w); route && !route->isOpen())
            return true;
    }
    return false;
}

bool isCurrent(const QWidget *widget)
{
    if (!widget)
        return false;
    // Walk up; at each navigator the path must pass through its topmost open route, if any.
    const QWidget *child = widget;
    for (const QWidget *w = widget; w; child = w, w = w->parentWidget()) {
        if (!isNavigator(w))
            continue;
        const QList<OverlayRoute *> open = OverlayRoute::openOn(w);
        if (open.isEmpty())
            continue;
        const OverlayRoute *top = open.last();
        if (w == widget || child != top)
            return false;
    }
    return true;
}

QList<OverlayRoute *> openOn(const QWidget *navigator)
{
    return OverlayRoute::openOn(navigator);
}

} // namespace Layers
