#include "core/errors/app_exception.h"
#include "core/errors/platform_errors.h"
#include "core/errors/print_errors.h"
#include "core/printing/escpos_drawing.h"
#include "core/printing/escpos_encoder.h"
#include "core/printing/network_printer.h"
#include "support/await_task.h"
#include "support/escpos_decoder.h"
#include "support/test_pdf.h"

#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using TestSupport::await;

// A receipt printer on loopback's raw port: keeps what arrives, counted where the drawing
// thread can read it.
struct LoopbackPrinter
{
    LoopbackPrinter()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket *peer = server.nextPendingConnection();
            ++connections;
            QObject::connect(peer, &QIODevice::readyRead, [this, peer] {
                received += peer->readAll();
                arrived = received.size();
            });
        });
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }

    // Waits, on any thread but the printer's, until `done` holds; false after 5 seconds.
    static bool waitFrom(const std::function<bool()> &done)
    {
        for (int i = 0; i < 5000 && !done(); ++i)
            QThread::msleep(1);
        return done();
    }

    QTcpServer server;
    QByteArray received;
    std::atomic<qsizetype> arrived = 0;
    int connections = 0;
};

// Receipt pages with something on each: a bar across the top, and the page number in bars.
QByteArray receiptOfPages(int pages)
{
    QList<TestPdf::Page> list;
    for (int page = 0; page < pages; ++page)
        list << TestPdf::Page{QSizeF(204, 144), [page](QPainter &p, const QRectF &area) {
                                  p.fillRect(QRectF(0, 0, area.width(), 10), Qt::black);
                                  for (int bar = 0; bar <= page; ++bar)
                                      p.fillRect(QRectF(10 + bar * 20, 40, 10, 60), Qt::black);
                              }};
    return TestPdf::make(list);
}

// Over the network the printer has the job's beginning before its last page is drawn: the
// initialisation before the only page of a receipt (its rows go once the page is drawn), each
// page before the next. Asked of the drawing thread just before it draws the last page, so
// this is order, not speed: a transport that waited for the whole job would leave the printer
// with nothing then. What arrives is the job fromPdf makes, whole.
TEST(ReceiptStream, ThePrinterHasTheFirstBytesBeforeTheLastPageIsDrawn)
{
    for (const int pages : {1, 3}) {
        const QByteArray pdf = receiptOfPages(pages);
        const QByteArray whole = EscPosEncoder::fromPdf(pdf, PaperSize::mm80, 72);
        // What comes before the last page: the initialisation, then each page but the last
        // (the centring and a header of 10 bytes, then 72 x 407 rows; the first page alone
        // carries the centring).
        const qsizetype page = 2 + 8 + 72 * 407;
        const qsizetype beforeLast = 2 + (pages > 1 ? 3 + (pages - 1) * page : 0);

        LoopbackPrinter printer;
        std::atomic<int> lastPageAt = -1;
        std::atomic<bool> hadTheBeginning = false;
        EscPosEncoder::Drawing drawing(pdf, 72, [&](int drawn) {
            if (drawn != pages - 1)
                return;
            lastPageAt = drawn;
            hadTheBeginning = LoopbackPrinter::waitFrom([&] { return printer.arrived >= beforeLast; });
        });
        await(sendToNetworkPrinter(printer.address(), [&drawing] { return drawing.next(); }));

        EXPECT_EQ(lastPageAt, pages - 1) << pages;
        EXPECT_TRUE(hadTheBeginning) << pages;
        EXPECT_TRUE(QTest::qWaitFor([&] { return printer.received.size() >= whole.size(); }, 5000)) << pages;
        EXPECT_EQ(printer.received, whole) << pages;
        const EscPosDecoder::Print print = EscPosDecoder::decode(printer.received);
        EXPECT_EQ(print.rasters.size(), pages) << pages;
        EXPECT_EQ(print.commands.first(), QStringLiteral("init")) << pages;
        EXPECT_EQ(print.commands.last(), QStringLiteral("cut 48")) << pages;
        EXPECT_EQ(printer.connections, 1) << pages;
    }
}

