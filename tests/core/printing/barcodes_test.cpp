/*
 * Checks the three barcode functions: completing and validating an EAN-13 number, turning text
 * into bars, and making a QR matrix. The linear patterns are compared by module positions, while
 * the QR code is drawn into pixels and read by an independent decoder.
 */
#include "core/printing/barcodes.h"

// Must stand before the ZXing header, which reads it: with it text() gives a UTF-8 std::string, as
// QString::fromStdString below needs.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

TEST(Barcodes, EanThirteenOnlyForCodesValidForIt)
{
    struct Case
    {
        const char *given;
        std::optional<QString> ean;
    };
    // Twelve digits get their check digit, thirteen must already carry the right one. For
    // 622300000001 the digits weighted 1 and 3 in turn add up to 8 + 3 * 6 = 26, and 4 brings that
    // to 30, so an ending in 7 is refused.
    const Case cases[] = {
        {"622300000001", QStringLiteral("6223000000014")},
        {"6223000000014", QStringLiteral("6223000000014")},
        {"6223000000017", std::nullopt},
        {"590123412345", QStringLiteral("5901234123457")},
        {"62230000000A", std::nullopt},
        {"62230000001", std::nullopt},
        {"62230000000147", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Barcodes::ean13Of(QString::fromLatin1(c.given)), c.ean) << c.given;
}

TEST(Barcodes, PatternsInModulesFromTheFirstBar)
{
    const std::optional<Barcodes::Pattern> ean = Barcodes::linear(QStringLiteral("622300000001"));
    ASSERT_TRUE(ean);
    EXPECT_EQ(ean->symbology, Barcodes::Symbology::ean13);
    EXPECT_EQ(ean->modules, 95);
    EXPECT_EQ(ean->bars.front().offset, 0);
    // The last bar ends on module 95, so the pattern includes no quiet zone.
    EXPECT_EQ(ean->bars.back().offset + ean->bars.back().width, 95);
    // Start guard: bar, space, bar, one module each.
    EXPECT_EQ(ean->bars[0].width, 1);
    EXPECT_EQ(ean->bars[1].offset, 2);

    // A thirteen-digit code with a wrong check digit is still encoded, as Code 128.
    for (const char *code : {"6223000000017", "ABC-123", "sku 7"}) {
        const std::optional<Barcodes::Pattern> other = Barcodes::linear(QString::fromLatin1(code));
        ASSERT_TRUE(other) << code;
        EXPECT_EQ(other->symbology, Barcodes::Symbology::code128) << code;
        // Code 128 ends with its stop pattern, whose last bar is two modules wide.
        EXPECT_EQ(other->bars.back().width, 2) << code;
    }
    EXPECT_FALSE(Barcodes::linear(QString())) << "nothing to encode";
    EXPECT_FALSE(Barcodes::linear(QStringLiteral("قلم"))) << "Code 128 carries ASCII only";
}

TEST(Barcodes, QrAtLevelL)
{
    const QString content = QStringLiteral("TAVLINO:sale:INV-12");
    const Barcodes::Matrix matrix = Barcodes::qr(content);
    ASSERT_GT(matrix.size, 0);
    const int scale = 4;
    // QR readers expect four light modules on each side. A matrix of 25 would give (25 + 8) * 4 =
    // 132 pixels a side.
    const int quiet = 4;
    const int side = (matrix.size + 2 * quiet) * scale;
    std::vector<uint8_t> pixels(std::size_t(side) * std::size_t(side), 255);
    for (int y = 0; y < matrix.size; ++y)
        for (int x = 0; x < matrix.size; ++x)
            if (matrix.dark(x, y))
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        pixels[std::size_t((y + quiet) * scale + dy) * std::size_t(side) + std::size_t((x + quiet) * scale + dx)] = 0;
    const ZXing::Result read = ZXing::ReadBarcode(ZXing::ImageView(pixels.data(), side, side, ZXing::ImageFormat::Lum),
                                                  ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(QString::fromStdString(read.text()), content);
    EXPECT_EQ(read.ecLevel(), "L");
}
