/*
 * Turns a location into pages on stacks of widgets. Calls to go, push and pushAwaited all meet in
 * navigate, which settles the redirect, tries the routes outside the shell, then the sections, and
 * shows a problem page when neither matches. Root pages go straight onto the root stack; a
 * section's pages go onto that section's own stack, inside the one root page that holds the shell.
 * The stacks are the record of where the user is: location, page and section are read back from
 * them. After a change, pointers to a shell that went are cleared before the new location is
 * announced.
 */
#include "app/router/app_router.h"

#include "app/router/app_redirect.h"
#include "app/router/feature_routes.h"
#include "app/router/page_stack.h"
#include "app/router/plain_shell.h"
#include "app/router/section_stack.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/locale_cubit.h"
#include "core/utils/cubit.h"
#include "core/utils/observable.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/layers.h"
#include "core/widgets/placeholder_page.h"
#include "core/window/window_frame.h"

#include <QVBoxLayout>

namespace {

constexpr const char *kShellKey = "shell";
// The name of the screen a page stands for, kept on the page itself.
constexpr const char *kScreenProperty = "routeScreen";

// The root of the screen tree the router draws; screens find their router through it.
class RouterView final : public QWidget, public NavigatorView
{
public:
    explicit RouterView(AppRouter *router) : m_router(router) {}
    Navigator *navigator() const override { return m_router.data(); }

private:
    // The view belongs to whoever placed it and can outlive the router; a guarded pointer then
    // reads as null instead of dangling.
    QPointer<AppRouter> m_router;
};

QString text(const char *literal)
{
    return QString::fromLatin1(literal);
}

// Whose hands the application is in: the active session's token, none for a guest.
std::optional<QString> routerHandsOf(const SessionCubit &session)
{
    const std::optional<Session> active = session.session();
    return active ? std::optional<QString>(active->token()) : std::nullopt;
}

// Returns the page it was given so that builders can tag and return in one step; currentScreen
// reads the property back.
QWidget *named(QWidget *page, const QString &screen)
{
    page->setProperty(kScreenProperty, screen);
    return page;
}

} // namespace

AppRouter::AppRouter(Config config, QObject *parent) : QObject(parent), m_config(std::move(config))
{
    if (!m_config.shell)
        m_config.shell = PlainShell::factory();
    auto *view = new RouterView(this);
    m_view = view;
    m_scope = m_config.scope ? m_config.scope : new AppScope(view, nullptr, nullptr, nullptr, nullptr);
    m_root = new PageStack(view);
    m_root->setObjectName(QStringLiteral("rootNavigator"));
    // Pops report themselves through this signal, so pop and back do not announce anything on
    // their own.
    connect(m_root, &PageStack::popped, this, &AppRouter::pagePopped);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_root);
}

// The guarded pointer is null when the view's owner has already deleted it, so it is not deleted
// twice.
AppRouter::~AppRouter()
{
    // The view belongs to whoever placed it; an unplaced one goes with the router.
    if (m_view && !m_view->parent())
        delete m_view;
}

AppRouter *AppRouter::of(const QWidget *widget)
{
    // The cast gives null both when no navigator is found and when the one found is not an
    // AppRouter.
    return dynamic_cast<AppRouter *>(Nav::navigatorOf(widget));
}

void AppRouter::go(const QString &location, std::any extra)
{
    navigate(location, std::move(extra), Mode::go);
}

void AppRouter::push(const QString &location, std::any extra)
{
    navigate(location, std::move(extra), Mode::push);
}

std::shared_ptr<OverlayOutcome> AppRouter::pushAwaited(const QString &location, std::any extra)
{
    auto outcome = std::make_shared<OverlayOutcome>();
    // The navigation runs to its end inside this call. If a page took the outcome, awaited has
    // noted it in m_awaited; a redirect, a problem page or a push turned into a go leaves it out,
    // and the caller is answered with none at once instead of waiting for a page that was not
    // opened.
    navigate(location, std::move(extra), Mode::push, outcome);
    // Whatever was shown instead carries no answer for this caller.
    if (!m_awaited.contains(outcome.get()))
        outcome->complete(std::nullopt);
    // The set holds bare addresses. Left in place, one could match a later outcome allocated at
    // the same address.
    m_awaited.clear();
    return outcome;
}

