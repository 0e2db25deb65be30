#pragma once

#include "core/modules/documents_module_version.h"
#include "core/printing/pdf_kit.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Pdf {
struct FinishedPart;
}

// The pages of a PDF as the module's reader holds them.
class PdfPages
{
public:
    virtual ~PdfPages() = default;

    virtual int pageCount() const = 0;
    virtual QSizeF pagePointSize(int page) const = 0;
    // The page drawn at `size` pixels, on transparency; a null image when it cannot be drawn.
    virtual QImage render(int page, QSize size) const = 0;
};

enum class BarcodeFormat { qr, ean13, code128 };

// A code as the barcode encoder drew it, without margin: `width` × `height` of its own pixels,
// row by row.
struct BarcodeBits
{
    int width = 0;
    int height = 0;
    std::vector<bool> dark;
    bool get(int x, int y) const { return dark[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// The module of printed documents: what needs the PDF and barcode libraries (finishing the
// written PDF, reading and drawing PDF pages, encoding codes). Loaded the first time a
// document is made, printed or previewed (Modules::documents).
class DocumentsModule
{
public:
    // Made by the build from the text of every header of the tree that the module shares with
    // the application, this one first (scripts/module_version.py): a module built from other
    // headers is refused rather than misread.
    static constexpr int kVersion = kDocumentsModuleVersion;

    // As Pdf::finishDocument, Pdf::finishPart and Pdf::joinParts.
    virtual QByteArray finishDocument(const QByteArray &written, const std::vector<QSizeF> &sizes,
                                      const Pdf::TextLayer &text) = 0;
    virtual std::shared_ptr<Pdf::FinishedPart> finishPart(const QByteArray &written, const std::vector<QSizeF> &sizes,
                                                          const Pdf::TextLayer &text, bool backToFront) = 0;
    virtual QByteArray joinParts(std::vector<std::shared_ptr<Pdf::FinishedPart>> parts) = 0;

    // The document's pages; null when the bytes are not a PDF that can be read, with the
    // reader's own error number in `error`.
    virtual std::unique_ptr<PdfPages> readPdf(const QByteArray &pdf, int &error) = 0;

    // `utf8` encoded in `format` (QR codes at error correction grade `qrEccLevel` of the
    // encoder's 0 to 8); none when the format cannot carry it.
    virtual std::optional<BarcodeBits> encode(BarcodeFormat format, const std::string &utf8, int qrEccLevel) = 0;

protected:
    // The module's one instance lives as long as the process.
    ~DocumentsModule() = default;
};
