#include "core/errors/app_exception.h"
#include "core/errors/platform_errors.h"
#include "core/platform/bluetooth_printing.h"
#include "core/printing/file_sink_spooler.h"
#include "core/printing/network_printer.h"
#include "core/printing/printer_service.h"
#include "core/printing/windows_printer.h"
#include "core/storage/local_db.h"
#include "support/await_task.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace {

using TestSupport::await;

// A print queue with printers the test names; records what each job did.
class FakeSpooler final : public RawSpooler
{
public:
    struct Printer
    {
        std::optional<SpoolerStatus> status;
        bool refusesDocument = false;
        std::optional<qint64> writeAnswer; // none: takes every byte
        bool failsWrite = false;
    };

    static Printer refusing() { return {std::nullopt, true, std::nullopt, false}; }
    static Printer taking(qint64 bytes) { return {std::nullopt, false, bytes, false}; }
    static Printer failingWrite() { return {std::nullopt, false, std::nullopt, true}; }
    static Printer withStatus(SpoolerStatus status) { return {status, false, std::nullopt, false}; }

    std::map<QString, Printer> printers;
    QStringList log;
    QList<QByteArray> written;
    std::mutex lock;

    std::unique_ptr<RawPrinterHandle> open(const QString &name) override
    {
        std::scoped_lock guard(lock);
        log << "open " + name;
        const auto it = printers.find(name);
        if (it == printers.end())
            return nullptr;
        return std::make_unique<Handle>(*this, it->second);
    }

private:
    class Handle final : public RawPrinterHandle
    {
    public:
        Handle(FakeSpooler &spooler, Printer printer) : m_spooler(spooler), m_printer(printer) {}
        ~Handle() override { note("close"); }
        std::optional<SpoolerStatus> status() override { return m_printer.status; }
        bool startDocument(const QString &name) override
        {
            note("startDocument " + name);
            return !m_printer.refusesDocument;
        }
        bool startPage() override { return note("startPage"), true; }
        std::optional<qint64> write(const QByteArray &bytes) override
        {
            note("write");
            if (m_printer.failsWrite)
                return std::nullopt;
            std::scoped_lock guard(m_spooler.lock);
            m_spooler.written << bytes;
            return m_printer.writeAnswer.value_or(bytes.size());
        }
        bool endPage() override { return note("endPage"), true; }
        bool endDocument() override { return note("endDocument"), true; }

    private:
        void note(const QString &line)
        {
            std::scoped_lock guard(m_spooler.lock);
            m_spooler.log << line;
        }
        FakeSpooler &m_spooler;
        Printer m_printer;
    };
};

// A Bluetooth plug-in whose connection and writes succeed as the test says.
class FakeBluetooth final : public BluetoothPrinting
{
public:
    bool connected = false;
    QList<bool> connectAnswers;
    QList<bool> writeAnswers;
    QStringList log;

    QCoro::Task<QList<BluetoothDevice>> pairedDevices() override { co_return {}; }
    QCoro::Task<bool> isConnected() override { co_return connected; }
    QCoro::Task<bool> connect(QString address) override
    {
        log << "connect " + address;
        connected = connectAnswers.isEmpty() ? false : connectAnswers.takeFirst();
        co_return connected;
    }
    QCoro::Task<bool> write(QByteArray bytes) override
    {
        log << "write " + QString::fromLatin1(bytes.toHex(' '));
        co_return writeAnswers.isEmpty() ? false : writeAnswers.takeFirst();
    }
    QCoro::Task<void> disconnect() override
    {
        log << "disconnect";
        connected = false;
        co_return;
    }
};

AppError kindOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const AppException &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no AppException";
    return AppError::unsyncedSales;
}

class PrinterServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = LocalDb::open(dir.path());
        PrinterService::Transports transports;
        transports.spooler = spooler;
        transports.bluetooth = bluetooth;
        transports.network = [this](QString address, QByteArray bytes) -> QCoro::Task<void> {
            networkJobs << std::make_pair(address, bytes);
            co_return;
        };
        service = std::make_unique<PrinterService>(*db, transports);
    }

    void store(const char *json) { db->setMeta(PrintSettings::kMetaKey, Json::parse(std::string_view(json))); }

    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db;
    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    std::shared_ptr<FakeBluetooth> bluetooth = std::make_shared<FakeBluetooth>();
    QList<std::pair<QString, QByteArray>> networkJobs;
    std::unique_ptr<PrinterService> service;
};

