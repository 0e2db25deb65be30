#pragma once

#include "core/widgets/outcome.h"

#include <QString>

#include <QCoroTask>

#include <any>
#include <memory>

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
    // Opens the location as push does and hands back what the pushed page closes with; none
    // when it closes without a value (its back arrow), is dropped by a later navigation, or
    // is never shown because the location was sent elsewhere.
    virtual std::shared_ptr<OverlayOutcome> pushAwaited(const QString &location, std::any extra = {}) = 0;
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

// Opens the location on top and waits for its page to close: the value it closed with, none
// when it closed without one. Outside a screen tree nothing opens and none comes back.
QCoro::Task<std::optional<std::any>> pushAndWait(const QWidget *widget, QString location, std::any extra = {});

// The same, for a page that closes with a T; none for any other value.
template<typename T>
QCoro::Task<std::optional<T>> pushFor(const QWidget *widget, QString location, std::any extra = {})
{
    const std::optional<std::any> value = co_await pushAndWait(widget, std::move(location), std::move(extra));
    if (value && value->type() == typeid(T))
        co_return std::any_cast<T>(*value);
    co_return std::nullopt;
}

// Closes the page `widget` sits in with `result`, for whoever awaits it. The page's own
// decision: its leave guards are not asked.
void close(const QWidget *widget, std::any result);

} // namespace Nav
