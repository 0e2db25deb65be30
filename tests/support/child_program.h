#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <initializer_list>
#include <utility>

// For the cases that kill a copy of the program at a chosen moment: the child is this test
// binary running one case of its own, the parent plays the server and the restart.
namespace ChildProgram {

// Runs the event loop (the parent's server answers from it) until `done` or the deadline.
template<typename Done>
bool pump(Done done, std::chrono::milliseconds limit)
{
    QDeadlineTimer until(limit);
    while (!done()) {
        if (until.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Starts the test binary again running only `testCase`, with `variables` added to this
// process's environment; true once it runs.
inline bool start(QProcess &child, const QString &testCase,
                  std::initializer_list<std::pair<const char *, QString>> variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : variables)
        environment.insert(QString::fromLatin1(name), value);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testCase});
    return child.waitForStarted(10000);
}

} // namespace ChildProgram