void AppRouter::navigate(const QString &target, std::any extra, Mode mode, std::shared_ptr<OverlayOutcome> outcome)
{
    const std::variant<QString, RedirectLoop> resolved = resolveRedirects(target, m_config.redirect, m_config.redirectLimit);
    if (const auto *loop = std::get_if<RedirectLoop>(&resolved)) {
        PlaceholderPage::Given visited;
        // The visited locations are labelled by their position, so a loop from /a to /b lists 0 as
        // /a and 1 as /b.
        for (qsizetype i = 0; i < loop->visited.size(); ++i)
            visited.append({QString::number(i), loop->visited.at(i)});
        showProblem(QStringLiteral("TooManyRedirects"), target, visited);
        return;
    }
    const QString &settled = std::get<QString>(resolved);
    if (settled != target) {
        // Sent elsewhere: the user arrives there as by going, and what was handed over
        // belonged to the location that was refused.
        mode = Mode::go;
        extra.reset();
        // The caller's own copy stays alive in pushAwaited, which finds it unclaimed and completes
        // it with none.
        outcome.reset();
    }
    const Location location = Location::parse(settled);

    // Routes outside the shell are tried first, so one of them wins over a section that matches
    // the same path.
    QList<MatchedPage> chain = matchRoutes(m_config.routes, location.path());
    if (chain.isEmpty()) {
        chain = matchRoutes(m_config.sections, location.path());
        if (chain.isEmpty()) {
            showProblem(QStringLiteral("NotFound"), settled, {});
            return;
        }
        showInShell(sectionIndexOf(location.path()), chain, location, std::move(extra), mode, std::move(outcome));
        announce();
        return;
    }
    if (mode == Mode::push) {
        // The counter keeps pushed pages apart: /x pushed twice gets the keys /x#1 and /x#2. A
        // later go to /x looks for the key /x and so makes its own page instead of taking over a
        // pushed one.
        const QString key = location.toString() + QLatin1Char('#') + QString::number(++m_pushes);
        m_root->push(awaited(specFor(chain.last(), location, std::move(extra), key), std::move(outcome)));
    } else {
        m_root->replace(specsFor(chain, location, std::move(extra)));
    }
    // A go may just have discarded the page that held the shell, and announce must not reach it
    // through an old pointer. After a push the shell is still in the stack underneath and stays
    // known.
    forgetDroppedShell();
    announce();
}

void AppRouter::showInShell(int section, const QList<MatchedPage> &chain, const Location &location, std::any extra,
                            Mode mode, std::shared_ptr<OverlayOutcome> outcome)
{
    // Also true when a root page covers the shell: the go then removes that page and uncovers the
    // shell again.
    if (mode == Mode::push && !shellInFront()) {
        mode = Mode::go;
        // The page becomes a section's own, with nothing under it to go back to.
        outcome.reset();
    }
    if (mode == Mode::go) {
        // The fixed key lets the stack recognise a shell already at its bottom and keep it, with
        // every section's pages. The builder runs inside replace when there is none, so m_sections
        // is set before it is used below.
        PageStack::PageSpec shell{text(kShellKey), location, {}, [this]() -> QWidget * {
                                      m_sections = new SectionStack(int(m_config.sections.size()));
                                      m_shell = m_config.shell(*this, m_sections);
                                      return m_shell;
                                  }};
        m_root->replace({shell});
    }
    m_sections->setCurrentIndex(section);
    PageStack *navigator = m_sections->ensureSection(section);
    // This line runs on each navigation into the section. Without the unique connection a second
    // visit would connect again and one pop would be announced twice.
    connect(navigator, &PageStack::popped, this, &AppRouter::pagePopped, Qt::UniqueConnection);
    if (mode == Mode::push) {
        if (navigator->isEmpty() && chain.size() > 1) {
            // A first visit that starts with a pushed page still has the section's own pages
            // beneath it to go back to.
            const QList<MatchedPage> below = chain.mid(0, chain.size() - 1);
            // The pages beneath get their plain path and no extra, since both the query and the
            // extra belong to the pushed page.
            navigator->replace(specsFor(below, Location(below.last().path), {}));
        }
        const QString key = location.toString() + QLatin1Char('#') + QString::number(++m_pushes);
        navigator->push(awaited(specFor(chain.last(), location, std::move(extra), key), std::move(outcome)));
    } else {
        // Pages whose keys match from the bottom up keep their widgets and just take the new
        // location and extra; from the first difference on, pages are made anew.
        navigator->replace(specsFor(chain, location, std::move(extra)));
    }
}

PageStack::PageSpec AppRouter::awaited(PageStack::PageSpec spec, std::shared_ptr<OverlayOutcome> outcome)
{
    if (outcome)
        m_awaited.insert(outcome.get());
    spec.outcome = std::move(outcome);
    return spec;
}

void AppRouter::showProblem(const QString &screen, const QString &location, const QList<std::pair<QString, QString>> &given)
{
    // Replaces the whole root stack, the shell included, even when the navigation was a push. The
    // key joins screen and location, as in NotFound:/x, so the same problem shown again keeps its
    // page.
    m_root->replace({{screen + QLatin1Char(':') + location, Location::parse(location), {},
                      [screen, location, given]() -> QWidget * {
                          return named(new WindowFrame(new PlaceholderPage(screen, location, given)), screen);
                      }}});
    forgetDroppedShell();
    announce();
}

