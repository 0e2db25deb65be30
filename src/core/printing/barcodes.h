#pragma once

#include <QString>

#include <optional>
#include <vector>

// Barcode and QR patterns from the barcode library, as modules the templates draw themselves:
// a printer dot grid needs every bar placed by hand, not a picture scaled onto it.
namespace Barcodes {

// A square of QR modules, row by row.
struct Matrix
{
    int size = 0;
    std::vector<bool> modules;
    bool dark(int x, int y) const { return modules[std::size_t(y) * std::size_t(size) + std::size_t(x)]; }
};

// The QR code of `content` (UTF-8) at error correction level L; an empty matrix when the
// content does not fit a QR code. Like `linear`, throws ModuleMissingError when the documents
// module that holds the encoder cannot be loaded.
Matrix qr(const QString &content);

enum class Symbology { ean13, code128 };

// One dark bar, in modules from the left edge of the first bar.
struct Bar
{
    int offset = 0;
    int width = 0;
};

struct Pattern
{
    Symbology symbology = Symbology::code128;
    // From the left edge of the first bar to the right edge of the last (95 for EAN-13).
    int modules = 0;
    std::vector<Bar> bars;
};

// The EAN check digit of 12 digits.
int eanCheckDigit(const QString &twelveDigits);
// The 13 digits to encode as EAN-13: 12 digits with their check digit added, or 13 digits whose
// last is the right check digit; none for anything else.
std::optional<QString> ean13Of(const QString &barcode);

// EAN-13 when the code is valid for it, otherwise Code 128 with the code sets the encoder
// chooses. None when neither can carry the code (empty, too long, or not ASCII).
std::optional<Pattern> linear(const QString &barcode);

} // namespace Barcodes
