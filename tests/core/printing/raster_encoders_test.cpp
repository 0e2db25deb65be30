#include "core/errors/platform_errors.h"
#include "core/errors/print_errors.h"
#include "core/printing/escpos_encoder.h"
#include "core/printing/pdf_raster.h"
#include "core/printing/raster_pixels.h"
#include "core/printing/tspl_encoder.h"
#include "support/escpos_decoder.h"
#include "support/pdf_tools.h"
#include "support/test_pdf.h"
#include "support/tspl_decoder.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

QByteArray word(int value)
{
    return QByteArray(1, char(value & 0xFF)) + QByteArray(1, char(value >> 8));
}

QByteArray escPosJob(const QList<QByteArray> &rasters, int rowBytes)
{
    QByteArray job = QByteArray::fromHex("1b40") + QByteArray::fromHex("1b6131");
    for (const QByteArray &rows : rasters)
        job += QByteArray::fromHex("1c2e1d763000") + word(rowBytes) + word(int(rows.size() / rowBytes)) + rows;
    return job + QByteArray::fromHex("1b6402" "0a0a0a0a0a" "1d5630");
}

// A 72 mm receipt page: 204 x 144 points, 575 x 406 pixels at 203 dots per inch.
const QSizeF kReceiptPage(204, 144);

TEST(EscPosEncoder, WhitePageAtEachPrintWidth)
{
    struct Case
    {
        int printWidthMm;
        int rowBytes;
        // 406 rows scaled by the width in dots over 575, rounded.
        int rows;
    };
    const Case cases[] = {{0, 1, 6}, {48, 48, 271}, {72, 72, 407}, {80, 72, 407}};
    const QByteArray white = TestPdf::plain(kReceiptPage);
    for (const Case &c : cases) {
        const QByteArray job = EscPosEncoder::fromPdf(white, PaperSize::mm80, c.printWidthMm);
        EXPECT_EQ(job.toHex(), escPosJob({QByteArray(c.rowBytes * c.rows, '\0')}, c.rowBytes).toHex()) << c.printWidthMm;
    }
    EXPECT_EQ(EscPosEncoder::widthDots(48), 384);
    EXPECT_EQ(EscPosEncoder::widthDots(-5), 8);
    // The paper does not change the bytes.
    EXPECT_EQ(EscPosEncoder::fromPdf(white, PaperSize::mm58, 48), EscPosEncoder::fromPdf(white, PaperSize::a4, 48));
}

TEST(EscPosEncoder, BlackPageAndTwoPagesCentredOnce)
{
    const QByteArray black = TestPdf::plain(kReceiptPage, Qt::black);
    EXPECT_EQ(EscPosEncoder::fromPdf(black, PaperSize::mm80, 72).toHex(),
              escPosJob({QByteArray(72 * 407, '\xFF')}, 72).toHex());

    const QByteArray twoPages = TestPdf::make({{kReceiptPage}, {kReceiptPage, [](QPainter &p, const QRectF &page) {
                                                                    p.fillRect(page, Qt::black);
                                                                }}});
    const QByteArray job = EscPosEncoder::fromPdf(twoPages, PaperSize::mm80, 72);
    EXPECT_EQ(job.toHex(), escPosJob({QByteArray(72 * 407, '\0'), QByteArray(72 * 407, '\xFF')}, 72).toHex());
    EXPECT_EQ(job.count(QByteArray::fromHex("1b6131")), 1);
    EXPECT_EQ(EscPosDecoder::decode(job).commands,
              QStringList({"init", "align 1", "cancel kanji", "raster 72x407", "cancel kanji", "raster 72x407",
                           "feed lines 2", "LF", "LF", "LF", "LF", "LF", "cut 48"}));
}

TEST(EscPosEncoder, DarknessIsTheWeightedGreyBelowHalf)
{
    // Grey 127.5 would be the middle: (127,127,127) prints, (128,128,128) does not; pure green
    // (grey 149.7) does not print, pure red (76.2) and blue (29.1) do. Alpha plays no part.
    struct Case
    {
        QRgb pixel;
        bool dark;
    };
    const Case cases[] = {{qRgb(127, 127, 127), true}, {qRgb(128, 128, 128), false}, {qRgb(0, 255, 0), false},
                          {qRgb(255, 0, 0), true},      {qRgb(0, 0, 255), true},      {qRgba(0, 0, 0, 0), true}};
    for (const Case &c : cases) {
        QImage page(8, 1, QImage::Format_ARGB32);
        page.fill(c.pixel);
        EscPosEncoder::Job job(8);
        job.addPage(page, 1);
        const QByteArray bytes = job.finish();
        EXPECT_EQ(bytes.at(bytes.size() - 12), c.dark ? '\xFF' : '\0') << std::hex << c.pixel;
    }
}

