/*
 * Checks the printer service and the transports under it by what reaches the printer: the bytes,
 * the order of spooler or Bluetooth calls, and the kind and detail of a failure. The fixture gives
 * the service a fake spooler, a fake Bluetooth link and a network function that records its jobs,
 * so settings saved in a temporary database decide which of them gets the drawer kick. The later
 * tests leave the fixture aside and call the transport functions directly, with fakes, temporary
 * directories or real sockets on the loopback address. Each coroutine is run to its end with await
 * before its effects are compared.
 */
#include "core/errors/app_exception.h"
#include "core/errors/platform_errors.h"
#include "core/platform/bluetooth_printing.h"
#include "core/printing/file_sink_spooler.h"
#include "core/printing/network_printer.h"
#include "core/printing/printer_service.h"
#include "core/printing/windows_printer.h"
#include "core/storage/local_db.h"
#include "support/await_task.h"
#include "support/fake_printers.h"

#include <QDir>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TestSupport::await;
using TestPrinters::FakeBluetooth;
using TestPrinters::FakeSpooler;
using TestPrinters::kindOf;

// The member order matters: the service is built on the database and on a function that captures
// this fixture, so it is declared last and destroyed first, while the database, the fakes and
// networkJobs still exist.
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
        // The co_return makes this a coroutine although it waits for nothing. The parameters are
        // taken by value, so the coroutine keeps its own address and bytes.
        transports.network = [this](QString address, QByteArray bytes) -> QCoro::Task<void> {
            networkJobs << std::make_pair(address, bytes);
            co_return;
        };
        service = std::make_unique<PrinterService>(*db, transports);
    }

    // Writes the record straight to the database, behind the service's back. A service that has
    // already read its settings does not notice, and the tests use this to tell a cached record
    // from a fresh read.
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
    // Null means that nothing has been read yet; a record in the store does not fill the notifier
    // until settings() is called.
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
    // The listener reads the store at the moment it is told. The record there still lacks an
    // autoPrint entry, which loads as true, while the new record says false. So true proves both
    // that the listener ran and that it ran ahead of the write.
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
    // A failed read must leave the cache empty. Had anything been kept, the repaired record stored
    // next would be ignored, just as a second read is after a successful one.
    EXPECT_THROW(await(service->settings()), DataFormatError);
    store(R"({"copies":2})");
    EXPECT_EQ(await(service->settings()).copies, 2);
}

TEST_F(PrinterServiceTest, DrawerKickIsEscPWithThePin)
{
    // Only the third byte carries the pin; the other four are the same for both.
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
    // The whole sequence is compared, so a page or document left open, or a handle closed too
    // early, fails here even when the bytes are right.
    EXPECT_EQ(spooler->log, QStringList({"open Counter", "startDocument Tavlino", "startPage", "write", "endPage",
                                         "endDocument", "close"}));

    // The system mode kicks the drawer raw on the same Windows printer.
    await(service->saveSettings(PrintSettings::fromJson(
        Json::parseObject(R"({"mode":"system","printer_name":"Counter","cash_drawer":true})"))));
    await(service->openDrawer());
    EXPECT_EQ(spooler->written.size(), 2);

    // The address reaches the transport with its spaces, because trimming belongs to
    // NetworkPrinter::parseAddress. The new record replaces the old one whole and names no pin, so
    // the kick falls back to pin 0.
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
    // A printer is chosen here but the drawer is not switched on, so the refusal is about the
    // drawer. The next record is the reverse: a drawer, but no address to reach it.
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
    // Without a drawer this returns quietly, where openDrawer() would throw drawerNotSet: a sale
    // must not end in an error because the shop has no drawer.
    await(service->openDrawerAfterSale());
    EXPECT_TRUE(spooler->log.isEmpty());

    store(R"({"mode":"usb","printer_name":"Missing","cash_drawer":true})");
    // The first service has already cached the record without a drawer, and store() does not
    // refresh it, so a new service is needed to read the new one. The network function can stay
    // empty because the mode is usb.
    service = std::make_unique<PrinterService>(*db, PrinterService::Transports{spooler, bluetooth, {}});
    try {
        await(service->openDrawerAfterSale());
        ADD_FAILURE() << "no failure";
    } catch (const AppException &e) {
        EXPECT_EQ(e.kind(), AppError::printerNotFound);
        EXPECT_EQ(e.detail(), QStringLiteral("Missing"));
    }
}

