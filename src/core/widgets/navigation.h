#pragma once

#include "core/routing/location.h"

#include <QString>

#include <any>

class QWidget;

// The application's router as the screens see it: locations in, pages out. The router places
// itself on the widget that holds its pages, and every widget below finds it by looking up.
class Router
{
public:
    virtual ~Router() = default;

    virtual void go(const QString &location, std::any extra = {}) = 0;
    virtual void push(const QString &location, std::any extra = {}) = 0;
    virtual void pop() = 0;
    virtual bool canPop() const = 0;
    // Where the user is: the page in front's location.
    virtual Location location() const = 0;

    // Makes `router` the router of every widget inside `view`; it must outlive `view`'s use.
    static void place(QWidget *view, Router *router);
    // The router of the screen tree `widget` sits in; none outside it.
    static Router *of(const QWidget *widget);
};

// How screens move: through the router of the window they sit in. Calls from a widget that is
// not (or no longer) in the application's screen tree do nothing.
namespace Nav {

Router *routerOf(const QWidget *widget);

// The location's own page stack replaces the current one.
void go(const QWidget *widget, const QString &location, std::any extra = {});
// Opens the location on top of the current section's pages.
void push(const QWidget *widget, const QString &location, std::any extra = {});
void pop(const QWidget *widget);
bool canPop(const QWidget *widget);

} // namespace Nav
