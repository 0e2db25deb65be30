#include "app/app_main.h"

#include "app/router/app_router.h"
#include "app/shell/app_shell.h"
#include "app/shell/nav_pill.h"
#include "app/shell/texts.h"
#include "app/tavlino_app.h"
#include "core/errors/friendly_error.h"
#include "core/errors/uncaught.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_cubit.h"
#include "core/network/api_client.h"
#include "core/platform/qt_connectivity.h"
#include "core/platform/qt_screen_info.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "core/storage/local_db_prepare.h"
#include "core/theme/app_theme.h"
#include "core/widgets/context.h"
#include "core/widgets/script_name.h"
#include "core/window/app_window.h"
#include "core/window/qt_window_manager.h"
#include "core/window/window_setup.h"

#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <future>

namespace AppMain {

namespace {

// Runs `then` once, after the first paint of the watched widget has gone out.
class AfterFirstFrame final : public QObject
{
public:
    AfterFirstFrame(QWidget *watched, std::function<void()> then) : QObject(watched), m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_then();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

// Follows the router for a driving script (see kReportRoutesVariable). Told a moment after
// each landing, when the new screen has been laid out, and again after every change of
// language: the screen stays where it is but its controls move to the other side. A screen
// that fills in later (a list's first page with its rows and buttons) is told again once what
// it names has stopped changing.
class RouteReporter final : public QObject
{
public:
    static constexpr int kSettleMs = 200;
    static constexpr int kWatchMs = 300;

    RouteReporter(AppRouter &router, LocaleCubit &locale) : QObject(&router), m_router(router)
    {
        connect(&router, &AppRouter::locationChanged, this, &RouteReporter::scheduleReport);
        // A new language moves and renames what a script reads.
        connect(&locale, &CubitBase::changed, this, &RouteReporter::scheduleReport);
        auto *watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, &RouteReporter::watch);
        watch->start(kWatchMs);
        // The first landing may have come before this listener.
        scheduleReport();
    }

private:
    struct Named
    {
        QString name;
        const QWidget *widget;
        QRect area; // in the widget's own coordinates
    };

    void scheduleReport() { QTimer::singleShot(kSettleMs, this, &RouteReporter::report); }

    QList<Named> named() const
    {
        QList<Named> out;
        QWidget *top = m_router.view() ? m_router.view()->window() : nullptr;
        if (!top)
            return out;
        for (const QWidget *widget : top->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            if (const auto *pill = qobject_cast<const NavPill *>(widget)) {
                // Labels hold blanks; a reported name is one word.
                out.append({QStringLiteral("nav:") + QString(pill->label()).replace(QLatin1Char(' '), QLatin1Char('_')),
                            pill, pill->rect()});
                continue;
            }
            // Screens mark what a script may press or read; nothing here needs to know them.
            if (!ScriptName::isMarked(widget))
                continue;
            if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
                // Tabs are not widgets of their own: each is told by its place in the bar.
                for (int i = 0; i < tabs->count(); ++i)
                    out.append({widget->objectName() + QLatin1Char(':') + QString::number(i), widget,
                                tabs->tabRect(i)});
                continue;
            }
            out.append({widget->objectName(), widget, widget->rect()});
        }
        return out;
    }

    // What the screen names, each with the widget that bears the name and where it stands: a
    // dialog that follows another of the same kind is a change too, and so is a panel that
    // slid into place after it was first told or a long form scrolled to bring a field into view.
    QStringList namesNow() const
    {
        QStringList names;
        for (const Named &item : named()) {
            const QPoint centre = item.widget->mapToGlobal(item.area.center());
            names << item.name + QLatin1Char('@') + QString::number(quintptr(item.widget), 16) + QLatin1Char('@')
                         + QString::number(centre.x()) + QLatin1Char(',') + QString::number(centre.y());
        }
        names.sort();
        return names;
    }

    // Tells the screen again when its names or their places changed since the last report and
    // held still for one look: a half-built or moving screen is not worth a script's click.
    void watch()
    {
        const QStringList now = namesNow();
        const bool steady = now == m_lastSeen;
        m_lastSeen = now;
        if (steady && now != m_lastTold)
            report();
    }

