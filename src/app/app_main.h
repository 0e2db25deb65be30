#pragma once

#include <QApplication>

#include <QPointer>
#include <QSize>

#include <exception>
#include <functional>
#include <memory>

class AppServices;
class QMessageBox;
class QtConnectivity;
class QtScreenInfo;
class QtWindowManager;
class QWidget;

// The application's entry: error handlers, the window, the services, the root object.
namespace AppMain {

// Set in the environment, the program writes kFirstFrameMarker to standard output once the
// root object's first frame is painted: how the start-up benchmark times the real program.
inline constexpr const char *kReportFirstFrameVariable = "TAVLINO_REPORT_FIRST_FRAME";
inline constexpr const char *kFirstFrameMarker = "tavlino: first frame";

// Set in the environment, the program tells on standard output where it stands after every
// navigation, so that a script driving the real program can follow it and aim its clicks:
//   tavlino: at <location>
//   tavlino: sections <label>|<label>|...        (inside the window shell)
//   tavlino: widget <objectName> <x> <y>         (screen centre of each visible control named
//                                                 through ScriptName::set)
//   tavlino: area <objectName> <x> <y> <w> <h>   (the same control's screen rectangle, for a
//                                                 script that watches what is drawn there)
// It says nothing a user could not read off the screen.
inline constexpr const char *kReportRoutesVariable = "TAVLINO_REPORT_ROUTES";

// The window that tells why the program could not start (a refused server address, a database
// that cannot be opened), not yet shown. Started from an icon, nobody reads standard output, so
// the line printed there is not enough. Written in the computer's language: the user's choice is
// kept in the database, which may be what failed.
std::unique_ptr<QMessageBox> startFailureNotice(std::exception_ptr error);

// The toolkit's application object. An exception that escapes an event handler is reported
// like any other uncaught failure instead of ending the process.
class Application final : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Installs the catch-all handlers: every failure nothing else caught is written to standard
// output ("Uncaught: " and the failure) and, once `context` gives a widget of the window,
// shown as an error toast with its friendly text.
void catchEverything(std::function<QWidget *()> context);

// The running application: its window, services and root object. The window is the engine's
// view; it is made hidden at the size the host asks for and the application's own window
// set-up then sizes and shows it.
class Instance final
{
public:
    // Needs the application object. Null when there is nothing to run (no window or no
    // database); the reason is on standard output and in a window (startFailureNotice).
    static std::unique_ptr<Instance> start(QSize size);
    ~Instance();

    QWidget *window() const { return m_window.get(); }

private:
    Instance();

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QtWindowManager> m_windowManager;
    std::unique_ptr<QtScreenInfo> m_screens;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<QtConnectivity> m_connectivity;
    QPointer<QWidget> m_root;
};

} // namespace AppMain
