#include "core/printing/barcodes.h"

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>

namespace Barcodes {

namespace {

// The library grades QR error correction 0 to 8; 0 to 2 is level L.
constexpr int kQrLevelL = 1;

bool allDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

Matrix qr(const QString &content)
{
    Matrix matrix;
    try {
        const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                          .setEccLevel(kQrLevelL)
                                          .setMargin(0)
                                          .encode(content.toStdString(), 0, 0);
        matrix.size = bits.width();
        matrix.modules.resize(std::size_t(bits.width()) * std::size_t(bits.height()));
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                matrix.modules[std::size_t(y) * std::size_t(matrix.size) + std::size_t(x)] = bits.get(x, y);
    } catch (const std::exception &) {
        return {};
    }
    return matrix;
}

int eanCheckDigit(const QString &twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < twelveDigits.size(); ++i)
        sum += twelveDigits[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

std::optional<QString> ean13Of(const QString &barcode)
{
    if (!allDigits(barcode))
        return std::nullopt;
    if (barcode.size() == 12)
        return barcode + QString::number(eanCheckDigit(barcode));
    if (barcode.size() == 13 && barcode[12].digitValue() == eanCheckDigit(barcode.left(12)))
        return barcode;
    return std::nullopt;
}

std::optional<Pattern> linear(const QString &barcode)
{
    const std::optional<QString> ean = ean13Of(barcode);
    Pattern pattern;
    pattern.symbology = ean ? Symbology::ean13 : Symbology::code128;
    ZXing::BitMatrix bits;
    try {
        bits = ZXing::MultiFormatWriter(ean ? ZXing::BarcodeFormat::EAN13 : ZXing::BarcodeFormat::Code128)
                   .setMargin(0)
                   .encode(ean.value_or(barcode).toStdString(), 0, 0);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    // Dark runs of the encoder's row, in its own pixels.
    struct Run
    {
        int start;
        int width;
    };
    std::vector<Run> runs;
    for (int x = 0; x < bits.width();) {
        if (!bits.get(x, 0)) {
            ++x;
            continue;
        }
        int end = x;
        while (end < bits.width() && bits.get(end, 0))
            ++end;
        runs.push_back({x, end - x});
        x = end;
    }
    if (runs.empty())
        return std::nullopt;
    // The narrowest bar is one module, whatever scale the encoder drew at.
    const double module = std::min_element(runs.begin(), runs.end(), [](const Run &a, const Run &b) {
                              return a.width < b.width;
                          })->width;
    const int first = runs.front().start;
    pattern.modules = int(std::lround((runs.back().start + runs.back().width - first) / module));
    for (const Run &run : runs)
        pattern.bars.push_back({int(std::lround((run.start - first) / module)), int(std::lround(run.width / module))});
    return pattern;
}

} // namespace Barcodes
