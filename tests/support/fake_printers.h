#pragma once

#include "core/errors/app_exception.h"
#include "core/platform/bluetooth_printing.h"
#include "core/platform/printing.h"
#include "core/printing/raw_spooler.h"

#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

#include <map>
#include <mutex>

// Stand-ins for the printing plug-ins: each does what the test says and records what it was
// asked, so a test can compare the whole conversation.
namespace TestPrinters {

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
    std::optional<QString> connected;
    QList<bool> connectAnswers;
    QList<bool> writeAnswers;
    QStringList log;

    QList<BluetoothDevice> paired;

    QCoro::Task<QList<BluetoothDevice>> pairedDevices() override { co_return QList<BluetoothDevice>(paired); }
    QCoro::Task<std::optional<QString>> connectedAddress() override
    {
        // A copy: this QCoro moves a returned lvalue out of the member.
        co_return std::optional<QString>(connected);
    }
    QCoro::Task<bool> connect(QString address) override
    {
        log << "connect " + address;
        const bool ok = connectAnswers.isEmpty() ? false : connectAnswers.takeFirst();
        connected = ok ? std::optional<QString>(address) : std::nullopt;
        co_return ok;
    }
    QCoro::Task<bool> write(QByteArray bytes) override
    {
        log << "write " + QString::fromLatin1(bytes.toHex(' '));
        co_return writeAnswers.isEmpty() ? false : writeAnswers.takeFirst();
    }
    QCoro::Task<void> disconnect() override
    {
        log << "disconnect";
        connected = std::nullopt;
        co_return;
    }
};

// The system's printers as the test lists them; the dialog and each printed document are logged
// as "dialog <job>" and "print <printer> <job>".
class FakePrinting final : public Printing
{
public:
    QList<SystemPrinter> list;
    QStringList log;
    QList<QByteArray> documents;

    QCoro::Task<QList<SystemPrinter>> printers() override { co_return QList<SystemPrinter>(list); }
    QCoro::Task<void> showPrintDialog(QByteArray pdf, QString jobName, StillWanted) override
    {
        log << "dialog " + jobName;
        documents << pdf;
        co_return;
    }
    QCoro::Task<void> printPdf(QString printerName, QByteArray pdf, QString jobName) override
    {
        log << "print " + printerName + " " + jobName;
        documents << pdf;
        co_return;
    }
};

// A receipt printer on loopback's raw port: keeps every byte that arrives, over any number of
// connections, for the decoder to read back.
class LoopbackPrinter
{
public:
    LoopbackPrinter()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket *peer = m_server.nextPendingConnection();
            ++connections;
            QObject::connect(peer, &QIODevice::readyRead, [this, peer] { received += peer->readAll(); });
        });
    }

    // "127.0.0.1:" and the port, as the printing page stores it.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

    QByteArray received;
    int connections = 0;

private:
    QTcpServer m_server;
};

// The kind of the AppException that `run` throws; a test failure when it throws none.
inline AppError kindOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const AppException &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no AppException";
    return AppError::unsyncedSales;
}

} // namespace TestPrinters
