// The one place that edits a written PDF's structure; kept apart so the PDF library's headers
// reach no other file.
#define POINTERHOLDER_TRANSITION 4

#include "core/printing/pdf_document.h"

#include "core/errors/platform_errors.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <set>

namespace Pdf {

namespace {

// Page boxes are written to a hundred-thousandth of a point, never above the exact size: a
// rasteriser that rounds a 50 mm page up would otherwise give the label a dot column too many.
constexpr int kDecimals = 5;

double down(double value) { return std::floor(value * 1e5) / 1e5; }

QPDFObjectHandle number(double value) { return QPDFObjectHandle::newReal(value, kDecimals); }

// Subset fonts carry a six-letter tag before their name ("QSAAAA+IBMPlexSansArabic"). The
// writer puts it on the font descriptor only; readers look for it on the font itself.
void tagSubsetFont(QPDFObjectHandle font)
{
    if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type0"))
        return;
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() < 1)
        return;
    QPDFObjectHandle cidFont = descendants.getArrayItem(0);
    QPDFObjectHandle descriptor = cidFont.getKey("/FontDescriptor");
    if (!descriptor.isDictionary() || !descriptor.getKey("/FontName").isName())
        return;
    const std::string tagged = descriptor.getKey("/FontName").getName();
    if (tagged.size() < 8 || tagged[7] != '+')
        return;
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName(tagged));
    cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName(tagged));
}

} // namespace

QByteArray finishDocument(const QByteArray &written, const std::vector<QSizeF> &sizes)
{
    try {
        QPDF pdf;
        if (sizes.empty()) {
            // Nothing was drawn, so the writer wrote nothing: an empty document is still one.
            pdf.emptyPDF();
        } else {
            pdf.processMemoryFile("document", written.constData(), std::size_t(written.size()));
            std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
            std::set<QPDFObjGen> fonts;
            for (std::size_t i = 0; i < pages.size() && i < sizes.size(); ++i) {
                QPDFObjectHandle page = pages[i].getObjectHandle();
                // The writer draws from the top of its rounded page; the exact box keeps that top.
                QPDFObjectHandle box = page.getKey("/MediaBox");
                const double top = box.isArray() && box.getArrayNItems() == 4 ? box.getArrayItem(3).getNumericValue()
                                                                              : std::ceil(sizes[i].height());
                const double width = down(sizes[i].width());
                const double height = down(sizes[i].height());
                page.replaceKey("/MediaBox",
                                QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                    number(0), number(top - height), number(width), number(top)}));
                QPDFObjectHandle fontMap = page.getKey("/Resources").getKey("/Font");
                if (!fontMap.isDictionary())
                    continue;
                for (const auto &[name, font] : fontMap.ditems())
                    if (font.isIndirect() ? fonts.insert(font.getObjGen()).second : true)
                        tagSubsetFont(font);
            }
        }
        QPDFWriter out(pdf);
        out.setOutputMemory();
        // Streams go out as the writer made them; only the dictionaries above change.
        out.setStreamDataMode(qpdf_s_preserve);
        out.setDecodeLevel(qpdf_dl_none);
        out.setCompressStreams(false);
        out.write();
        const std::shared_ptr<Buffer> bytes = out.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(bytes->getBuffer()), qsizetype(bytes->getSize()));
    } catch (const std::exception &error) {
        throw DataFormatError(QStringLiteral("The PDF document could not be finished: %1").arg(QString::fromUtf8(error.what())));
    }
}

} // namespace Pdf
