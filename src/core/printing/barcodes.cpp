/*
 * Turns text into QR matrices and linear bar patterns measured in modules, while the documents
 * module does the encoding. linear() asks ean13Of(), which relies on eanCheckDigit(), whether
 * EAN-13 applies, then rescales the encoder's pixel row to modules.
 */
#include "core/printing/barcodes.h"

#include "core/modules/documents_module.h"
#include "core/modules/modules.h"

#include <algorithm>
#include <cmath>

namespace Barcodes {

namespace {

// The library grades QR error correction 0 to 8; 0 to 2 is level L.
constexpr int kQrLevelL = 1;

bool allDigits(const QString &text)
{
    // Accepts ASCII digits only. An empty string passes too; the length checks in ean13Of() turn
    // it away.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

Matrix qr(const QString &content)
{
    const std::optional<BarcodeBits> bits =
        Modules::documents().encode(BarcodeFormat::qr, content.toStdString(), kQrLevelL);
    if (!bits)
        return {};
    Matrix matrix;
    matrix.size = bits->width;
    matrix.modules = bits->dark;
    return matrix;
}

int eanCheckDigit(const QString &twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < twelveDigits.size(); ++i)
        sum += twelveDigits[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    // Weights alternate 1 and 3 from the left: 400638133393 sums to 89 and gives 1. The outer
    // remainder turns 10 into 0 when the sum ends in 0.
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
    const std::optional<BarcodeBits> encoded = Modules::documents().encode(
        ean ? BarcodeFormat::ean13 : BarcodeFormat::code128, ean.value_or(barcode).toStdString(), 0);
    if (!encoded)
        return std::nullopt;
    const BarcodeBits &bits = *encoded;
    // Dark runs of the encoder's row, in its own pixels.
    struct Run
    {
        int start;
        int width;
    };
    std::vector<Run> runs;
    for (int x = 0; x < bits.width;) {
        if (!bits.get(x, 0)) {
            ++x;
            continue;
        }
        int end = x;
        while (end < bits.width && bits.get(end, 0))
            ++end;
        runs.push_back({x, end - x});
        x = end;
    }
    // min_element, front() and back() below need at least one run.
    if (runs.empty())
        return std::nullopt;
    // The narrowest bar is one module, whatever scale the encoder drew at.
    const double module = std::min_element(runs.begin(), runs.end(), [](const Run &a, const Run &b) {
                              return a.width < b.width;
                          })->width;
    const int first = runs.front().start;
    // Measuring from the first bar drops the blank margin. Runs at pixels 20 (width 2) and 24
    // (width 4) make a module 2 pixels, so the pattern spans (28 - 20) / 2 = 4 modules with bars
    // {0, 1} and {2, 2}.
    pattern.modules = int(std::lround((runs.back().start + runs.back().width - first) / module));
    for (const Run &run : runs)
        pattern.bars.push_back({int(std::lround((run.start - first) / module)), int(std::lround(run.width / module))});
    return pattern;
}

} // namespace Barcodes