// The job reads the rasteriser's picture on transparency as it would show laid on white,
// without laying it: every pixel must come out as painting it on white makes it, or text
// edges would thicken or thin by a dot.
TEST(EscPosEncoder, ADrawnPixelIsDarkAsItShowsOnWhite)
{
    // Every alpha against every level of grey, and colours whose channels differ.
    QImage drawn(256, 256 + 16, QImage::Format_ARGB32);
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int level = 0; level < 256; ++level)
            drawn.setPixel(level, alpha, qRgba(level, level, level, alpha));
    for (int y = 256; y < drawn.height(); ++y)
        for (int x = 0; x < 256; ++x)
            drawn.setPixel(x, y, qRgba((x * 37 + y) & 0xFF, (x * 11 + y * 7) & 0xFF, (x * 5 + y * 3) & 0xFF, (x + y * 16) & 0xFF));
    QImage onWhite(drawn.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, drawn);
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += RasterPixels::isDarkOnWhite(drawn.pixel(x, y)) != RasterPixels::isDark(onWhite.pixel(x, y));
    EXPECT_EQ(differing, 0);
}

// A page of anti-aliased Arabic and Latin text, rules and a code: the job made from the
// picture on transparency is, byte for byte, the job made from the page laid on white.
TEST(EscPosEncoder, TheJobIsThatOfThePageOnWhite)
{
    const QByteArray pdf = TestPdf::make({{QSizeF(204, 400), [](QPainter &p, const QRectF &) {
                                               p.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 8));
                                               for (int line = 0; line < 20; ++line)
                                                   p.drawText(QPointF(8, 20 + line * 14),
                                                              QStringLiteral("صنف رقم %1 — item %1.50").arg(line + 1));
                                               p.setPen(QPen(Qt::black, 0.6, Qt::DashLine));
                                               p.drawLine(QPointF(8, 310), QPointF(196, 310));
                                               TestPdf::drawQr(p, QStringLiteral("TAVLINO:sale:1"), QRectF(70, 320, 66, 66));
                                           }}});
    const PdfRaster raster(pdf);
    EscPosEncoder::Job onWhite(576);
    onWhite.addPage(raster.render(0, EscPosEncoder::kDpi), 1);
    EXPECT_EQ(EscPosEncoder::fromPdf(pdf, PaperSize::mm80, 72), onWhite.finish());
}

// Each printed dot is the drawn pixel it falls on, read as it shows on white, whatever the
// row holds: bare paper, a solid bar, a row taken twice as the page is stretched to the
// printer's width, or text. Read back with the independent decoder.
TEST(EscPosEncoder, EveryDotIsThePixelItFallsOn)
{
    const QByteArray pdf = TestPdf::make({{QSizeF(204, 160), [](QPainter &p, const QRectF &page) {
                                               p.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 8));
                                               p.drawText(QPointF(8, 20), QStringLiteral("صنف رقم 1 — item 1.50"));
                                               p.fillRect(QRectF(0, 40, page.width(), 6), Qt::black);
                                               p.fillRect(QRectF(0, 60, page.width(), 6), QColor(90, 90, 90, 200));
                                               p.setPen(QPen(Qt::black, 0.6, Qt::DashLine));
                                               p.drawLine(QPointF(8, 80), QPointF(196, 80));
                                               TestPdf::drawQr(p, QStringLiteral("TAVLINO:sale:1"), QRectF(70, 90, 60, 60));
                                           }}});
    const QImage drawn = PdfRaster(pdf).renderOnTransparency(0, EscPosEncoder::kDpi);
    for (const int widthMm : {72, 48}) {
        const EscPosDecoder::Print print = EscPosDecoder::decode(EscPosEncoder::fromPdf(pdf, PaperSize::mm80, widthMm));
        ASSERT_EQ(print.rasters.size(), 1);
        const QImage &dots = print.rasters.first();
        ASSERT_EQ(dots.width(), widthMm * 8);
        int differing = 0;
        for (int y = 0; y < dots.height(); ++y)
            for (int x = 0; x < dots.width(); ++x) {
                const QRgb pixel = drawn.pixel(int(qint64(x) * drawn.width() / dots.width()),
                                               int(qint64(y) * drawn.height() / dots.height()));
                differing += RasterPixels::isDarkOnWhite(pixel) != (dots.pixelIndex(x, y) == 1);
            }
        EXPECT_EQ(differing, 0) << widthMm;
    }
}