// A printer that closes the connection part-way fails the job as unreachable, with the address
// as stored, and nothing more is sent. The printer is on a thread of its own and leaves while
// this thread is busy making the next piece, so no event of the connection has been handled
// here when that piece is ready: the system still takes a write into a closed connection, and
// only asking it whether the printer is still there tells the job from a printed one.
TEST(ReceiptStream, APrinterThatLeavesMidJobFailsTheJob)
{
    std::atomic<quint16> port = 0;
    std::atomic<bool> closed = false;
    QByteArray received;
    std::thread printer([&] {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost))
            return;
        port = server.serverPort();
        if (!server.waitForNewConnection(5000))
            return;
        QTcpSocket *peer = server.nextPendingConnection();
        while (received.size() < 2 && peer->waitForReadyRead(5000))
            received += peer->readAll();
        peer->close();
        closed = true;
    });
    ASSERT_TRUE(LoopbackPrinter::waitFrom([&] { return port != 0; }));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    int asked = 0;
    try {
        await(sendToNetworkPrinter(address, [&]() -> QCoro::Task<std::optional<QByteArray>> {
            switch (++asked) {
            case 1:
                co_return QByteArray::fromHex("1b40");
            case 2:
                LoopbackPrinter::waitFrom([&] { return bool(closed); });
                co_return QByteArray(72 * 407, '\0');
            case 3:
                co_return QByteArray::fromHex("1b64020a0a0a0a0a1d5630");
            default:
                co_return std::nullopt;
            }
        }));
        ADD_FAILURE() << "reported as printed";
    } catch (const AppException &e) {
        EXPECT_EQ(e.kind(), AppError::printerUnreachable);
        EXPECT_EQ(e.detail(), address);
    }
    printer.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(received.toHex(), "1b40");
    EXPECT_EQ(asked, 2);
}

// What cannot be printed fails at the first piece, before any printer is asked; a page that
// fails to come fails the send with its own failure.
TEST(ReceiptStream, AJobThatCannotBeMadeFailsBeforeOrAsItIsSent)
{
    {
        EscPosEncoder::Drawing notAPdf("not a pdf", 72);
        EXPECT_THROW(await(notAPdf.next()), DataFormatError);
        EXPECT_EQ(await(notAPdf.next()), std::nullopt);
    }
    {
        EscPosEncoder::Drawing tooLong(TestPdf::make({{QSizeF(204, 144)}, {QSizeF(50, 6000)}}), 72);
        EXPECT_THROW(await(tooLong.next()), PageTooLongError);
    }

    LoopbackPrinter printer;
    int asked = 0;
    EXPECT_THROW(await(sendToNetworkPrinter(printer.address(), [&asked]() -> QCoro::Task<std::optional<QByteArray>> {
                     if (++asked == 2)
                         throw DataFormatError(QStringLiteral("PDF page 1 could not be drawn"));
                     co_return QByteArray("\x1b\x40", 2);
                 })),
                 DataFormatError);
    EXPECT_EQ(asked, 2);
}

// A job dropped part-way (its printer failed) draws no page after the one under way.
TEST(ReceiptStream, ADrawingDroppedPartWayStops)
{
    const QByteArray pdf = receiptOfPages(3);
    const QByteArray whole = EscPosEncoder::fromPdf(pdf, PaperSize::mm80, 72);
    std::atomic<int> drawn = 0;
    std::atomic<bool> dropped = false;
    {
        EscPosEncoder::Drawing drawing(pdf, 72, [&](int page) {
            ++drawn;
            if (page == 1)
                LoopbackPrinter::waitFrom([&] { return bool(dropped); });
        });
        EXPECT_EQ(await(drawing.next()), whole.left(2));
        const std::optional<QByteArray> first = await(drawing.next());
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, whole.mid(2, first->size()));
        // Dropped while page 1 is under way: the worker may otherwise still be between pages.
        ASSERT_TRUE(LoopbackPrinter::waitFrom([&] { return drawn == 2; }));
    }
    dropped = true;
    // A third page would take a few milliseconds.
    QThread::msleep(300);
    EXPECT_EQ(drawn, 2);
}

} // namespace
