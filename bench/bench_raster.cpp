// Turning printed documents into printer bytes: a 40-line receipt into ESC/POS, a page of
// stickers into TSPL. The receipt is drawn like a real one: text lines, rules and a QR code.
#include "bench_main.h"

#include "core/printing/escpos_encoder.h"
#include "core/printing/tspl_encoder.h"

#include <QGuiApplication>
#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Draws a PDF in memory, calling `paint` once for each page with its index from 0.
QByteArray document(QSizeF points, int pages, const std::function<void(QPainter &, int page)> &paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots an inch one painter unit is one point, so the callbacks draw in the same units as
    // `points`.
    writer.setResolution(72);
    // ExactMatch keeps the size from being swapped for a near standard one, and without margins
    // the origin is the sheet's corner.
    writer.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer opens with its first page ready, so ten pages need nine calls.
        if (page > 0)
            writer.newPage();
        paint(painter, page);
    }
    // Ending the painter completes the PDF; bytes taken before this would lack its closing part.
    painter.end();
    return bytes;
}

const QByteArray &receipt()
{
    static const QByteArray pdf = document(QSizeF(204, 40 * 14 + 260), 1, [](QPainter &p, int) {
        QFont font(QStringLiteral("Noto Sans Arabic"), 8);
        p.setFont(font);
        p.drawText(QRectF(0, 10, 204, 20), Qt::AlignCenter, QStringLiteral("متجر التجربة — Test store"));
        for (int line = 0; line < 40; ++line) {
            // Lines run from y = 60 to 606, the last ending at 618, above the rule at 630.
            const double y = 60 + line * 14;
            p.drawText(QRectF(8, y, 130, 12), Qt::AlignLeft, QStringLiteral("صنف رقم %1 — item %1").arg(line + 1));
            p.drawText(QRectF(140, y, 56, 12), Qt::AlignRight, QStringLiteral("%1.50").arg(line * 7 + 3));
        }
        p.drawLine(QPointF(8, 630), QPointF(196, 630));
        // 25 cells of 4 points make a square 100 wide, centred with 52 on either side of the 204.
        // As 7 and 13 both leave 1 when divided by 3, a cell is black where x + y divides by 3:
        // diagonal stripes with the density of a code, not a readable one.
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x)
                if ((x * 7 + y * 13) % 3 == 0)
                    p.fillRect(QRectF(52 + x * 4, 650 + y * 4, 4, 4), Qt::black);
    });
    return pdf;
}

void bmEscPosReceipt(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(EscPosEncoder::fromPdf(receipt(), PaperSize::mm80, 72));
}
BENCHMARK(bmEscPosReceipt)->Unit(benchmark::kMillisecond);

void bmTsplStickers(benchmark::State &state)
{
    static const QByteArray stickers = document(QSizeF(142, 85), 10, [](QPainter &p, int page) {
        p.drawText(QRectF(4, 4, 134, 12), Qt::AlignCenter, QStringLiteral("Item %1").arg(page));
        // Every third bar is left out, so 40 of 60 are drawn: 0, 2, 3, 5, 6 and so on. The last
        // starts at x = 130, inside the 142-point sticker.
        for (int bar = 0; bar < 60; ++bar)
            if (bar % 3 != 1)
                p.fillRect(QRectF(12 + bar * 2, 24, 1.5, 40), Qt::black);
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(TsplEncoder::fromPdf(stickers, LabelSettings{}));
}
BENCHMARK(bmTsplStickers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Drawing text needs the font database, which a QCoreApplication doesn't bring.
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