// The job in pieces: the printer's initialisation before any drawing, then each page whole
// as soon as it is drawn and before the next is, then the feed and cut; the pieces put
// together are the whole job.
TEST(EscPosEncoder, APdfJobComesPageByPageAsEachIsDrawn)
{
    const QByteArray twoPages = TestPdf::make({{kReceiptPage}, {kReceiptPage, [](QPainter &p, const QRectF &page) {
                                                                    p.fillRect(page, Qt::black);
                                                                }}});
    EscPosEncoder::PdfJob job(twoPages, 72);
    ASSERT_EQ(job.pageCount(), 2);
    QList<QByteArray> pieces;
    QList<int> drawnWhenGiven;
    while (std::optional<QByteArray> piece = job.next()) {
        pieces << *piece;
        drawnWhenGiven << job.pagesDrawn();
    }
    EXPECT_EQ(drawnWhenGiven, QList<int>({0, 1, 2, 2}));
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_EQ(pieces.at(0).toHex(), "1b40");
    // A page's header travels with its rows, never ahead of them.
    EXPECT_EQ(pieces.at(1).size(), 3 + 2 + 8 + 72 * 407);
    EXPECT_EQ(pieces.at(2).size(), 2 + 8 + 72 * 407);
    EXPECT_EQ(pieces.join(), EscPosEncoder::fromPdf(twoPages, PaperSize::mm80, 72));
    EXPECT_EQ(job.next(), std::nullopt);

    // Too long a page fails when the job is made, before any piece.
    EXPECT_THROW(EscPosEncoder::PdfJob(TestPdf::make({{kReceiptPage}, {QSizeF(50, 6000)}}), 72), PageTooLongError);
}

TEST(EscPosEncoder, PageTallerThanTheFormatIsRefused)
{
    // The height travels in two bytes: 65,535 dots is the tallest page that can be described.
    QImage tallest(8, 65535, QImage::Format_RGB32);
    tallest.fill(Qt::white);
    EscPosEncoder::Job fits(8);
    fits.addPage(tallest, 1);
    EXPECT_EQ(fits.finish().mid(11, 4).toHex(), "0100ffff");

    QImage tooTall(8, 65536, QImage::Format_RGB32);
    tooTall.fill(Qt::white);
    EscPosEncoder::Job refused(8);
    try {
        refused.addPage(tooTall, 3);
        ADD_FAILURE() << "no failure";
    } catch (const PageTooLongError &e) {
        EXPECT_EQ(e.page(), 3);
        EXPECT_EQ(e.heightDots(), 65536);
    }

    // A narrow page grows when scaled to the paper: 50 x 6000 points is 141 x 16917 pixels,
    // 69,107 dots tall at 576 dots wide. The second page fails the whole job.
    const QByteArray pdf = TestPdf::make({{kReceiptPage}, {QSizeF(50, 6000)}});
    try {
        EscPosEncoder::fromPdf(pdf, PaperSize::mm80, 72);
        ADD_FAILURE() << "no failure";
    } catch (const PageTooLongError &e) {
        EXPECT_EQ(e.page(), 2);
        EXPECT_GT(e.heightDots(), 65535);
    }
}

TEST(RasterEncoders, WhatIsNotAPdfFailsAsData)
{
    EXPECT_THROW(EscPosEncoder::fromPdf("not a pdf", PaperSize::mm80, 72), DataFormatError);
    EXPECT_THROW(TsplEncoder::fromPdf(QByteArray(), LabelSettings{}), DataFormatError);
}

// A 50 x 30 mm sticker as QPdfWriter writes it: 142 x 85 points, 401 x 240 dots at 203.2 dpi.
const QSizeF kLabelPage(142, 85);

QByteArray tsplBlock(const char *size, const char *bitmap, const QByteArray &data)
{
    return QByteArray("SIZE ") + size + "\r\nGAP 2 mm,0 mm\r\nREFERENCE 0,0\r\nOFFSET 0 mm\r\nSET PEEL OFF\r\n"
           + "SET TEAR ON\r\nCLS\r\nBITMAP " + bitmap + "," + data + "\r\nPRINT 1,1\r\n";
}

