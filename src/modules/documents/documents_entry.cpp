// The documents module: the PDF finisher, the PDF reader and the barcode encoder, each a large
// library of its own, behind the one interface the application asks for once it makes, prints
// or previews its first document.
#include "core/modules/documents_module.h"
#include "core/modules/module_export.h"
#include "core/printing/pdf_document.h"

#include <QBuffer>
#include <QPdfDocument>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace {

class QtPdfPages final : public PdfPages
{
public:
    // Not usable when `error` was set.
    QtPdfPages(const QByteArray &pdf, int &error)
        : m_buffer(std::make_unique<QBuffer>()), m_document(std::make_unique<QPdfDocument>())
    {
        // The buffer has to be filled before it is opened: QBuffer refuses setData while open.
        m_buffer->setData(pdf);
        m_buffer->open(QIODevice::ReadOnly);
        // A buffer is read at once: the document is ready, or failed, when load returns.
        m_document->load(m_buffer.get());
        if (m_document->status() != QPdfDocument::Status::Ready || m_document->pageCount() < 1)
            error = int(m_document->error());
    }
    ~QtPdfPages() override { m_document->close(); }

    int pageCount() const override { return m_document->pageCount(); }
    QSizeF pagePointSize(int page) const override { return m_document->pagePointSize(page); }
    QImage render(int page, QSize size) const override { return m_document->render(page, size); }

private:
    // Declared before the document so that it is destroyed after it: the document reads from this
    // buffer for as long as it is open.
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QPdfDocument> m_document;
};

// Code 128 leaves the switch and shares the final return, so a value outside the enumerators is
// also encoded as Code 128.
ZXing::BarcodeFormat formatOf(BarcodeFormat format)
{
    switch (format) {
    case BarcodeFormat::qr: return ZXing::BarcodeFormat::QRCode;
    case BarcodeFormat::ean13: return ZXing::BarcodeFormat::EAN13;
    case BarcodeFormat::code128: break;
    }
    return ZXing::BarcodeFormat::Code128;
}

class Documents final : public DocumentsModule
{
public:
    QByteArray finishDocument(const QByteArray &written, const std::vector<QSizeF> &sizes,
                              const Pdf::TextLayer &text) override
    {
        return Pdf::finishDocument(written, sizes, text);
    }
    // The part keeps its pages in written order; backToFront is only recorded here and takes
    // effect in joinParts.
    std::shared_ptr<Pdf::FinishedPart> finishPart(const QByteArray &written, const std::vector<QSizeF> &sizes,
                                                  const Pdf::TextLayer &text, bool backToFront) override
    {
        return Pdf::finishPart(written, sizes, text, backToFront);
    }
    // Joins into the first part's own document, so that part is changed by the call. Null parts
    // are dropped, and a list with none left throws.
    QByteArray joinParts(std::vector<std::shared_ptr<Pdf::FinishedPart>> parts) override
    {
        return Pdf::joinParts(std::move(parts));
    }

    std::unique_ptr<PdfPages> readPdf(const QByteArray &pdf, int &error) override
    {
        // The constructor writes error only on failure, so a value left from an earlier call would
        // make a good document look failed.
        error = 0;
        auto pages = std::make_unique<QtPdfPages>(pdf, error);
        if (error != 0)
            return nullptr;
        return pages;
    }

    std::optional<BarcodeBits> encode(BarcodeFormat format, const std::string &utf8, int qrEccLevel) override
    {
        ZXing::BitMatrix bits;
        try {
            ZXing::MultiFormatWriter writer(formatOf(format));
            // No quiet zone is included: the bits cover the symbol alone, and blank space around
            // it is left to whoever draws it.
            writer.setMargin(0);
            if (format == BarcodeFormat::qr)
                writer.setEccLevel(qrEccLevel);
            // Zero width and height ask for the smallest size, one cell a module. A linear code
            // comes out a single row high: EAN-13 gives 95 by 1.
            bits = writer.encode(utf8, 0, 0);
        } catch (const std::exception &) {
            // The writer throws on content the format cannot hold, such as letters in an EAN-13;
            // the caller gets an empty result instead.
            return std::nullopt;
        }
        BarcodeBits out;
        out.width = bits.width();
        out.height = bits.height();
        // Cells are stored row by row: in a symbol 21 wide, x 3 and y 2 lie at 2 * 21 + 3 = 45.
        out.dark.resize(std::size_t(out.width) * std::size_t(out.height));
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.dark[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] = bits.get(x, y);
        return out;
    }
};

} // namespace

TAVLINO_MODULE_ENTRY(version)
{
    // One instance, made on the first call and shared by later ones; the module keeps ownership,
    // so callers must not delete it.
    static Documents documents;
    // A caller built for another interface version gets null rather than an object whose virtual
    // methods may not match.
    return version == DocumentsModule::kVersion ? static_cast<DocumentsModule *>(&documents) : nullptr;
}
