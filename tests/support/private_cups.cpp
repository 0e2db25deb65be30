/*
 * Starts a cupsd in a temporary folder on first use and drives it with the CUPS command-line
 * tools. `start` lays out the folders, writes the capture backend and both configuration files,
 * launches the daemon and, once its socket exists, points CUPS_SERVER at it. The tools run later
 * inherit that variable, which is how they reach this server and not the machine's. A printed job
 * goes through cupsd to the capture backend, which leaves a file under `out/<queue>`, and `jobs`
 * and `waitForJobs` look only at those files.
 */
#include "support/private_cups.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

namespace {

constexpr const char *kCupsd = "/usr/sbin/cupsd";

// The capture backend: the job's bytes, untouched, into the folder its device names. It is
// written to a temporary name and renamed, so a test never reads half a job.
constexpr const char *kCaptureBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
dir="${DEVICE_URI#capture:}"
tmp="$dir/.job-$1"
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$tmp" || exit 1
mv "$tmp" "$dir/job-$(printf %06d "$1").out"
)";

// The permissions are set explicitly, so the result does not depend on the umask. The parent
// folder must exist already.
bool writeFile(const QString &path, const QByteArray &text, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.setPermissions(permissions);
}

// Given a list of folders, `findExecutable` searches these alone and not PATH.
QString adminTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

} // namespace

// The first call decides for the whole process: after a failure, later calls return null with the
// same reason and do not try again. The server stays owned here, so callers must not delete it.
// `why` may be null and is left as it was on success.
PrivateCups *PrivateCups::instance(QString *why)
{
    static std::unique_ptr<PrivateCups> server;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The constructor is private, out of reach of `std::make_unique`. If `start` fails,
        // `started` is destroyed at the end of this block, which also ends a daemon that was
        // already running.
        std::unique_ptr<PrivateCups> started(new PrivateCups);
        if (started->start(&failure))
            server = std::move(started);
    }
    if (!server && why)
        *why = failure;
    return server.get();
}

// Writes to `why` unchecked, so it must not be null. The environment is changed only at the very
// end, and a failed start leaves it untouched.
bool PrivateCups::start(QString *why)
{
    if (!QFile::exists(QString::fromLatin1(kCupsd)) || adminTool().isEmpty()) {
        *why = QStringLiteral("cupsd and lpadmin are not installed (cups, cups-client: scripts/setup installs them)");
        return false;
    }
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // `bin/backend` is a real folder while its neighbours are links, so the capture backend is the
    // only one this server has.
    const QDir root(m_dir.path());
    for (const char *folder : {"conf", "spool/tmp", "cache", "state", "log", "bin/backend", "out"})
        root.mkpath(QString::fromLatin1(folder));
    // The system's filters and helpers, with a backend of our own beside them.
    for (const char *folder : {"daemon", "filter", "monitor", "notifier", "cgi-bin", "driver"})
        QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(folder), root.filePath(QStringLiteral("bin/") + QLatin1String(folder)));
    // Run by root, cupsd runs a backend as root only when nobody else may read it; run by
    // anyone else, everything runs as that user.
    if (!writeFile(root.filePath(QStringLiteral("bin/backend/capture")), kCaptureBackend,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *why = QStringLiteral("cannot write the capture backend");
        return false;
    }

    // Stays empty when the user's group has no entry, and cupsd then uses its own defaults.
    QString identity;
    if (geteuid() == 0) {
        // cupsd refuses to run its helpers as root.
        const bool lp = getpwnam("lp") && getgrnam("lp");
        identity = lp ? QStringLiteral("User lp\nGroup lp\nSystemGroup root\n") : QStringLiteral("User nobody\nGroup nogroup\nSystemGroup root\n");
    } else if (const group *own = getgrgid(getegid())) {
        identity = QStringLiteral("SystemGroup %1\n").arg(QString::fromLocal8Bit(own->gr_name));
    }
    const QString path = root.path();
    // One `arg` call fills in every %1. The identity is appended after that, so a group name is
    // never searched for place markers.
    const QString files = QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                                         "TempDir %1/spool/tmp\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                         "PageLog %1/log/page_log\nServerBin %1/bin\nDataDir /usr/share/cups\n"
                                         "DocumentRoot /usr/share/cups/doc-root\n")
                              .arg(path)
                          + identity;
    const QString socket = root.filePath(QStringLiteral("cups.sock"));
    // The only Listen line names a socket file, so no network port is opened. With no
    // authentication and everything allowed, lpadmin never stops to ask for a password.
    const QString daemon = QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                                          "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n"
                                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                               .arg(socket);
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (!writeFile(root.filePath(QStringLiteral("conf/cups-files.conf")), files.toUtf8(), readable)
        || !writeFile(root.filePath(QStringLiteral("conf/cupsd.conf")), daemon.toUtf8(), readable)) {
        *why = QStringLiteral("cannot write the cupsd configuration");
        return false;
    }

    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProgram(QString::fromLatin1(kCupsd));
    // `-f` keeps cupsd in the foreground. Otherwise it would fork away, and the `QProcess` would
    // no longer stand for the server it has to watch and end.
    m_cupsd->setArguments({QStringLiteral("-f"), QStringLiteral("-c"), root.filePath(QStringLiteral("conf/cupsd.conf")),
                           QStringLiteral("-s"), root.filePath(QStringLiteral("conf/cups-files.conf"))});
    m_cupsd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server ends with the test process, even when the test crashes.
    m_cupsd->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_cupsd->start();
    if (!m_cupsd->waitForStarted(5000)) {
        *why = QStringLiteral("cupsd did not start: ") + m_cupsd->errorString();
        return false;
    }
    // The wait ends as soon as the daemon dies, without using up the ten seconds, so the socket
    // has to be checked once more. The branch below covers both an early exit and a timeout.
    if (!QTest::qWaitFor([&] { return QFile::exists(socket) || m_cupsd->state() != QProcess::Running; }, 10000)
        || !QFile::exists(socket)) {
        QFile log(root.filePath(QStringLiteral("log/error_log")));
        log.open(QIODevice::ReadOnly);
        *why = QStringLiteral("cupsd stopped: ") + QString::fromLocal8Bit(log.readAll());
        return false;
    }
    // Must come before anything in this process makes the CUPS library look up its server.
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    // A default printer the user chose elsewhere must not leak in.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    return true;
}

