#pragma once

#include <QApplication>

#include <exception>
#include <functional>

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
//   tavlino: widget <objectName> <x> <y>         (screen centre of a control worth clicking)
// It says nothing a user could not read off the screen.
inline constexpr const char *kReportRoutesVariable = "TAVLINO_REPORT_ROUTES";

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

// Runs the application until its window is closed; the process's exit code.
int run(int argc, char **argv);

} // namespace AppMain