TEST_F(PrinterServiceTest, SettingsAreReadOnceAndPublishedOnlyWhenTheyChange)
{
    store(R"({"cash_drawer":true})");
    EXPECT_EQ(service->settingsNotifier().value(), nullptr);
    int told = 0;
    QObject::connect(&service->settingsNotifier(), &ObservableBase::changed, [&told] { ++told; });

    EXPECT_TRUE(await(service->settings()).cashDrawer);
    EXPECT_EQ(told, 1);
    // A second read keeps the cached record: the store is not read again, nobody is woken.
    store(R"({"cash_drawer":false})");
    EXPECT_TRUE(await(service->settings()).cashDrawer);
    EXPECT_EQ(told, 1);

    PrintSettings next;
    next.autoPrint = false;
    bool toldBeforeWritten = false;
    QObject::connect(&service->settingsNotifier(), &ObservableBase::changed, [&] {
        toldBeforeWritten = PrintSettings::load(*db).autoPrint;
    });
    await(service->saveSettings(next));
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(toldBeforeWritten);
    EXPECT_FALSE(PrintSettings::load(*db).autoPrint);
    EXPECT_FALSE(service->settingsNotifier().value()->autoPrint);
}

TEST_F(PrinterServiceTest, UnreadableSettingsFailTheCallerAndAreNotCached)
{
    store(R"({"copies":"two"})");
    EXPECT_THROW(await(service->settings()), DataFormatError);
    store(R"({"copies":2})");
    EXPECT_EQ(await(service->settings()).copies, 2);
}

TEST_F(PrinterServiceTest, DrawerKickIsEscPWithThePin)
{
    EXPECT_EQ(PrinterService::drawerKick(0).toHex(' '), "1b 70 00 19 fa");
    EXPECT_EQ(PrinterService::drawerKick(1).toHex(' '), "1b 70 01 19 fa");
}

TEST_F(PrinterServiceTest, DrawerGoesThroughTheConfiguredTransport)
{
    spooler->printers[QStringLiteral("Counter")] = {};
    store(R"({"mode":"usb","printer_name":"Counter","cash_drawer":true,"drawer_pin":1})");
    await(service->openDrawer());
    ASSERT_EQ(spooler->written.size(), 1);
    EXPECT_EQ(spooler->written.first().toHex(' '), "1b 70 01 19 fa");
    EXPECT_EQ(spooler->log, QStringList({"open Counter", "startDocument Tavlino", "startPage", "write", "endPage",
                                         "endDocument", "close"}));

    // The system mode kicks the drawer raw on the same Windows printer.
    await(service->saveSettings(PrintSettings::fromJson(
        Json::parseObject(R"({"mode":"system","printer_name":"Counter","cash_drawer":true})"))));
    await(service->openDrawer());
    EXPECT_EQ(spooler->written.size(), 2);

    await(service->saveSettings(PrintSettings::fromJson(
        Json::parseObject(R"({"mode":"network","address":" 10.0.0.5:9101 ","cash_drawer":true})"))));
    await(service->openDrawer());
    ASSERT_EQ(networkJobs.size(), 1);
    EXPECT_EQ(networkJobs.first().first, " 10.0.0.5:9101 ");
    EXPECT_EQ(networkJobs.first().second.toHex(' '), "1b 70 00 19 fa");
}

TEST_F(PrinterServiceTest, DrawerRefusesWithoutDrawerOrPrinter)
{
    store(R"({"mode":"usb","printer_name":"Counter"})");
    EXPECT_EQ(kindOf([&] { await(service->openDrawer()); }), AppError::drawerNotSet);
    await(service->saveSettings(PrintSettings::fromJson(Json::parseObject(R"({"mode":"network","cash_drawer":true})"))));
    EXPECT_EQ(kindOf([&] { await(service->openDrawer()); }), AppError::printerNotSelected);
    // A printer name that is stored but empty has nowhere to send the kick.
    await(service->saveSettings(
        PrintSettings::fromJson(Json::parseObject(R"({"mode":"usb","printer_name":"","cash_drawer":true})"))));
    EXPECT_EQ(kindOf([&] { await(service->openDrawer()); }), AppError::printerNotSelected);
    EXPECT_TRUE(spooler->log.isEmpty());
}

TEST_F(PrinterServiceTest, AfterASaleTheDrawerOpensOnlyWhenSetUp)
{
    store(R"({"mode":"usb"})");
    await(service->openDrawerAfterSale());
    EXPECT_TRUE(spooler->log.isEmpty());

    store(R"({"mode":"usb","printer_name":"Missing","cash_drawer":true})");
    service = std::make_unique<PrinterService>(*db, PrinterService::Transports{spooler, bluetooth, {}});
    try {
        await(service->openDrawerAfterSale());
        ADD_FAILURE() << "no failure";
    } catch (const AppException &e) {
        EXPECT_EQ(e.kind(), AppError::printerNotFound);
        EXPECT_EQ(e.detail(), QStringLiteral("Missing"));
    }
}