TEST_F(PrinterServiceTest, BluetoothUsesTheConnectionOnlyToThePrinterChosenNow)
{
    // One send with the fake set up beforehand: connectedTo is the printer whose connection is
    // already open, connects and writes are the answers the fake gives in turn, and log is the
    // exact list of calls expected. An empty failure means the send succeeds.
    struct Case
    {
        const char *name;
        std::optional<QString> connectedTo;
        QList<bool> connects;
        QList<bool> writes;
        std::optional<AppError> failure;
        QStringList log;
    };
    const QString kick = QStringLiteral("write 1b 70 00 19 fa");
    // In the stale case the first write on the open connection answers false, so the service
    // disconnects, connects again and writes once more, which gives four log entries. There is no
    // third try. A failed connect counts as bluetoothOff when no write came before it, but as
    // printerUnreachable when it follows a failed write.
    const Case cases[] = {
        {"open connection reused", QStringLiteral("AA:BB"), {}, {true}, std::nullopt, {kick}},
        {"addresses compare without case", QStringLiteral("aa:bb"), {}, {true}, std::nullopt, {kick}},
        {"connects when nothing is open", std::nullopt, {true}, {true}, std::nullopt, {"connect AA:BB", kick}},
        {"no adapter or printer answering", std::nullopt, {false}, {}, AppError::bluetoothOff, {"connect AA:BB"}},
        {"stale connection made once more", QStringLiteral("AA:BB"), {true}, {false, true}, std::nullopt,
         {kick, "disconnect", "connect AA:BB", kick}},
        {"second write fails", QStringLiteral("AA:BB"), {true}, {false, false}, AppError::printerUnreachable,
         {kick, "disconnect", "connect AA:BB", kick}},
        {"reconnect fails", QStringLiteral("AA:BB"), {false}, {false}, AppError::printerUnreachable,
         {kick, "disconnect", "connect AA:BB"}},
        // After the address changed, the old printer's connection must not take the job.
        {"connection to another printer", QStringLiteral("CC:DD"), {true}, {true}, std::nullopt,
         {"disconnect", "connect AA:BB", kick}},
        {"another printer, new one off", QStringLiteral("CC:DD"), {false}, {}, AppError::bluetoothOff,
         {"disconnect", "connect AA:BB"}},
    };
    PrintSettings bt;
    bt.mode = PrinterMode::bluetooth;
    bt.address = QStringLiteral("AA:BB");
    for (const Case &c : cases) {
        // The fake is shared by all cases, so its connection, answers and log are set afresh, or
        // one case would leak into the next.
        bluetooth->connected = c.connectedTo;
        bluetooth->connectAnswers = c.connects;
        bluetooth->writeAnswers = c.writes;
        bluetooth->log.clear();
        std::optional<AppError> failure;
        try {
            await(service->sendRaw(bt, PrinterService::drawerKick(0)));
        } catch (const AppException &e) {
            failure = e.kind();
            EXPECT_EQ(e.detail(), std::nullopt) << c.name;
        }
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_EQ(bluetooth->log, c.log) << c.name;
    }

    bluetooth->log.clear();
    // An address that is present but empty is refused like one that is absent, and before the
    // Bluetooth link is touched, as the empty log shows.
    for (const std::optional<QString> &none : {std::optional<QString>(QString()), std::optional<QString>()}) {
        bt.address = none;
        EXPECT_EQ(kindOf([&] { await(service->sendRaw(bt, "x")); }), AppError::printerNotSelected);
    }
    EXPECT_TRUE(bluetooth->log.isEmpty());
}

