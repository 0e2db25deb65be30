// The demo back end: the fake REST service on loopback, so the app can sign in and sell
// without a cloud account.
#include "fake_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavlino-demo-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo REST server for Tavlino (loopback only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8787)."),
                                        QStringLiteral("N"), QStringLiteral("8787"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of seed JSON files."),
                                        QStringLiteral("DIR"), FakeApi::State::defaultSeedDir());
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "tavlino-demo-server: --port needs a number from 0 to 65535\n");
        return 2;
    }

    try {
        FakeApi::Server server(FakeApi::State::fromSeedDir(parser.value(dataOption)));
        server.start(static_cast<quint16>(port));
        QTextStream(stdout) << "Demo API listening on " << server.origin() << FakeApi::Server::kApiPrefix << Qt::endl;
        return app.exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tavlino-demo-server: %s\n", error.what());
        return 1;
    }
}
