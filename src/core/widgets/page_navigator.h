#pragma once

#include <QObject>

#include <any>
#include <functional>
#include <optional>

class QWidget;

// What a stack of pages (a section's page area, the sign-in flow) offers the pages in it:
// whether there is a page to go back to, and going back. Whoever owns a stack implements it
// and attaches it to the widget that holds the pages; a page finds it by looking up.
class PageNavigator
{
public:
    using Result = std::optional<std::any>;

    virtual ~PageNavigator() = default;

    // True when a page lies under the one in front.
    virtual bool canPop() const = 0;
    // The page in front.
    virtual QWidget *currentPage() const = 0;
    // Removes the page in front at once, handing `result` to whoever opened it. Asks nobody.
    virtual void pop(Result result = std::nullopt) = 0;

    // Going back as the user asks for it (a back arrow, Alt+Left): the page in front goes
    // unless one of the guards inside it holds it. True when it went.
    bool maybePop(Result result = std::nullopt);

    // Makes `navigator` the navigator of every page inside `host`. It must outlive `host`.
    static void attach(QWidget *host, PageNavigator *navigator);
    // The navigator of the nearest host at or above `widget`; none outside any.
    static PageNavigator *of(const QWidget *widget);
};

// Holds back a user's attempt to leave the page it sits in. Its check runs on every
// PageNavigator::maybePop while its page is in front: true lets the page go, false keeps it
// (and the guard may pop later itself, after asking). Lives as long as `host`.
class PopGuard final : public QObject
{
    Q_OBJECT
public:
    using Check = std::function<bool(const PageNavigator::Result &)>;

    PopGuard(QWidget *host, Check check);

    QWidget *host() const;
    bool allows(const PageNavigator::Result &result) const { return !m_check || m_check(result); }

private:
    Check m_check;
};
