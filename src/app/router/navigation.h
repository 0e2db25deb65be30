#pragma once

#include <QString>

#include <any>

class AppRouter;
class QWidget;

// How screens move: through the router of the window they sit in. Calls from a widget that is
// not (or no longer) in the application's screen tree do nothing.
namespace Nav {

AppRouter *routerOf(const QWidget *widget);

// The location's own page stack replaces the current one.
void go(const QWidget *widget, const QString &location, std::any extra = {});
// Opens the location on top of the current section's pages.
void push(const QWidget *widget, const QString &location, std::any extra = {});
void pop(const QWidget *widget);
bool canPop(const QWidget *widget);

} // namespace Nav