PageStack::PageSpec AppRouter::specFor(const MatchedPage &page, const Location &location, std::any extra, QString key) const
{
    // The state needs its own copy of the extra, because the original is moved into the spec
    // below.
    RouteState state{location, page.params, extra};
    const RouteDef *route = page.route;
    AppScope *scope = m_scope;
    // Captures values, not references, as the stack keeps the builder and runs it again to remake
    // the page after a language change. The route points into m_config's lists, which must
    // therefore stay unchanged after construction, and the scope must outlive the pages.
    return {std::move(key), location, std::move(extra), [route, state, scope, pages = m_config.pages]() -> QWidget * {
                QWidget *built = nullptr;
                if (pages)
                    built = pages(*route, *scope, state);
                else if (route->build)
                    built = route->build(*scope, state);
                if (built)
                    return named(built, route->screen);
                // A location the screen cannot be shown for (an id that is not a number).
                const QString notFound = QStringLiteral("NotFound");
                // The page is tagged NotFound rather than with the route's screen, so
                // currentScreen reports what is really shown.
                return named(new PlaceholderPage(notFound, state.location.toString(), {{QStringLiteral("screen"), route->screen}}),
                             notFound);
            }};
}

QList<PageStack::PageSpec> AppRouter::specsFor(const QList<MatchedPage> &chain, const Location &location, std::any extra) const
{
    QList<PageStack::PageSpec> specs;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const bool last = i == chain.size() - 1;
        // Pages under the one asked for stand for their own path, without the query.
        const Location at = last ? location : Location(chain.at(i).path);
        // For /a/b?x=1 over /a the keys are /a and /a/b?x=1. Going on to /a/b?x=2 keeps the page
        // of /a and remakes the one on top.
        specs.append(specFor(chain.at(i), at, last ? extra : std::any(), last ? at.toString() : chain.at(i).path));
    }
    return specs;
}

bool AppRouter::shellInFront() const
{
    // A living shell is not enough: a root page pushed over it has its own key on top, and the
    // shell then counts as behind.
    return m_shell && !m_root->isEmpty() && m_root->top().key == text(kShellKey);
}

void AppRouter::forgetDroppedShell()
{
    // Looks through the whole stack, not just its top, since a shell covered by pushed pages is
    // still alive.
    for (const PageStack::Page &page : m_root->pages())
        if (page.key == text(kShellKey))
            return;
    // The shell and its sections are on their way out with the page that held them.
    m_shell = nullptr;
    m_sections = nullptr;
}

void AppRouter::pop()
{
    // The stack announces the page that went (pagePopped).
    if (m_root->count() > 1)
        m_root->popPage();
    else if (PageStack *navigator = navigatorInFront())
        navigator->popPage();
}

bool AppRouter::back()
{
    // Root pages lie over the shell, so they go first. The section's stack gets its turn when a
    // single root page is left and that page is the shell.
    if (m_root->count() > 1)
        return m_root->maybePop();
    PageStack *navigator = navigatorInFront();
    return navigator && navigator->maybePop();
}

PageStack *AppRouter::navigatorInFront() const
{
    return shellInFront() ? m_sections->section(m_sections->currentIndex()) : nullptr;
}

void AppRouter::pagePopped()
{
    forgetDroppedShell();
    announce();
}

bool AppRouter::canPop() const
{
    if (m_root->count() > 1)
        return true;
    if (!shellInFront())
        return false;
    // Mirrors pop: a stack does not give up its first page, so a section with two pages can pop
    // and one with a single page cannot.
    const PageStack *navigator = m_sections->section(m_sections->currentIndex());
    return navigator && navigator->count() > 1;
}

void AppRouter::goSection(int index)
{
    if (index < 0 || index >= m_config.sections.size())
        return;
    // Without the shell in front there is no stack to bring back, and the section is opened at its
    // own path.
    const PageStack *navigator = shellInFront() ? m_sections->section(index) : nullptr;
    if (!navigator || navigator->isEmpty()) {
        go(m_config.sections.at(index).path);
        return;
    }
    const Location left = navigator->top().location;
    // Switching sections does not pass through navigate, so the redirect is asked here; what the
    // session may see can have changed since the section was left.
    const std::variant<QString, RedirectLoop> resolved =
        resolveRedirects(left.toString(), m_config.redirect, m_config.redirectLimit);
    if (!std::holds_alternative<QString>(resolved) || std::get<QString>(resolved) != left.toString()) {
        // The section as it was left is no longer the user's to see.
        go(left.toString());
        return;
    }
    m_sections->setCurrentIndex(index);
    announce();
}