TEST(NoBluetooth, FailsAsASwitchedOffAdapter)
{
    QTemporaryDir dir;
    const std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    // The spooler is null and the network function empty, so a Bluetooth job must not reach for
    // either of them.
    PrinterService service(*db, PrinterService::Transports{nullptr, std::make_shared<NoBluetoothPrinting>(), {}});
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
    // Each status is given as status bits, attributes and waiting jobs. Order decides when several
    // rules hold: 0x50 | 0x8 carries bits of both the paper and the jam rows and reports paper,
    // and 0x100000 with five jobs reports the jam, not the queue. Two waiting jobs still pass;
    // three count as offline.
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
    // Takes three of the five bytes sent below. A short write must fail the job, or a cut-off
    // receipt would pass as printed.
    spooler->printers[QStringLiteral("Short")] = FakeSpooler::taking(3);
    spooler->printers[QStringLiteral("Broken")] = FakeSpooler::failingWrite();
    spooler->printers[QStringLiteral("Unknown status")] = {};

    const auto failure = [&](const char *name) -> std::pair<AppError, QString> {
        try {
            await(sendToWindowsPrinter(spooler, QString::fromUtf8(name), QByteArray("12345")));
        } catch (const AppException &e) {
            return {e.kind(), e.detail().value_or(QString())};
        }
        // Reached only when nothing was thrown. The kind is one that no expectation below uses, so
        // an unexpected success shows up as a mismatch.
        return {AppError::unsyncedSales, QStringLiteral("no failure")};
    };
    EXPECT_EQ(failure("Nowhere"), std::make_pair(AppError::printerNotFound, QStringLiteral("Nowhere")));
    EXPECT_EQ(failure("Queue"), std::make_pair(AppError::printerOffline, QStringLiteral("Queue")));
    EXPECT_EQ(failure("Refuses"), std::make_pair(AppError::printerRefused, QStringLiteral("Refuses")));
    EXPECT_EQ(failure("Short"), std::make_pair(AppError::printerRefused, QStringLiteral("Short")));
    EXPECT_EQ(failure("Broken"), std::make_pair(AppError::printerRefused, QStringLiteral("Broken")));
    // Nothing was written past the status check, and every opened printer was closed.
    EXPECT_EQ(spooler->log.count("close"), 4);
    // Short and Broken fail in the write, after their document has begun, and it is still ended.
    // Queue stops at the status check, before any document.
    EXPECT_EQ(spooler->log.count("endDocument"), 2);

    await(sendToWindowsPrinter(spooler, QStringLiteral("Unknown status"), QByteArray("12345")));
    EXPECT_EQ(spooler->written.last(), "12345");
}

// A job stuck at the queue's door must not take a thread of Qt's shared pool: painting fills
// large areas through it, so on a one-core till the window would wait for the printer.
TEST(WindowsPrinter, AStuckJobLeavesTheSharedPoolFree)
{
    // Holds its caller inside open(): entered tells the test that the job has got there, and gate
    // keeps it there until the test lets go. The null handle it then returns ends the job as
    // printerNotFound.
    class StuckSpooler final : public RawSpooler
    {
    public:
        std::unique_ptr<RawPrinterHandle> open(const QString &) override
        {
            entered.release();
            gate.acquire();
            return nullptr;
        }
        QSemaphore entered;
        QSemaphore gate;
    };
    QThreadPool *shared = QThreadPool::globalInstance();
    const int threads = shared->maxThreadCount();
    // With a single thread in the shared pool, a job blocking there would leave none for the
    // function run below.
    shared->setMaxThreadCount(1);
    auto spooler = std::make_shared<StuckSpooler>();
    QCoro::Task<std::optional<int>> job = sendToWindowsPrinter(spooler, QStringLiteral("Counter"), "x");
    ASSERT_TRUE(spooler->entered.tryAcquire(1, 5000));
    QFuture<int> other = QtConcurrent::run(shared, [] { return 7; });
    // The result is kept and checked last, so that the gate is opened and the thread count
    // restored whether or not the function ran.
    const bool ran = QTest::qWaitFor([&] { return other.isFinished(); }, 5000);
    // Must come before the job is awaited, as the job cannot end while open() is blocked.
    spooler->gate.release();
    EXPECT_EQ(kindOf([&] { await(std::move(job)); }), AppError::printerNotFound);
    shared->setMaxThreadCount(threads);
    EXPECT_TRUE(ran);
}