TEST_F(PrinterServiceTest, BluetoothReconnectsOnceBeforeGivingUp)
{
    PrintSettings bt;
    bt.mode = PrinterMode::bluetooth;
    bt.address = QStringLiteral("AA:BB");
    const QByteArray kick = PrinterService::drawerKick(0);

    // No adapter or printer answering at all.
    EXPECT_EQ(kindOf([&] { await(service->sendRaw(bt, kick)); }), AppError::bluetoothOff);

    // A stale connection: the first write fails, a fresh connection takes the job.
    bluetooth->log.clear();
    bluetooth->connected = true;
    bluetooth->writeAnswers = {false, true};
    bluetooth->connectAnswers = {true};
    await(service->sendRaw(bt, kick));
    EXPECT_EQ(bluetooth->log,
              QStringList({"write 1b 70 00 19 fa", "disconnect", "connect AA:BB", "write 1b 70 00 19 fa"}));

    bluetooth->connected = true;
    bluetooth->writeAnswers = {false, false};
    bluetooth->connectAnswers = {true};
    EXPECT_EQ(kindOf([&] { await(service->sendRaw(bt, kick)); }), AppError::printerUnreachable);

    bluetooth->connected = true;
    bluetooth->writeAnswers = {false};
    bluetooth->connectAnswers = {false};
    EXPECT_EQ(kindOf([&] { await(service->sendRaw(bt, kick)); }), AppError::printerUnreachable);

    bt.address = QString();
    EXPECT_EQ(kindOf([&] { await(service->sendRaw(bt, kick)); }), AppError::printerNotSelected);
}

TEST(NoBluetooth, FailsAsASwitchedOffAdapter)
{
    QTemporaryDir dir;
    const std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    PrinterService service(*db, PrinterService::platformTransports());
    PrintSettings bt;
    bt.mode = PrinterMode::bluetooth;
    bt.address = QStringLiteral("AA:BB");
    EXPECT_EQ(kindOf([&] { await(service.sendRaw(bt, "x")); }), AppError::bluetoothOff);
}

TEST(SpoolerStatus, FirstRuleThatHoldsFailsTheJob)
{
    struct Case
    {
        SpoolerStatus status;
        std::optional<AppError> failure;
    };
    const Case cases[] = {
        {{0, 0, 0}, std::nullopt},
        {{0, 0, 2}, std::nullopt},
        {{0x10, 0, 0}, AppError::printerPaperOut},
        {{0x40, 0, 0}, AppError::printerPaperOut},
        {{0x50 | 0x8, 0, 0}, AppError::printerPaperOut},
        {{0x8, 0, 0}, AppError::printerJammed},
        {{0x2, 0, 0}, AppError::printerJammed},
        {{0x100000, 0, 5}, AppError::printerJammed},
        {{0x400000, 0, 0}, AppError::printerJammed},
        {{0, 0x400, 0}, AppError::printerOffline},
        {{0x1, 0, 0}, AppError::printerOffline},
        {{0x80, 0, 0}, AppError::printerOffline},
        {{0x1000, 0, 0}, AppError::printerOffline},
        {{0, 0, 3}, AppError::printerOffline},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowsPrinter::statusFailure(c.status), c.failure)
            << std::hex << c.status.status << " " << c.status.attributes << " " << c.status.jobs;
}

TEST(WindowsPrinter, RawJobFailuresNameThePrinter)
{
    auto spooler = std::make_shared<FakeSpooler>();
    spooler->printers[QStringLiteral("Queue")] = FakeSpooler::withStatus({0, 0, 3});
    spooler->printers[QStringLiteral("Refuses")] = FakeSpooler::refusing();
    spooler->printers[QStringLiteral("Short")] = FakeSpooler::taking(3);
    spooler->printers[QStringLiteral("Broken")] = FakeSpooler::failingWrite();
    spooler->printers[QStringLiteral("Unknown status")] = {};

    const auto failure = [&](const char *name) -> std::pair<AppError, QString> {
        try {
            await(sendToWindowsPrinter(spooler, QString::fromUtf8(name), QByteArray("12345")));
        } catch (const AppException &e) {
            return {e.kind(), e.detail().value_or(QString())};
        }
        return {AppError::unsyncedSales, QStringLiteral("no failure")};
    };
    EXPECT_EQ(failure("Nowhere"), std::make_pair(AppError::printerNotFound, QStringLiteral("Nowhere")));
    EXPECT_EQ(failure("Queue"), std::make_pair(AppError::printerOffline, QStringLiteral("Queue")));
    EXPECT_EQ(failure("Refuses"), std::make_pair(AppError::printerRefused, QStringLiteral("Refuses")));
    EXPECT_EQ(failure("Short"), std::make_pair(AppError::printerRefused, QStringLiteral("Short")));
    EXPECT_EQ(failure("Broken"), std::make_pair(AppError::printerRefused, QStringLiteral("Broken")));
    // Nothing was written past the status check, and every opened printer was closed.
    EXPECT_EQ(spooler->log.count("close"), 4);
    EXPECT_EQ(spooler->log.count("endDocument"), 2);

    await(sendToWindowsPrinter(spooler, QStringLiteral("Unknown status"), QByteArray("12345")));
    EXPECT_EQ(spooler->written.last(), "12345");
}

