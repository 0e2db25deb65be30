// The demo back end: the fake REST service on loopback, so the app can sign in and sell
// without a cloud account.
#include "fake_server.h"
#include "invoice_routes.h"
#include "payroll_routes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {
constexpr auto kStateFileName = "state.json";
}

// Exit code 2 means a bad port, 1 an exception during set-up or start, and otherwise the event
// loop's own code is returned.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavlino-demo-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo REST server for Tavlino (loopback only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8787)."),
                                        QStringLiteral("N"), QStringLiteral("8787"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("Folder that keeps the demo's state between runs; without it every run starts from the seed."),
        QStringLiteral("DIR"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Folder of seed JSON files."),
                                        QStringLiteral("DIR"), FakeApi::State::defaultSeedDir());
    // For trying the session start by hand: a slow refresh, or one that ends the session.
    const QCommandLineOption delayBootstrapOption(QStringLiteral("delay-bootstrap"),
                                                  QStringLiteral("Answer /bootstrap only after MS milliseconds."),
                                                  QStringLiteral("MS"));
    const QCommandLineOption expireBootstrapOption(QStringLiteral("expire-bootstrap"),
                                                   QStringLiteral("Answer /bootstrap with 401 (session expired)."));
    // A shop-sized staff for payroll: the seeded employees topped up to N.
    const QCommandLineOption staffOption(QStringLiteral("staff"),
                                         QStringLiteral("Top the store up to N active employees with this month's attendance."),
                                         QStringLiteral("N"));
    // Every option has to be added before process() runs, because process() ends the program with
    // an error on an option it does not know.
    parser.addOption(staffOption);
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.addOption(seedOption);
    parser.addOption(delayBootstrapOption);
    parser.addOption(expireBootstrapOption);
    parser.process(app);

    // toUInt refuses empty text, letters and a minus sign, so -1 fails here and just the upper
    // bound is left to test. 65536 parses but is turned down, since it would wrap to 0 in the
    // quint16 cast below.
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "tavlino-demo-server: --port needs a number from 0 to 65535\n");
        return 2;
    }

    try {
        // Stays empty without --data, and the code below reads that emptiness as having no stored
        // state.
        QString stateFile;
        if (parser.isSet(dataOption)) {
            const QDir data(parser.value(dataOption));
            // mkpath on "." creates the folder itself with any missing parents, and also succeeds
            // when it already exists.
            if (!data.mkpath(QStringLiteral(".")))
                throw std::runtime_error("cannot create " + data.path().toStdString());
            stateFile = data.filePath(QLatin1String(kStateFileName));
        }
        // A kept state wins over the start options: once state.json exists, --seed and --staff
        // have no effect.
        const bool kept = !stateFile.isEmpty() && QFileInfo::exists(stateFile);
        FakeApi::State state = kept ? FakeApi::State::fromFile(stateFile) : FakeApi::State::fromSeedDir(parser.value(seedOption));
        // A fresh demo shows invoices of every kind; a kept one has them from its first run.
        if (!kept && state.rows("invoices").empty() && state.find("products", 36))
            FakeApi::InvoiceControl::seedSamples(state);
        if (!kept && parser.isSet(staffOption)) {
            const QDate today = QDate::currentDate();
            FakeApi::PayrollControl::seedStaff(state, parser.value(staffOption).toInt(), QDate(today.year(), today.month(), 1));
        }
        // The state is moved into the server, so all seeding must be finished by now and the local
        // must not be read afterwards.
        FakeApi::Server server(std::move(state));
        server.setStateFile(stateFile);
        server.setRecordsRequests(false);
        const QString bootstrapPath = QStringLiteral("/bootstrap");
        // The faults are set before start(), so they are in place for the first request. With both
        // options given, the 401 wins and the delay is ignored.
        if (parser.isSet(expireBootstrapOption))
            server.inject(QStringLiteral("GET"), bootstrapPath,
                          FakeApi::Fault::answer(FakeApi::Response::error(401, QStringLiteral("Unauthenticated."))));
        else if (parser.isSet(delayBootstrapOption))
            server.inject(QStringLiteral("GET"), bootstrapPath,
                          FakeApi::Fault::delayed(std::chrono::milliseconds(parser.value(delayBootstrapOption).toInt())));
        server.start(static_cast<quint16>(port));
        // The origin is read after start(), and Qt::endl flushes, so a script waiting on a pipe
        // sees the line at once.
        QTextStream(stdout) << "Demo API listening on " << server.origin() << FakeApi::Server::kApiPrefix << Qt::endl;
        // The server lives in this try block, so it stays alive for as long as exec() runs.
        return app.exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tavlino-demo-server: %s\n", error.what());
        return 1;
    }
}