    void report()
    {
        QString out = QStringLiteral("tavlino: at %1\n").arg(m_router.location().toString());
        if (QWidget *shell = m_router.shell()) {
            QStringList labels;
            for (const NavPill *pill : shell->findChildren<NavPill *>())
                if (pill->isVisibleTo(shell))
                    labels << pill->label();
            out += QStringLiteral("tavlino: sections %1\n").arg(labels.join(QLatin1Char('|')));
        }
        for (const Named &item : named()) {
            const QPoint centre = item.widget->mapToGlobal(item.area.center());
            const QPoint corner = item.widget->mapToGlobal(item.area.topLeft());
            out += QStringLiteral("tavlino: widget %1 %2 %3\n").arg(item.name).arg(centre.x()).arg(centre.y());
            out += QStringLiteral("tavlino: area %1 %2 %3 %4 %5\n")
                       .arg(item.name)
                       .arg(corner.x())
                       .arg(corner.y())
                       .arg(item.area.width())
                       .arg(item.area.height());
        }
        m_lastTold = namesNow();
        std::fputs(out.toUtf8().constData(), stdout);
        std::fflush(stdout);
    }

    AppRouter &m_router;
    QStringList m_lastSeen;
    QStringList m_lastTold;
};

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Uncaught::report(std::current_exception());
        return false;
    }
}

void catchEverything(std::function<QWidget *()> context)
{
    Uncaught::setHandler([context = std::move(context)](std::exception_ptr error) {
        // C++ keeps no trace of where the failure was thrown; its type and text are what
        // there is to tell.
        std::fprintf(stdout, "Uncaught: %s\n", qPrintable(errorText(error)));
        std::fflush(stdout);
        // Very early in start-up there is no window to show a toast in.
        if (QWidget *widget = context ? context() : nullptr)
            showError(widget, error);
    });
}

std::unique_ptr<QMessageBox> startFailureNotice(std::exception_ptr error)
{
    const AppLocalizations &l10n = AppLocalizations::forLocale(QLocale::system());
    const ShellTexts texts(l10n);
    QString headline = texts.shellStartFailed();
    QString detail;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiAddressError &refused) {
        headline = texts.shellStartAddressRefused();
        detail = QString::fromStdString(refused.what());
    } catch (const LocalDbError &database) {
        // A folder that cannot be written, a full disk or another program holding the file:
        // each has its own remedy, said with the folder it concerns.
        if (database.kind() != LocalDbError::Kind::other)
            headline = friendlyError(l10n, std::current_exception());
        detail = errorText(std::current_exception());
    } catch (...) {
        detail = errorText(std::current_exception());
    }
    auto notice = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Tavlino"), headline,
                                                QMessageBox::Close);
    notice->setInformativeText(detail);
    ScriptName::set(notice.get(), QStringLiteral("startFailure"));
    return notice;
}

Instance::Instance() = default;

std::unique_ptr<Instance> Instance::start(QSize size)
{
    QApplication::setApplicationName(QStringLiteral("Tavlino"));
    // The database file is made (or found made) on a thread of its own while the theme and the
    // window are set up: on a new till that is mostly waiting for the disk.
    std::future<void> database = prepareLocalDatabase();
    AppTheme::apply(false);

    std::unique_ptr<Instance> self(new Instance);
    Instance *raw = self.get();
    catchEverything([raw]() -> QWidget * { return raw->m_root; });

    self->m_window = std::make_unique<QWidget>();
    self->m_window->resize(size);
    self->m_windowManager = std::make_unique<QtWindowManager>(self->m_window.get());
    self->m_screens = std::make_unique<QtScreenInfo>();
    AppWindow::install(self->m_windowManager.get());
    try {
        WindowSetup::setupWindow(*self->m_windowManager, *self->m_screens);
        database.get();
        // Date formats need no loading: Qt's locale data covers Arabic and English.
        self->m_services = AppServices::create();
    } catch (...) {
        // Nothing to run without a window or a database; the line and the window say why.
        const std::exception_ptr error = std::current_exception();
        Uncaught::report(error);
        startFailureNotice(error)->exec();
        return nullptr;
    }

    self->m_connectivity = std::make_unique<QtConnectivity>();
    auto *layout = new QVBoxLayout(self->m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *app_root = new TavlinoApp(*self->m_services, *self->m_connectivity, self->m_window.get(),
                                    AppShell::factory());
    layout->addWidget(app_root);
    self->m_root = app_root;
    QtConnectivity *connectivity = self->m_connectivity.get();
    new AfterFirstFrame(app_root, [connectivity, report = qEnvironmentVariableIsSet(kReportFirstFrameVariable)] {
        if (report) {
            std::fprintf(stdout, "%s\n", kFirstFrameMarker);
            std::fflush(stdout);
        }
        // The first screen shows nothing the backend reports: its plug-ins load only now.
        connectivity->start();
    });
    if (qEnvironmentVariableIsSet(kReportRoutesVariable))
        new RouteReporter(app_root->router(), app_root->localeCubit());
    return self;
}

Instance::~Instance()
{
    // The root object and its screens hold on to the services: they go first.
    delete m_root;
    m_window.reset();
    AppWindow::install(nullptr);
    Uncaught::setHandler({});
}

} // namespace AppMain