TEST(FileSinkSpooler, WritesJobsForPrintersThatExistAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sink/Counter")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("outside")));
    auto sink = std::make_shared<FileSinkSpooler>(dir.filePath(QStringLiteral("sink")));

    await(sendToWindowsPrinter(sink, QStringLiteral("Counter"), PrinterService::drawerKick(0)));
    const QFileInfoList jobs = QDir(dir.filePath(QStringLiteral("sink/Counter"))).entryInfoList(QDir::Files);
    ASSERT_EQ(jobs.size(), 1);
    QFile job(jobs.first().filePath());
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    EXPECT_EQ(job.readAll(), PrinterService::drawerKick(0));

    for (const char *name : {"Kitchen", "../outside", "", "."})
        EXPECT_EQ(kindOf([&] { await(sendToWindowsPrinter(sink, QString::fromLatin1(name), "x")); }),
                  AppError::printerNotFound)
            << name;
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("outside"))).isEmpty());
}

TEST(NetworkPrinter, AddressesAndPorts)
{
    struct Case
    {
        const char *address;
        const char *host;
        std::optional<quint16> port;
    };
    const Case cases[] = {
        {"10.0.0.5", "10.0.0.5", 9100},         {"10.0.0.5:9101", "10.0.0.5", 9101},
        {"10.0.0.5:abc", "10.0.0.5", 9100},     {"  printer.local:9200  ", "printer.local", 9200},
        {"10.0.0.5:9101:x", "10.0.0.5", 9101}, {"10.0.0.5:99999", "10.0.0.5", std::nullopt},
    };
    for (const Case &c : cases) {
        const NetworkPrinter::Endpoint e = NetworkPrinter::parseAddress(QString::fromLatin1(c.address));
        EXPECT_EQ(e.host, QString::fromLatin1(c.host)) << c.address;
        EXPECT_EQ(e.port, c.port) << c.address;
    }
}

TEST(NetworkPrinter, SendsEveryByteOverTcp)
{
    QTcpServer printer;
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
    QByteArray received;
    QObject::connect(&printer, &QTcpServer::newConnection, [&] {
        QTcpSocket *peer = printer.nextPendingConnection();
        QObject::connect(peer, &QIODevice::readyRead, [&, peer] { received += peer->readAll(); });
    });
    const QByteArray job = QByteArray(200000, 'x') + PrinterService::drawerKick(1);
    await(sendToNetworkPrinter(QStringLiteral("127.0.0.1:%1").arg(printer.serverPort()), job));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == job.size(); }, 5000));
    EXPECT_EQ(received, job);
}

TEST(NetworkPrinter, FailuresAreUnreachableWithTheAddressAsStored)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral(" 127.0.0.1:%1 ").arg(closed.serverPort());
    closed.close();
    try {
        await(sendToNetworkPrinter(address, "x", {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)}));
        ADD_FAILURE() << "no failure";
    } catch (const AppException &e) {
        EXPECT_EQ(e.kind(), AppError::printerUnreachable);
        EXPECT_EQ(e.detail(), address);
    }
    EXPECT_EQ(kindOf([] { await(sendToNetworkPrinter(QStringLiteral("127.0.0.1:99999"), "x")); }),
              AppError::printerUnreachable);
}

TEST(NetworkPrinter, APrinterThatStopsReadingTimesOutTheFlush)
{
    // The printer accepts the connection and never reads: once the socket buffers are full
    // the job cannot leave, and the flush deadline ends it.
    QTcpServer printer;
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> peers;
    QObject::connect(&printer, &QTcpServer::newConnection, [&] {
        QTcpSocket *peer = printer.nextPendingConnection();
        peer->setReadBufferSize(1);
        peers << peer;
    });
    const QByteArray job(64 * 1024 * 1024, 'x');
    EXPECT_EQ(kindOf([&] {
                  await(sendToNetworkPrinter(QStringLiteral("127.0.0.1:%1").arg(printer.serverPort()), job,
                                             {std::chrono::milliseconds(2000), std::chrono::milliseconds(200)}));
              }),
              AppError::printerUnreachable);
}

} // namespace
