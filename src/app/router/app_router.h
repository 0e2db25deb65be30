#pragma once

#include "app/router/app_redirect.h"
#include "app/router/page_stack.h"
#include "app/router/shell_view.h"
#include "core/routing/location.h"
#include "core/routing/route_table.h"
#include "core/widgets/navigation.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <any>
#include <functional>
#include <optional>

class AppScope;
class CubitBase;
class LocaleCubit;
class ObservableBase;
class PageStack;
class SectionStack;
class SessionCubit;

// Maps locations to screens. Locations outside the shell are pages of the root navigator;
// locations inside it belong to one of the sections, each with its own navigator, made on its
// first visit and kept until the shell goes. One redirect runs before every navigation and
// again whenever a refresh source moves.
class AppRouter final : public QObject, public Navigator
{
    Q_OBJECT
public:
    using Redirect = std::function<std::optional<QString>(const QString &matchedPath)>;
    // The page of `route` for `state`; none when the location names nothing the screen can show.
    using PageFactory = std::function<QWidget *(const RouteDef &route, AppScope &scope, const RouteState &state)>;

    static constexpr int kRedirectLimit = 5;

    struct Config
    {
        // Outside the shell, in matching order.
        QList<RouteDef> routes;
        // One route per section, in section order; sub-routes are pages over the section's.
        QList<RouteDef> sections;
        Redirect redirect;
        int redirectLimit = kRedirectLimit;
        ShellFactory shell;
        // Handed to every page builder; without one (a router on its own) the router keeps
        // an empty scope of its own.
        AppScope *scope = nullptr;
        // Makes a route's page; none: the route's own builder. A router tried without the
        // application's services is handed one that makes stand-in pages, so the builders
        // only ever build real ones.
        PageFactory pages;
    };

    explicit AppRouter(Config config, QObject *parent = nullptr);
    ~AppRouter() override;

    // The root navigator's widget; whoever places it owns it.
    QWidget *view() const { return m_view; }

    // The location's own stack replaces the current one; inside the shell only the section's
    // stack is replaced and the other sections keep theirs.
    void go(const QString &location, std::any extra = {}) override;
    // A page on top of the current stack: the section's for a location in the shell (brought
    // to the front when it is another section), else the root navigator's. A push that the
    // redirect turns elsewhere goes there instead.
    void push(const QString &location, std::any extra = {}) override;
    std::shared_ptr<OverlayOutcome> pushAwaited(const QString &location, std::any extra = {}) override;
    // Drops the page in front without asking its guards.
    void pop() override;
    bool canPop() const override;
    // Going back as the user asks for it (Alt+Left): the page in front goes unless a leave
    // guard in it holds it. True when it went.
    bool back();
    // Brings a section back as it was left, or opens it at its own path on the first visit.
    void goSection(int index);

    // Runs the redirect again for the current location.
    void refresh();
    // Every change of the source refreshes, once per turn of the event loop.
    void refreshOn(CubitBase *source);
    void refreshOn(ObservableBase *source);

    Location location() const;
    // The section in front, -1 outside the shell.
    int currentSection() const;
    int sectionIndexOf(const QString &matchedPath) const;
    ShellView *shell() const { return m_shell; }
    SectionStack *sections() const { return m_sections; }
    PageStack *rootNavigator() const { return m_root; }
    // The page the user sees, and the name of its screen (its route's, or the router's own
    // "NotFound" and "TooManyRedirects").
    QWidget *currentPage() const;
    QString currentScreen() const;

    // The router of the screen tree `widget` sits in.
    static AppRouter *of(const QWidget *widget);

Q_SIGNALS:
    void locationChanged(const Location &location);

private:
    enum class Mode { go, push };

    void navigate(const QString &target, std::any extra, Mode mode, std::shared_ptr<OverlayOutcome> outcome = nullptr);
    void showInShell(int section, const QList<MatchedPage> &chain, const Location &location, std::any extra, Mode mode,
                     std::shared_ptr<OverlayOutcome> outcome);
    // The pushed page's spec, carrying the answer its opener awaits.
    PageStack::PageSpec awaited(PageStack::PageSpec spec, std::shared_ptr<OverlayOutcome> outcome);
    PageStack *navigatorInFront() const;
    void pagePopped();
    void showProblem(const QString &screen, const QString &location, const QList<std::pair<QString, QString>> &given);
    bool shellInFront() const;
    void forgetDroppedShell();
    void scheduleRefresh();
    void announce();

    PageStack::PageSpec specFor(const MatchedPage &page, const Location &location, std::any extra, QString key) const;
    QList<PageStack::PageSpec> specsFor(const QList<MatchedPage> &chain, const Location &location, std::any extra) const;

    Config m_config;
    AppScope *m_scope = nullptr;
    QPointer<QWidget> m_view;
    PageStack *m_root = nullptr;
    ShellView *m_shell = nullptr;
    SectionStack *m_sections = nullptr;
    quint64 m_pushes = 0;
    // The outcomes that the navigation under way handed to a page.
    QSet<const OverlayOutcome *> m_awaited;
    bool m_refreshQueued = false;
};

// The application's routes and global redirect; `input` is read at every redirect.
AppRouter::Config appRouterConfig(std::function<RedirectInput()> input, ShellFactory shell = {});

// The router of the application over the scope's language and session holders, refreshed
// whenever either moves; its pages are built from `scope`.
AppRouter *buildRouter(AppScope &scope, QObject *parent = nullptr, ShellFactory shell = {});