TEST(FileSinkSpooler, WritesJobsForPrintersThatExistAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sink/Counter")));
    // This directory really exists, so a sink that only checked for existence would accept
    // "../outside" as a printer.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("outside")));
    auto sink = std::make_shared<FileSinkSpooler>(dir.filePath(QStringLiteral("sink")));

    await(sendToWindowsPrinter(sink, QStringLiteral("Counter"), PrinterService::drawerKick(0)));
    const QFileInfoList jobs = QDir(dir.filePath(QStringLiteral("sink/Counter"))).entryInfoList(QDir::Files);
    ASSERT_EQ(jobs.size(), 1);
    QFile job(jobs.first().filePath());
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    EXPECT_EQ(job.readAll(), PrinterService::drawerKick(0));

    // An unknown name, a path leading out of the sink, and two names that resolve to the sink
    // directory itself are all treated as printers that do not exist.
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
    // Text that is not a number falls back to port 9100, but a number too large for a port, such
    // as 99999, gives no port at all instead of the default. Anything after a second colon is
    // dropped, and outer spaces are trimmed.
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
    // No port is given, so the system picks a free one, which serverPort() reports.
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
    QByteArray received;
    QObject::connect(&printer, &QTcpServer::newConnection, [&] {
        QTcpSocket *peer = printer.nextPendingConnection();
        // The peer is captured by value because the variable ends with the outer handler. The data
        // may arrive in many pieces, so each is appended.
        QObject::connect(peer, &QIODevice::readyRead, [&, peer] { received += peer->readAll(); });
    });
    // 200,005 bytes, with the five kick bytes last, so a lost tail would show.
    const QByteArray job = QByteArray(200000, 'x') + PrinterService::drawerKick(1);
    await(sendToNetworkPrinter(QStringLiteral("127.0.0.1:%1").arg(printer.serverPort()), job));
    // The end of the send does not mean that the server's socket has read everything. Both live in
    // this thread, so events must keep running until the rest arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == job.size(); }, 5000));
    EXPECT_EQ(received, job);
}

TEST(NetworkPrinter, FailuresAreUnreachableWithTheAddressAsStored)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral(" 127.0.0.1:%1 ").arg(closed.serverPort());
    // Listening and then closing yields a port where nothing answers, so the connection is
    // refused.
    closed.close();
    try {
        await(sendToNetworkPrinter(address, "x", {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)}));
        ADD_FAILURE() << "no failure";
    } catch (const AppException &e) {
        EXPECT_EQ(e.kind(), AppError::printerUnreachable);
        // The detail keeps the outer spaces, although they are trimmed for connecting.
        EXPECT_EQ(e.detail(), address);
    }
    // This address parses to no port and must fail with the same kind as a printer that does not
    // answer.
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
        // Without a limit Qt would keep moving incoming data into its own memory even though
        // nobody reads it, the socket buffers would never fill, and the job would go through.
        peer->setReadBufferSize(1);
        peers << peer;
    });
    // 64 MiB, meant to be far more than the socket buffers at both ends can hold.
    const QByteArray job(64 * 1024 * 1024, 'x');
    EXPECT_EQ(kindOf([&] {
                  // The first limit is for connecting, the second for the flush. The second is
                  // short because this test has to wait it out.
                  await(sendToNetworkPrinter(QStringLiteral("127.0.0.1:%1").arg(printer.serverPort()), job,
                                             {std::chrono::milliseconds(2000), std::chrono::milliseconds(200)}));
              }),
              AppError::printerUnreachable);
}

} // namespace