// Runs before the members are destroyed, so cupsd has been asked to end while its folder still
// exists. It gets 5 seconds to end by itself before it is killed; the last wait collects the
// killed process.
PrivateCups::~PrivateCups()
{
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning) {
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(5000))
            m_cupsd->kill();
        m_cupsd->waitForFinished(2000);
    }
}

bool PrivateCups::admin(const QStringList &arguments) const
{
    QProcess lpadmin;
    lpadmin.start(adminTool(), arguments);
    return lpadmin.waitForFinished(15000) && lpadmin.exitStatus() == QProcess::NormalExit && lpadmin.exitCode() == 0;
}

// Stops at the first command that fails. Because every queue is removed and added again, one that
// was stopped or refused jobs comes back enabled.
bool PrivateCups::setQueues(const QStringList &names, const QString &defaultName)
{
    for (const QString &queue : m_queues)
        if (!admin({QStringLiteral("-x"), queue}))
            return false;
    m_queues.clear();
    const QDir out(m_dir.filePath(QStringLiteral("out")));
    for (const QString &queue : names) {
        // Files of an earlier queue with the same name go first, or `jobs` would count them as
        // new.
        QDir(out.filePath(queue)).removeRecursively();
        out.mkpath(queue);
        // `-E` has to follow `-p`: there it enables the queue and lets it accept jobs, while in
        // front it would ask for encryption. The scheme of the device, "capture:", selects the
        // backend of that name.
        if (!admin({QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("capture:") + out.filePath(queue)}))
            return false;
        m_queues << queue;
    }
    // Comes last because the default must be a queue that exists.
    return defaultName.isEmpty() || admin({QStringLiteral("-d"), defaultName});
}

// A stopped queue still accepts jobs but holds them, so no file appears; after `refuseJobs` the
// job itself is turned away.
bool PrivateCups::stop(const QString &queue) const
{
    QProcess disable;
    disable.start(QStringLiteral("/usr/sbin/cupsdisable"), {queue});
    return disable.waitForFinished(15000) && disable.exitStatus() == QProcess::NormalExit && disable.exitCode() == 0;
}

bool PrivateCups::refuseJobs(const QString &queue) const
{
    QProcess reject;
    reject.start(QStringLiteral("/usr/sbin/cupsreject"), {queue});
    return reject.waitForFinished(15000) && reject.exitStatus() == QProcess::NormalExit && reject.exitCode() == 0;
}

QString PrivateCups::socket() const
{
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

// Job numbers are padded to six digits, so sorting by name is sorting by number: job-000009 comes
// before job-000010. A job still being written is named ".job-9" and does not match the pattern.
QStringList PrivateCups::jobs(const QString &queue) const
{
    const QDir folder(m_dir.filePath(QStringLiteral("out/") + queue));
    QStringList paths;
    for (const QString &file : folder.entryList({QStringLiteral("job-*.out")}, QDir::Files, QDir::Name))
        paths << folder.filePath(file);
    return paths;
}

// Waits for at least `count` files, then requires exactly that many: with 2 expected and 3 printed
// the wait ends, but the result is false. A `count` of 0 does not wait for a late job.
bool PrivateCups::waitForJobs(const QString &queue, int count) const
{
    return QTest::qWaitFor([&] { return jobs(queue).size() >= count; }, 20000) && jobs(queue).size() == count;
}