TEST(TsplEncoder, WhiteLabelWithAndWithoutFlip)
{
    const QByteArray white = TestPdf::plain(kLabelPage);
    EXPECT_EQ(TsplEncoder::fromPdf(white, LabelSettings{}), tsplBlock("50 mm,30 mm", "0,0,50,240,0", QByteArray(12000, '\xFF')));
    EXPECT_EQ(TsplEncoder::fromPdf(white, LabelSettings{}.copyWith({.flip = true})),
              tsplBlock("50 mm,30 mm", "0,0,50,240,0", QByteArray(12000, '\0')));

    // Two pages are two labels, each printed by its own PRINT.
    const QByteArray twoLabels = TsplEncoder::fromPdf(TestPdf::plain(kLabelPage, Qt::black, 2), LabelSettings{});
    EXPECT_EQ(twoLabels, tsplBlock("50 mm,30 mm", "0,0,50,240,0", QByteArray(12000, '\0')).repeated(2));
}

TEST(TsplEncoder, PackBlanksWhatTheImageMissesAndCutsWhatItOverruns)
{
    QImage image(12, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(9, 1, qRgb(0, 0, 0));
    image.setPixel(11, 2, qRgb(0, 0, 0)); // beyond a 10-dot label
    // Ten dots wide: two bytes a row; four rows, the last beyond the image.
    EXPECT_EQ(TsplEncoder::pack(image, 10, 4, false).toHex(' '), "7f ff ff bf ff ff ff ff");
    EXPECT_EQ(TsplEncoder::pack(image, 10, 4, true).toHex(' '), "80 00 00 40 00 00 00 00");
    // An image narrower and shorter than the label.
    EXPECT_EQ(TsplEncoder::pack(image, 24, 4, false).toHex(' '), "7f ff ff ff bf ff ff ef ff ff ff ff");
}

TEST(TsplEncoder, CalibrationMeasuresTheGapForTheLabelSize)
{
    EXPECT_EQ(TsplEncoder::calibrate(LabelSettings{}.copyWith({.widthMm = 40, .heightMm = 25})),
              "SIZE 40 mm,25 mm\r\nGAPDETECT\r\n");
}

// A receipt and a sticker carrying the receipt QR of an invoice, printed both ways and read
// back with an independent decoder and zbar.
class RasterRoundTrip : public ::testing::Test
{
protected:
    static constexpr const char *kPayload = "TAVLINO:sale:INV-1042";

    static QByteArray withQr(QSizeF page, QRectF qr)
    {
        return TestPdf::make({{page, [qr](QPainter &p, const QRectF &) {
                                   p.drawText(QPointF(10, 20), QStringLiteral("Receipt"));
                                   TestPdf::drawQr(p, QString::fromLatin1(kPayload), qr);
                               }}});
    }

    static void expectReads(const QImage &printed)
    {
        EXPECT_EQ(PdfTools::zbar(printed), QStringList({QStringLiteral("QR-Code:") + QString::fromLatin1(kPayload)}));
    }
};

TEST_F(RasterRoundTrip, ReceiptQrReadsBackFromEscPos)
{
    const double mm = TestPdf::kPointsPerMm;
    const QByteArray pdf = withQr(QSizeF(204, 300), QRectF(16 * mm, 40, 40 * mm, 40 * mm));
    const EscPosDecoder::Print print = EscPosDecoder::decode(EscPosEncoder::fromPdf(pdf, PaperSize::mm80, 72));
    ASSERT_EQ(print.rasters.size(), 1);
    EXPECT_EQ(print.rasters.first().width(), 576);
    expectReads(print.paper());
}

TEST_F(RasterRoundTrip, StickerQrReadsBackFromTsplEitherPolarity)
{
    const double mm = TestPdf::kPointsPerMm;
    const QByteArray pdf = withQr(kLabelPage, QRectF(24 * mm, 4 * mm, 22 * mm, 22 * mm));
    for (const bool flip : {false, true}) {
        const QList<TsplDecoder::Label> labels =
            TsplDecoder::decode(TsplEncoder::fromPdf(pdf, LabelSettings{}.copyWith({.flip = flip})), flip);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first().image.size(), QSize(400, 240));
        EXPECT_EQ(labels.first().commands.last(), QStringLiteral("PRINT 1,1"));
        expectReads(labels.first().image);
    }
}

} // namespace
