#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A print server of the test's own: cupsd with its own configuration, spool and socket in a
// temporary folder, reached by CUPS_SERVER, so printing runs through the real system path
// without touching (or needing) the machine's printers. Its queues print into folders: each
// job's bytes, exactly as the application sent them, become one file.
//
// One server serves the whole test process (the CUPS library reads CUPS_SERVER once); it is
// started on first use and stopped when the process ends, and dies with the process.
class PrivateCups
{
public:
    // None, with the reason in `why`, when the CUPS programs are not installed or the server
    // does not start.
    static PrivateCups *instance(QString *why);

    ~PrivateCups();

    // Removes every queue, then adds these (raw queues printing into folders); the default
    // printer, if given, must be one of them.
    bool setQueues(const QStringList &names, const QString &defaultName = {});
    // A queue stopped (as when its printer went away or was paused) or refusing new jobs.
    bool stop(const QString &queue) const;
    bool refuseJobs(const QString &queue) const;
    // The socket the server listens on (what CUPS_SERVER names).
    QString socket() const;
    // The files the queue has printed so far, oldest first.
    QStringList jobs(const QString &queue) const;
    // Waits (running the event loop) until the queue has printed `count` files.
    bool waitForJobs(const QString &queue, int count) const;

private:
    PrivateCups() = default;
    bool start(QString *why);
    bool admin(const QStringList &arguments) const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_cupsd;
    QStringList m_queues;
};
