#pragma once

#include <QString>

#include <any>

class QWidget;

// What moves between screens. The application's router is one; screens never see it, only
// this, so that they stay below the application that assembles them.
class Navigator
{
public:
    virtual ~Navigator() = default;

    // The location's own page stack replaces the current one.
    virtual void go(const QString &location, std::any extra = {}) = 0;
    // Opens the location on top of the current section's pages.
    virtual void push(const QString &location, std::any extra = {}) = 0;
    virtual void pop() = 0;
    virtual bool canPop() const = 0;

protected:
    Navigator() = default;
    Navigator(const Navigator &) = default;
    Navigator &operator=(const Navigator &) = default;
};

// The widget that a navigator shows its pages in; every page below it moves through it.
class NavigatorView
{
public:
    virtual ~NavigatorView() = default;
    virtual Navigator *navigator() const = 0;
};

// How screens move: through the navigator of the window they sit in. Calls from a widget that
// is not (or no longer) in the application's screen tree do nothing.
namespace Nav {

Navigator *navigatorOf(const QWidget *widget);

void go(const QWidget *widget, const QString &location, std::any extra = {});
void push(const QWidget *widget, const QString &location, std::any extra = {});
void pop(const QWidget *widget);
bool canPop(const QWidget *widget);

} // namespace Nav
