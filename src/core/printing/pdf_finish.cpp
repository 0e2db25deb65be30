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
#include <string>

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

bool finishOperatorAt(const std::string &content, std::size_t at, std::size_t length)
{
    const auto delimits = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    return (at == 0 || delimits(content[at - 1])) && (at + length == content.size() || delimits(content[at + length]));
}

std::size_t finishFindOperator(const std::string &content, const char *op, std::size_t from)
{
    const std::size_t length = std::char_traits<char>::length(op);
    for (std::size_t at = content.find(op, from); at != std::string::npos; at = content.find(op, at + 1))
        if (finishOperatorAt(content, at, length))
            return at;
    return std::string::npos;
}

// Where each text object ("BT" to "ET") of a page's content starts and ends. The writer puts
// no strings but hexadecimal ones in its text, so the two operators cannot hide in one.
std::vector<std::pair<std::size_t, std::size_t>> textObjects(const std::string &content)
{
    std::vector<std::pair<std::size_t, std::size_t>> found;
    std::size_t at = 0;
    for (;;) {
        const std::size_t begin = finishFindOperator(content, "BT", at);
        if (begin == std::string::npos)
            break;
        const std::size_t end = finishFindOperator(content, "ET", begin + 2);
        if (end == std::string::npos)
            break;
        found.emplace_back(begin, end + 2);
        at = end + 2;
    }
    return found;
}

std::string actualText(const QString &text)
{
    std::string out = "/Span<</ActualText<FEFF";
    static const char digits[] = "0123456789ABCDEF";
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            out += digits[(unit >> shift) & 0xF];
    }
    return out + ">>>BDC\n";
}

// The page's text objects marked with the letters each piece stands for. Unchanged when the
// page does not hold exactly the text objects the pieces drew: a mark on the wrong glyphs
// would read worse than none.
void markText(QPDFObjectHandle page, const std::vector<TextLayer::Piece> &pieces)
{
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray() && contents.getArrayNItems() == 1)
        contents = contents.getArrayItem(0);
    if (!contents.isStream() || pieces.empty())
        return;
    const std::shared_ptr<Buffer> data = contents.getStreamData(qpdf_dl_generalized);
    const std::string content(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
    const std::vector<std::pair<std::size_t, std::size_t>> objects = textObjects(content);
    std::size_t drawn = 0;
    for (const TextLayer::Piece &piece : pieces)
        drawn += std::size_t(piece.runs);
    if (drawn != objects.size())
        return;
    std::string marked;
    marked.reserve(content.size() + content.size() / 2);
    std::size_t copied = 0;
    std::size_t next = 0;
    for (const TextLayer::Piece &piece : pieces) {
        const std::size_t first = next;
        next += std::size_t(piece.runs);
        if (piece.text.isEmpty())
            continue;
        const std::size_t from = objects[first].first;
        const std::size_t to = objects[next - 1].second;
        marked.append(content, copied, from - copied);
        marked += actualText(piece.text);
        marked.append(content, from, to - from);
        marked += "\nEMC";
        copied = to;
    }
    marked.append(content, copied, std::string::npos);
    // Compressed as the writer's own streams are (the bytes after qCompress's length are a
    // zlib stream, which is what the Flate filter reads).
    const QByteArray packed = qCompress(QByteArray::fromRawData(marked.data(), qsizetype(marked.size()))).mid(4);
    contents.replaceStreamData(std::string(packed.constData(), std::size_t(packed.size())),
                               QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
}

} // namespace

QByteArray finishDocument(const QByteArray &written, const std::vector<QSizeF> &sizes, const TextLayer &text)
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
                if (i < text.pages().size())
                    markText(page, text.pages()[i]);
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