int AppRouter::currentSection() const
{
    return shellInFront() ? m_sections->currentIndex() : -1;
}

int AppRouter::sectionIndexOf(const QString &matchedPath) const
{
    const QList<MatchedPage> chain = matchRoutes(m_config.sections, matchedPath);
    if (chain.isEmpty())
        return -1;
    // Compares addresses, not paths: the match points at an element of this very list, and its
    // position is the section's index.
    for (qsizetype i = 0; i < m_config.sections.size(); ++i)
        if (&m_config.sections.at(i) == chain.first().route)
            return int(i);
    return -1;
}

Location AppRouter::location() const
{
    if (m_root->isEmpty())
        return Location();
    if (!shellInFront())
        return m_root->top().location;
    const PageStack *navigator = m_sections->section(m_sections->currentIndex());
    return navigator && !navigator->isEmpty() ? navigator->top().location : Location();
}

QString AppRouter::currentScreen() const
{
    const QWidget *page = currentPage();
    return page ? page->property(kScreenProperty).toString() : QString();
}

QWidget *AppRouter::currentPage() const
{
    if (m_root->isEmpty())
        return nullptr;
    if (!shellInFront())
        return m_root->top().widget;
    const PageStack *navigator = m_sections->section(m_sections->currentIndex());
    return navigator && !navigator->isEmpty() ? navigator->top().widget.data() : nullptr;
}

void AppRouter::refresh()
{
    // Cleared before the work, so a source that moves during this refresh can queue another.
    m_refreshQueued = false;
    if (m_root->isEmpty())
        return;
    const QString current = location().toString();
    const std::variant<QString, RedirectLoop> resolved = resolveRedirects(current, m_config.redirect, m_config.redirectLimit);
    // An unchanged answer leaves the pages and what was typed in them alone. Otherwise go runs the
    // redirect again and lands on its target, or on the problem page for a loop.
    if (std::holds_alternative<QString>(resolved) && std::get<QString>(resolved) == current)
        return;
    go(current);
}

void AppRouter::scheduleRefresh()
{
    // Sources move inside other code's work (a sign-in that is still unwinding): the pages
    // they would replace must not go from under it.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // Tied to the router, so the queued call is dropped if the router is destroyed first.
    QMetaObject::invokeMethod(this, &AppRouter::refresh, Qt::QueuedConnection);
}

void AppRouter::refreshOn(CubitBase *source)
{
    connect(source, &CubitBase::changed, this, &AppRouter::scheduleRefresh);
}

void AppRouter::refreshOn(ObservableBase *source)
{
    connect(source, &ObservableBase::changed, this, &AppRouter::scheduleRefresh);
}

void AppRouter::announce()
{
    const Location now = location();
    // The shell gets the path without its query and is updated before listeners hear the signal,
    // which carries the full location.
    if (shellInFront())
        m_shell->setLocation(now.path());
    Q_EMIT locationChanged(now);
}

AppRouter::Config appRouterConfig(std::function<RedirectInput()> input, ShellFactory shell)
{
    AppRouter::Config config;
    config.routes = FeatureRoutes::topLevel();
    config.sections = FeatureRoutes::sections();
    config.redirect = [input = std::move(input)](const QString &matchedPath) { return appRedirect(input(), matchedPath); };
    config.shell = std::move(shell);
    return config;
}

AppRouter *buildRouter(AppScope &scope, QObject *parent, ShellFactory shell)
{
    SessionCubit *session = scope.sessionCubit();
    LocaleCubit *locale = scope.localeCubit();
    // The redirect reads both holders through plain pointers, so they must outlive the router, as
    // must the scope stored below.
    AppRouter::Config config = appRouterConfig(
        [session, locale] {
            return RedirectInput{locale->loaded(), locale->chosen(), session->state()};
        },
        std::move(shell));
    config.scope = &scope;
    auto *router = new AppRouter(std::move(config), parent);
    router->refreshOn(session);
    router->refreshOn(&locale->revision());
    // A change of hands (a sign-out, an expiry, another cashier) closes every dialog and sheet
    // at once: what they were opened for belongs to the session before, and the pages under
    // them only go once the refresh runs. A new branch or a refreshed session keeps them.
    auto hands = std::make_shared<std::optional<QString>>(routerHandsOf(*session));
    // The refresh connected above is queued while this runs at once, so overlays close before the
    // pages under them change. The router as context ends the connection with it.
    QObject::connect(session, &CubitBase::changed, router, [router, session, hands] {
        std::optional<QString> now = routerHandsOf(*session);
        // Moving from token a to token b, or between a token and none, counts as a change; the
        // same token again does not.
        if (now == *hands)
            return;
        *hands = std::move(now);
        if (QWidget *view = router->view())
            Layers::closeAllOverlays(view->window());
    });
    return router;
}
