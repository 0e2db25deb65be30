/*
 * Turns the bytes of a workbook package into the filled rows of its first sheet, under limits on
 * size, inflation and counts. firstSheet drives it: it follows relationships from the package root
 * to the workbook and on to the sheet, and loads shared texts and date styles before streaming the
 * sheet, because cells refer to both by index. XlsxPackage hands out a part whole or in pieces,
 * and XlsxXml pulls those pieces whenever the XML parser runs short. Parts share one zip handle
 * with a single current entry, so one part must be finished before the next is opened. Refusals
 * leave as exceptions, so a caller gets the complete result or none.
 */
#include "core/files/xlsx_reader.h"

#include "core/errors/platform_errors.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace {

// The package read straight from memory: minizip asks through these callbacks.
struct XlsxMemoryStream
{
    // Borrowed, not copied: the byte array has to outlive the stream and the zip handle reading
    // through it.
    const QByteArray *bytes = nullptr;
    // Offset of the next read. Reads and seeks keep it between 0 and the size of the bytes, so the
    // remaining length is never negative.
    qint64 position = 0;
};

// The opaque pointer is itself the stream, so opening allocates nothing, and the file name and
// mode are ignored.
voidpf ZCALLBACK xlsxMemOpen(voidpf opaque, const void *, int)
{
    return opaque;
}

// Near the end it gives fewer bytes than asked for. With 100 bytes, position 90 and a request for
// 32, it copies 10, moves to 100, and the next call returns 0.
uLong ZCALLBACK xlsxMemRead(voidpf, voidpf stream, void *buffer, uLong size)
{
    auto *s = static_cast<XlsxMemoryStream *>(stream);
    const qint64 left = s->bytes->size() - s->position;
    const qint64 n = std::min<qint64>(left, qint64(size));
    if (n <= 0)
        return 0;
    std::memcpy(buffer, s->bytes->constData() + s->position, size_t(n));
    s->position += n;
    return uLong(n);
}

// The package is only read, so a write reports that no bytes were taken.
uLong ZCALLBACK xlsxMemWrite(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK xlsxMemTell(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<XlsxMemoryStream *>(stream)->position);
}

// A refused seek returns -1 and leaves the position where it was.
long ZCALLBACK xlsxMemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *s = static_cast<XlsxMemoryStream *>(stream);
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = s->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = s->bytes->size();
        break;
    default:
        break;
    }
    // Landing exactly on the size is allowed, since that is the end position: with 100 bytes,
    // offset 0 from the end gives 100, while an absolute 101 is refused.
    const qint64 target = base + qint64(offset);
    if (target < 0 || target > s->bytes->size())
        return -1;
    s->position = target;
    return 0;
}

// Nothing to release: the stream is a member of XlsxPackage and goes away with it.
int ZCALLBACK xlsxMemClose(voidpf, voidpf)
{
    return 0;
}

// No error state is kept here; a read that falls short shows in its returned count.
int ZCALLBACK xlsxMemError(voidpf, voidpf)
{
    return 0;
}

// For trouble with the package as a container: its directory, sizes and checksums. A row number
// past the limit is refused this way too.
[[noreturn]] void refuseArchive(const QString &why)
{
    throw ArchiveFormatError(QStringLiteral("Workbook refused: ") + why);
}

// For a package that opens but whose workbook content does not hold together, such as a missing
// part or a bad cell reference.
[[noreturn]] void refuseSheet(const QString &why)
{
    throw SpreadsheetFormatError(QStringLiteral("Workbook unreadable: ") + why);
}

// The parts of one package, found by name (part names compare without case) and read under
// the limits.
class XlsxPackage
{
public:
    // Indexes the whole directory up front, so later lookups need no walk. The bytes are kept by
    // pointer and must outlive the package; the limits are copied.
    XlsxPackage(const QByteArray &bytes, const XlsxReader::Limits &limits) : m_limits(limits)
    {
        if (bytes.size() > limits.fileBytes)
            throw XlsxReader::LimitError(XlsxReader::LimitError::Limit::FileBytes, limits.fileBytes,
                                         QStringLiteral("the file is too large"));
        m_stream.bytes = &bytes;
        zlib_filefunc64_def io{};
        io.zopen64_file = xlsxMemOpen;
        io.zread_file = xlsxMemRead;
        io.zwrite_file = xlsxMemWrite;
        io.ztell64_file = xlsxMemTell;
        io.zseek64_file = xlsxMemSeek;
        io.zclose_file = xlsxMemClose;
        io.zerror_file = xlsxMemError;
        io.opaque = &m_stream;
        // The name is only a label, because the open callback ignores it and goes by `opaque`.
        m_zip = unzOpen2_64("workbook", &io);
        if (!m_zip)
            refuseArchive(QStringLiteral("not a zip package"));
        unz_global_info64 global{};
        if (unzGetGlobalInfo64(m_zip, &global) != UNZ_OK || global.number_entry > ZPOS64_T(limits.entries))
            refuseArchive(QStringLiteral("too many parts"));
        int walked = 0;
        for (int more = unzGoToFirstFile(m_zip); more == UNZ_OK; more = unzGoToNextFile(m_zip)) {
            // Counted again while walking, so the bound does not rest on the directory's stated
            // number alone.
            if (++walked > limits.entries)
                refuseArchive(QStringLiteral("too many parts"));
            unz_file_info64 info{};
            char name[512];
            if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
                refuseArchive(QStringLiteral("a damaged directory"));
            unz64_file_pos at{};
            unzGetFilePos64(m_zip, &at);
            // Names are stored in lower case to match the lookups. Two entries that differ only in
            // case share one key, and the later one replaces the earlier.
            m_parts.insert(QString::fromUtf8(name).toLower(), Part{at, info.compressed_size, info.uncompressed_size});
        }
    }

    ~XlsxPackage()
    {
        if (m_zip)
            unzClose(m_zip);
    }

    // A copy would close the same zip handle twice, and the handle's callbacks point at this
    // object's own m_stream.
    XlsxPackage(const XlsxPackage &) = delete;
    XlsxPackage &operator=(const XlsxPackage &) = delete;

    bool has(const QString &name) const { return m_parts.contains(name.toLower()); }

    // Inflates a part whole into memory, for the small parts: relationships, workbook and styles.
    // Its size counts against the total shared by all such reads.
    QByteArray read(const QString &name)
    {
        const auto found = m_parts.constFind(name.toLower());
        if (found == m_parts.constEnd())
            refuseSheet(QStringLiteral("missing part ") + name);
        Part part = *found;
        // The stated size is the first bound; the ratio and the ceilings hold even when it lies.
        qint64 allowed = std::min<qint64>(qint64(part.uncompressed), m_limits.partBytes);
        // The total is shared, so each part read earlier leaves less room for this one.
        allowed = std::min(allowed, m_limits.totalBytes - m_readSoFar);
        // The floor keeps small, well-compressed parts from being refused. With a ratio of 100 and
        // a floor of 1000, say, a part of 5 compressed bytes may still inflate to 1000 rather than
        // 500.
        const qint64 byRatio = std::max<qint64>(m_limits.ratioFloor, qint64(part.compressed) * m_limits.ratio);
        // Past this check `allowed` equals the stated size, so the loop below ends either there or
        // where the data really stops.
        if (qint64(part.uncompressed) > m_limits.partBytes || qint64(part.uncompressed) > byRatio
            || qint64(part.uncompressed) > m_limits.totalBytes - m_readSoFar)
            refuseArchive(QStringLiteral("part ") + name + QStringLiteral(" inflates too far"));
        if (unzGoToFilePos64(m_zip, &part.at) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
            refuseArchive(QStringLiteral("cannot open part ") + name);
        // Grown as it fills, so a size the directory only claims costs no memory.
        QByteArray out;
        // Reserves at most 16 MiB on the strength of the stated size; anything larger grows as
        // real data arrives.
        out.reserve(qsizetype(std::min<qint64>(allowed, 16LL * 1024 * 1024)));
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        qint64 got = 0;
        char probe = 0;
        while (got < allowed) {
            // The request is cut to what is still allowed, so `out` cannot pass the bound even by
            // part of a chunk.
            const int n = unzReadCurrentFile(m_zip, chunk.data(), unsigned(std::min<qint64>(allowed - got, chunk.size())));
            if (n < 0) {
                unzCloseCurrentFile(m_zip);
                refuseArchive(QStringLiteral("damaged part ") + name);
            }
            if (n == 0)
                break;
            out.append(chunk.constData(), n);
            got += n;
        }
        // Anything beyond the stated size means the directory lied about it.
        const int beyond = unzReadCurrentFile(m_zip, &probe, 1);
        // Closed before either refusal below, so the entry does not stay open when one is thrown.
        // A negative result from the extra read is refused as well, since only 0 means a proper
        // end.
        const int closed = unzCloseCurrentFile(m_zip);
        if (beyond != 0)
            refuseArchive(QStringLiteral("part ") + name + QStringLiteral(" is larger than stated"));
        // minizip compares the checksum only of a part read to its stated end: one that ends
        // short was never checked.
        if (closed != UNZ_OK || got != qint64(part.uncompressed))
            refuseArchive(QStringLiteral("damaged part ") + name);
        // Counted only once the part has passed its checks. Parts read through stream() do not add
        // to this sum.
        m_readSoFar += got;
        return out;
    }

    // The part piece by piece as it inflates: what asks for the next piece holds only that
    // one. The ratio to the compressed size still holds, and a fixed ceiling on how long the
    // reading may go on. An empty piece is the end: there the part must have come to its
    // stated size and minizip checks its checksum, kept up as it inflated. A reader done with
    // the part before its end asks on to it (XlsxXml does), or the check never runs.
    std::function<QByteArray()> stream(const QString &name)
    {
        const auto found = m_parts.constFind(name.toLower());
        if (found == m_parts.constEnd())
            refuseSheet(QStringLiteral("missing part ") + name);
        Part part = *found;
        // Same ratio rule as read(), but without the per-part and total ceilings for whole reads:
        // a streamed part is never held whole and has its own ceiling below.
        const qint64 byRatio = std::max<qint64>(m_limits.ratioFloor, qint64(part.compressed) * m_limits.ratio);
        if (qint64(part.uncompressed) > byRatio)
            refuseArchive(QStringLiteral("part ") + name + QStringLiteral(" inflates too far"));
        if (unzGoToFilePos64(m_zip, &part.at) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
            refuseArchive(QStringLiteral("cannot open part ") + name);
        // Shared, because std::function copies its callable: every copy of the source then sees
        // the same count and the same open state.
        auto got = std::make_shared<qint64>(0);
        auto open = std::make_shared<bool>(true);
        const qint64 stated = qint64(part.uncompressed);
        // Captures `this`, so the package must outlive the returned source, and no other part may
        // be opened until the source has reached its end.
        return [this, name, byRatio, stated, got, open]() -> QByteArray {
            // After the end or a refusal it keeps answering empty instead of reading an entry
            // already closed.
            if (!*open)
                return {};
            constexpr int kPiece = 256 * 1024;
            QByteArray piece(kPiece, Qt::Uninitialized);
            const int n = unzReadCurrentFile(m_zip, piece.data(), unsigned(kPiece));
            if (n <= 0) {
                *open = false;
                // The checksum verdict arrives with the close, so its result matters as much as
                // that of the last read.
                const int closed = unzCloseCurrentFile(m_zip);
                if (n < 0 || closed != UNZ_OK || *got != stated)
                    refuseArchive(QStringLiteral("damaged part ") + name);
                return {};
            }
            *got += n;
            // Checked before the piece is handed on, so a part can overrun its bound by no more
            // than one piece, and the parser never sees that piece. Where both bounds are passed,
            // the absolute ceiling decides which error is thrown.
            if (*got > byRatio || *got > m_limits.streamedPartBytes) {
                *open = false;
                unzCloseCurrentFile(m_zip);
                if (*got > m_limits.streamedPartBytes)
                    throw XlsxReader::LimitError(XlsxReader::LimitError::Limit::PartBytes,
                                                 m_limits.streamedPartBytes,
                                                 QStringLiteral("part ") + name + QStringLiteral(" is too large"));
                refuseArchive(QStringLiteral("part ") + name + QStringLiteral(" inflates too far"));
            }
            // Only the first n bytes were filled; the rest of the buffer is uninitialised.
            piece.truncate(n);
            return piece;
        };
    }

private:
    // `at` lets a part be reopened directly from the directory. Both sizes are what the directory
    // states and are tested against the real data while inflating.
    struct Part
    {
        unz64_file_pos at;
        ZPOS64_T compressed;
        ZPOS64_T uncompressed;
    };

    XlsxReader::Limits m_limits;
    // The zip handle holds this member's address, so it has to live until unzClose, which the
    // destructor body calls before members are destroyed.
    XlsxMemoryStream m_stream;
    unzFile m_zip = nullptr;
    QHash<QString, Part> m_parts;
    // Inflated bytes handed out by read() so far, held against totalBytes.
    qint64 m_readSoFar = 0;
};

// A reader over one part that refuses document types: the parts of a workbook never carry
// one, and one is the only way to smuggle entity definitions in.
class XlsxXml
{
public:
    // The next piece of the part's bytes; empty at its end.
    using Source = std::function<QByteArray()>;

    // Wraps whole data as a source of one piece: the first call gives everything, the second gives
    // empty and so marks the end. The 0 turns the token bound off.
    XlsxXml(QByteArray data, QString part)
        : XlsxXml([data = std::move(data)]() mutable { return std::exchange(data, QByteArray()); }, std::move(part), 0)
    {
    }
    // Fed piece by piece; with `tokenBytes` above 0, a token still unfinished after that many
    // bytes is refused as an overlong cell, before the reader holds any more of it.
    XlsxXml(Source source, QString part, qint64 tokenBytes)
        : m_source(std::move(source)), m_part(std::move(part)), m_tokenBytes(tokenBytes)
    {
    }

    // The next start element; false at the end of the document, once the rest of the part
    // has inflated and passed its checksum.
    bool nextStart()
    {
        // Walks in document order at any depth, so callers see nested elements as a flat sequence
        // unless they consume an element with within() or skipElement().
        for (;;) {
            const QXmlStreamReader::TokenType token = next();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
                break;
        }
        // An Invalid token throws here, so only a document that closed properly goes on to be
        // drained.
        check();
        drain();
        return false;
    }

    // Reads on until the end of the element just started. `onStart` sees every start element
    // inside it with its depth (the element itself is 1) and answers whether it read that
    // element through to its end itself; `onEnd` sees each end; `onText` character data.
    template<typename Start, typename End, typename Text>
    void within(Start onStart, End onEnd, Text onText)
    {
        // The caller has already read the start tag, so the count begins inside that element and
        // reaches 0 at its end tag.
        int depth = 1;
        bool more = true;
        while (depth > 0 && more) {
            switch (next()) {
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                more = false;
                break;
            case QXmlStreamReader::StartElement:
                ++depth;
                // True means the callback consumed the element and its end tag, so the level just
                // added is taken back; no onEnd call follows for it.
                if (onStart(depth))
                    --depth;
                break;
            case QXmlStreamReader::EndElement:
                // Called before the decrement, so an element's end reports the same depth as its
                // start, and callbacks can compare the two.
                onEnd(depth);
                --depth;
                break;
            case QXmlStreamReader::Characters:
                onText(depth, m_reader.text());
                break;
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                throw XmlFormatError(QStringLiteral("Workbook refused: a document type in ") + m_part);
            default:
                break;
            }
        }
        // An element cut short by an XML error or a truncated part throws here instead of passing
        // for a complete one.
        check();
    }

    // Consumes the children too, so that they never turn up in the caller's nextStart() loop.
    void skipElement()
    {
        within([](int) { return false; }, [](int) {}, [](int, QStringView) {});
    }

    // A view into the current token, valid only until the next one is read.
    QStringView name() const { return m_reader.name(); }
    // Matches unprefixed attributes only, so r:id is not taken for id. A missing attribute gives
    // an empty view, the same as an empty value.
    QStringView attribute(QLatin1String name) const
    {
        for (const QXmlStreamAttribute &a : m_reader.attributes())
            if (a.name() == name && a.prefix().isEmpty())
                return a.value();
        return {};
    }
    // The relationship id of an element (r:id, whatever its prefix).
    QString relationshipId() const
    {
        for (const QXmlStreamAttribute &a : m_reader.attributes())
            if (a.name() == QLatin1String("id") && !a.prefix().isEmpty())
                return a.value().toString();
        return {};
    }

    void check() const
    {
        if (m_reader.hasError())
            throw XmlFormatError(QStringLiteral("Workbook unreadable: ") + m_part + QStringLiteral(": ")
                                 + m_reader.errorString());
    }

private:
    // The document can end before the part does (the reader needs no more after the root
    // element closes): the rest is read through, under the part's limits, to its checksum.
    void drain()
    {
        // The source itself throws when the part is damaged or too large, so this loop needs no
        // checks of its own. It does nothing if the end was already reached.
        while (!m_drained)
            m_drained = m_source().isEmpty();
    }

    // The next token, fed more of the part while the reader runs short.
    QXmlStreamReader::TokenType next()
    {
        // The parser starts with no data, so its first answer is a premature end, which fetches
        // the first piece. That error is the one QXmlStreamReader recovers from through addData.
        for (;;) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
                throw XmlFormatError(QStringLiteral("Workbook refused: a document type in ") + m_part);
            // Hands back real tokens and real errors. A premature end counts as a real error only
            // once the source has nothing left.
            if (token != QXmlStreamReader::Invalid || m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError
                || m_drained) {
                m_sinceToken = 0;
                return token;
            }
            // Tested before more is fetched. With a bound of 1,000,000 bytes and pieces of
            // 262,144, four pieces without a token make 1,048,576, and the fifth is never asked
            // for.
            if (m_tokenBytes > 0 && m_sinceToken > m_tokenBytes)
                throw XlsxReader::LimitError(XlsxReader::LimitError::Limit::CellChars, XlsxReader::Limits{}.cellChars,
                                             QStringLiteral("an overlong text in ") + m_part);
            QByteArray piece = m_source();
            if (piece.isEmpty()) {
                // One more round lets the parser answer again; a premature end is then returned as
                // final.
                m_drained = true;
                continue;
            }
            m_sinceToken += piece.size();
            m_reader.addData(piece);
        }
    }

    QXmlStreamReader m_reader;
    Source m_source;
    QString m_part;
    qint64 m_tokenBytes = 0;
    // Bytes fed since the last complete token; next() sets it back to 0 with each token it
    // returns.
    qint64 m_sinceToken = 0;
    bool m_drained = false;
};

// The folder of a part, and a relationship target resolved against it.
QString xlsxFolderOf(const QString &part)
{
    // The slash stays on the folder: "xl/workbook.xml" gives "xl/", and a name without a folder
    // gives an empty string. Callers rely on that to join names directly.
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString xlsxResolve(const QString &folder, const QString &target)
{
    // A leading slash means the package root, so "/xl/a.xml" becomes "xl/a.xml". Other targets
    // start from the folder: "xl/" with "../docs/a.xml" becomes "docs/a.xml", a name that can be
    // looked up.
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(folder + target);
}

// Relationship id to (type, target) of the relationships part of `part`.
QHash<QString, std::pair<QString, QString>> xlsxRelationships(XlsxPackage &package, const QString &part)
{
    const QString folder = xlsxFolderOf(part);
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name gives
    // "_rels/.rels", the relationships of the package itself.
    const QString relsName = folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
    QHash<QString, std::pair<QString, QString>> out;
    // A missing relationships part is no error here: the caller gets an empty map and decides what
    // it can do without.
    if (!package.has(relsName))
        return out;
    XlsxXml xml(package.read(relsName), relsName);
    while (xml.nextStart())
        if (xml.name() == QLatin1String("Relationship"))
            out.insert(xml.attribute(QLatin1String("Id")).toString(),
                       {xml.attribute(QLatin1String("Type")).toString(),
                        xlsxResolve(folder, xml.attribute(QLatin1String("Target")).toString())});
    return out;
}

// Only the end of the type is compared, so its leading part may vary. QHash has no fixed order, so
// with several matches any of them may be returned. No match gives an empty string.
QString xlsxTargetOfType(const QHash<QString, std::pair<QString, QString>> &rels, QLatin1String typeEnd)
{
    for (const auto &[type, target] : rels)
        if (type.endsWith(typeEnd))
            return target;
    return {};
}

[[noreturn]] void refuseLongCell(int cellChars)
{
    throw XlsxReader::LimitError(XlsxReader::LimitError::Limit::CellChars, cellChars,
                                 QStringLiteral("a cell holds more than %1 characters").arg(cellChars));
}

// A run of text, joined from its <t> pieces; phonetic hints (<rPh>) are not part of it.
QString xlsxRichText(XlsxXml &xml, int cellChars)
{
    // Expects the reader on the start of the enclosing element and leaves it at that element's
    // end.
    QString text;
    // Depth of the open element of each kind, 0 when none is open. In si > r > t the text sits at
    // depth 3; in si > rPh > t the inner t is ignored because phoneticDepth is 2.
    int phoneticDepth = 0;
    int textDepth = 0;
    xml.within(
        [&](int depth) {
            if (xml.name() == QLatin1String("rPh") && phoneticDepth == 0)
                phoneticDepth = depth;
            else if (xml.name() == QLatin1String("t") && phoneticDepth == 0)
                textDepth = depth;
            return false;
        },
        [&](int depth) {
            if (depth == phoneticDepth)
                phoneticDepth = 0;
            if (depth == textDepth)
                textDepth = 0;
        },
        [&](int depth, QStringView chars) {
            // Only characters directly inside a counted t are taken, so the whitespace between
            // elements is dropped.
            if (textDepth != 0 && depth == textDepth) {
                // Checked before appending, because one text can arrive as several pieces and each
                // adds to the same sum.
                if (text.size() + chars.size() > cellChars)
                    refuseLongCell(cellChars);
                text.append(chars);
            }
        });
    return text;
}

[[noreturn]] void refuseTextChars(qint64 textChars)
{
    throw XlsxReader::LimitError(XlsxReader::LimitError::Limit::TextChars, textChars,
                                 QStringLiteral("more text than %1 characters").arg(textChars));
}

// `chars` counts the characters kept, here and later in the sheet's own cells.
QStringList xlsxSharedStrings(XlsxPackage &package, const QString &part, const XlsxReader::Limits &limits, qint64 &chars)
{
    QStringList strings;
    // A workbook may have no shared texts; a cell that still refers to one is refused later as out
    // of range.
    if (part.isEmpty() || !package.has(part))
        return strings;
    XlsxXml xml(package.stream(part), part, limits.tokenBytes);
    while (xml.nextStart()) {
        if (xml.name() != QLatin1String("si"))
            continue;
        if (strings.size() >= limits.sharedStrings)
            throw XlsxReader::LimitError(XlsxReader::LimitError::Limit::Cells, limits.sharedStrings,
                                         QStringLiteral("too many shared texts"));
        // Empty texts are appended too, since cells refer to entries by position and a skipped one
        // would shift all that follow.
        strings.append(xlsxRichText(xml, limits.cellChars));
        chars += strings.constLast().size();
        if (chars > limits.textChars)
            refuseTextChars(limits.textChars);
    }
    return strings;
}

bool xlsxBuiltInDateFormat(int id)
{
    // Asked only for ids the styles part does not define itself. The ranges include both ends: 14
    // and 22 count as dates, 23 does not.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A custom number format shows a date or time when, outside quoted text and brackets, it
// holds a day, month, year, hour or second letter.
bool xlsxCustomDateFormat(const QString &code)
{
    // Two examples: 0" days" holds its d inside quotes and gives false, while [h]:mm skips the
    // bracketed h and gives true at the first m.
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // A backslash makes the next character literal, so both are passed over and an escaped d
        // does not count as a day.
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            bracket = true;
        else if (bracket && c == QLatin1Char(']'))
            bracket = false;
        else if (!quoted && !bracket && QStringLiteral("dmyhsDMYHS").contains(c))
            return true;
    }
    return false;
}

// For each cell style (the s attribute), whether it shows a date.
QList<bool> xlsxDateStyles(XlsxPackage &package, const QString &part)
{
    QList<bool> dates;
    if (part.isEmpty() || !package.has(part))
        return dates;
    // Keyed by format id and filled as numFmt elements come by, so a definition counts only for
    // the xf entries after it.
    QHash<int, bool> customDate;
    XlsxXml xml(package.read(part), part);
    bool inCellXfs = false;
    while (xml.nextStart()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("numFmt")) {
            customDate.insert(xml.attribute(QLatin1String("numFmtId")).toInt(),
                              xlsxCustomDateFormat(xml.attribute(QLatin1String("formatCode")).toString()));
        } else if (name == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (name == QLatin1String("cellStyleXfs") || name == QLatin1String("dxfs")) {
            // Skipped whole, because these sections can hold xf or numFmt elements of their own,
            // which would shift the style positions or overwrite custom formats.
            inCellXfs = false;
            xml.skipElement();
        } else if (name == QLatin1String("xf") && inCellXfs) {
            const int id = xml.attribute(QLatin1String("numFmtId")).toInt();
            // One entry per xf in document order, so the list index is the cell's s value. A
            // format defined in the part wins over the built-in ranges.
            dates.append(customDate.contains(id) ? customDate.value(id) : xlsxBuiltInDateFormat(id));
            xml.skipElement();
        }
    }
    return dates;
}

QString xlsxDateText(double serial, bool from1904)
{
    // Values outside the date range stay numbers instead of failing; 17 significant digits keep
    // the double exact on its way through numberText.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return XlsxReader::numberText(QString::number(serial, 'g', 17));
    // Rounded to whole seconds before splitting, so a fraction just under a second cannot end up
    // in the wrong minute or day. 45292.75 gives 45292 days and 64800 seconds: 2024-01-01
    // 18:00:00.
    const qint64 seconds = std::llround(serial * 86400.0);
    const qint64 days = seconds / 86400;
    const int inDay = int(seconds % 86400);
    // The day that serial 0 stands for. The two systems lie 1462 days apart, so the wrong flag
    // moves every date by about four years.
    const QDate epoch = from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QTime time = QTime(0, 0).addSecs(inDay);
    // A bare fraction of a day is a time alone: 0.5 gives 12:00:00. In the 1904 system day 0 is an
    // ordinary date and keeps its date.
    if (days == 0 && inDay != 0 && !from1904)
        return time.toString(QStringLiteral("HH:mm:ss"));
    const QDate date = epoch.addDays(days);
    if (inDay == 0)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

// "B12" to its column (1) and row (12); false when it is not a cell reference.
bool xlsxCellRef(QStringView ref, int &column, int &row)
{
    // Both results count from zero: "B12" gives column 1 and row 11. For "AB12" the letters add up
    // as 1, then 1 * 26 + 2 = 28, so the column is 27. On false the outputs are left untouched.
    qsizetype i = 0;
    qint64 c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        // Stops a long run of letters before the sum could overflow.
        if (c > 1'000'000)
            return false;
        ++i;
    }
    // Both letters and digits are needed, so "B" and "12" alone are refused.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const qint64 r = ref.mid(i).toLongLong(&ok);
    if (!ok || r < 1 || r > 100'000'000)
        return false;
    column = int(c - 1);
    row = int(r - 1);
    return true;
}

} // namespace

namespace XlsxReader {

QString numberText(const QString &stored)
{
    const QString text = stored.trimmed();
    // Plain digits are kept as written: a long code read through a double could lose digits.
    const qsizetype firstDigit = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // A lone "-" or an empty text has no digits and falls through to the double conversion, which
    // fails and returns it unchanged.
    bool digitsOnly = text.size() > firstDigit;
    for (qsizetype i = firstDigit; i < text.size() && digitsOnly; ++i)
        digitsOnly = text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
    // Leading zeros survive as well: "00123" stays "00123".
    if (digitsOnly)
        return text;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return text;
    // Whole values lose their fraction or exponent: "1.0" gives "1" and "1E+3" gives "1000". From
    // 1e21 up the shortest form is used instead of a long row of digits.
    if (value == std::floor(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    // The fewest digits that read back as the same double, so a stored 0.10000000000000001 shows
    // as 0.1.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QList<XlsxRow> firstSheet(const QByteArray &bytes, const Limits &limits)
{
    XlsxPackage package(bytes, limits);

    const auto root = xlsxRelationships(package, QString());
    QString workbook = xlsxTargetOfType(root, QLatin1String("/officeDocument"));
    // Without a usable root relationship the customary part name is tried before giving up.
    if (workbook.isEmpty())
        workbook = QStringLiteral("xl/workbook.xml");
    if (!package.has(workbook))
        refuseSheet(QStringLiteral("no workbook part"));
    const auto rels = xlsxRelationships(package, workbook);

    QString firstSheetId;
    bool from1904 = false;
    {
        XlsxXml xml(package.read(workbook), workbook);
        while (xml.nextStart()) {
            if (xml.name() == QLatin1String("workbookPr")) {
                const QStringView flag = xml.attribute(QLatin1String("date1904"));
                from1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet") && firstSheetId.isEmpty()) {
                // First in the workbook's own order, whatever the part is called. The loop still
                // runs to the end, which also picks up a later workbookPr.
                firstSheetId = xml.relationshipId();
                if (firstSheetId.isEmpty())
                    refuseSheet(QStringLiteral("a sheet without its part"));
            }
        }
    }
    if (firstSheetId.isEmpty())
        refuseSheet(QStringLiteral("no sheet"));
    const QString sheetPart = rels.value(firstSheetId).second;
    if (sheetPart.isEmpty() || !package.has(sheetPart))
        refuseSheet(QStringLiteral("the first sheet's part is missing"));

    // Kept text so far. Shared texts are counted once as they load, however many cells use them,
    // and the sheet's own texts add to the same sum.
    qint64 chars = 0;
    const QStringList shared =
        xlsxSharedStrings(package, xlsxTargetOfType(rels, QLatin1String("/sharedStrings")), limits, chars);
    const QList<bool> dateStyles = xlsxDateStyles(package, xlsxTargetOfType(rels, QLatin1String("/styles")));

    QList<XlsxRow> rows;
    qint64 cells = 0;
    // Opened only now, after the other parts are finished, because opening another part would take
    // the zip handle away from this stream.
    XlsxXml xml(package.stream(sheetPart), sheetPart, limits.tokenBytes);
    int lastRow = -1;
    while (xml.nextStart()) {
        if (xml.name() != QLatin1String("row"))
            continue;
        // A row without a number follows the one before it; the first is 0. A number given counts
        // from 1, so r="5" becomes 4.
        int rowIndex = lastRow + 1;
        if (const QStringView r = xml.attribute(QLatin1String("r")); !r.isEmpty()) {
            bool ok = false;
            rowIndex = r.toInt(&ok) - 1;
            if (!ok || rowIndex < 0)
                refuseSheet(QStringLiteral("a bad row number"));
        }
        // Bounds the position in the sheet, so a single row placed very far down is refused; the
        // number of filled rows has its own limit below.
        if (rowIndex >= limits.rows)
            refuseArchive(QStringLiteral("too many rows"));
        lastRow = rowIndex;

        XlsxRow row;
        int lastColumn = -1;
        // What the current cell says of itself, and what it holds.
        QString type;
        int style = -1;
        int column = -1;
        QString value;
        QString inlineText;
        QString formula;
        bool hasFormula = false;
        // Tells a present but empty v from an absent one, which decides whether a text formula has
        // a result.
        bool hasValue = false;
        bool inCell = false;
        // Turns the collected pieces into one cell of the row. It runs when the next cell starts
        // and once after the row, and clearing inCell makes a repeated call harmless.
        const auto finishCell = [&] {
            if (!inCell)
                return;
            inCell = false;
            QString text;
            bool unresolved = false;
            // A text formula's empty stored value is its result; any other formula's is none.
            const bool noResult = type == QLatin1String("str") ? !hasValue : value.trimmed().isEmpty();
            // With A1+1 as formula and no stored value, the cell reads "=A1+1" and is marked
            // unresolved.
            if (hasFormula && noResult && type != QLatin1String("inlineStr")) {
                // Saved without its result (written by a program that does not calculate):
                // the formula stays visible, and marked, rather than the cell reading empty.
                text = QLatin1Char('=') + formula.trimmed();
                unresolved = true;
            } else if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    refuseSheet(QStringLiteral("a shared text out of range"));
                text = shared[index];
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("b")) {
                text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                if (value.trimmed().isEmpty())
                    text.clear();
            } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
                text = value;
            } else if (!value.trimmed().isEmpty()) {
                // A style outside the list counts as no date, so the value falls back to a plain
                // number.
                const bool isDate = style >= 0 && style < dateStyles.size() && dateStyles[style];
                bool ok = false;
                const double serial = value.trimmed().toDouble(&ok);
                text = isDate && ok ? xlsxDateText(serial, from1904) : numberText(value);
            }
            // Trimmed before the empty test, so a cell holding only spaces is dropped and counts
            // towards no limit.
            text = text.trimmed();
            if (text.isEmpty())
                return;
            if (text.size() > limits.cellChars)
                refuseLongCell(limits.cellChars);
            if (++cells > limits.cells)
                throw XlsxReader::LimitError(XlsxReader::LimitError::Limit::Cells, limits.cells,
                                             QStringLiteral("too many cells"));
            // Shared texts were already counted while they were loaded.
            if (type != QLatin1String("s")) {
                chars += text.size();
                if (chars > limits.textChars)
                    refuseTextChars(limits.textChars);
            }
            // The column travels with the text, since empty cells are left out and list position
            // says nothing about the column.
            row.cells.append({column, text, unresolved});
        };

        int valueDepth = 0;
        int formulaDepth = 0;
        // The row is depth 1 here, its cells 2, and v, f and is 3. Matching on depth keeps
        // elements of the same name nested elsewhere from being read as cell content.
        xml.within(
            [&](int depth) {
                if (depth == 2 && xml.name() == QLatin1String("c")) {
                    finishCell();
                    inCell = true;
                    type = xml.attribute(QLatin1String("t")).toString();
                    const QStringView s = xml.attribute(QLatin1String("s"));
                    style = s.isEmpty() ? -1 : s.toInt();
                    // A cell without a reference takes the column after the previous one; a
                    // reference, when present, replaces this.
                    column = lastColumn + 1;
                    if (const QStringView ref = xml.attribute(QLatin1String("r")); !ref.isEmpty()) {
                        int refRow = 0;
                        if (!xlsxCellRef(ref, column, refRow))
                            refuseSheet(QStringLiteral("a bad cell reference"));
                    }
                    // Columns must strictly increase: after C, both a second C and a B are
                    // refused. This also rules out two cells for one column in a row.
                    if (column < 0 || column >= limits.columns || column <= lastColumn)
                        refuseSheet(QStringLiteral("a cell out of place"));
                    lastColumn = column;
                    // These buffers serve the whole row, so what the last cell left has to go
                    // before this one fills them.
                    value.clear();
                    inlineText.clear();
                    formula.clear();
                    hasFormula = false;
                    hasValue = false;
                } else if (depth == 3 && inCell && xml.name() == QLatin1String("v")) {
                    valueDepth = depth;
                    hasValue = true;
                } else if (depth == 3 && inCell && xml.name() == QLatin1String("f")) {
                    hasFormula = true;
                    formulaDepth = depth;
                } else if (depth == 3 && inCell && xml.name() == QLatin1String("is")) {
                    // Reads through the closing tag of the element, so true is returned to keep
                    // the depth count right.
                    inlineText = xlsxRichText(xml, limits.cellChars);
                    return true;
                }
                return false;
            },
            [&](int depth) {
                if (depth == valueDepth)
                    valueDepth = 0;
                if (depth == formulaDepth)
                    formulaDepth = 0;
            },
            [&](int depth, QStringView piece) {
                // Text goes to the value or the formula by the element open at this depth;
                // anything else, such as whitespace between cells, is dropped.
                QString *into = valueDepth != 0 && depth == valueDepth       ? &value
                                : formulaDepth != 0 && depth == formulaDepth ? &formula
                                                                             : nullptr;
                if (!into)
                    return;
                // Applied to the running length, as the parser may deliver one value in several
                // pieces.
                if (into->size() + piece.size() > limits.cellChars)
                    refuseLongCell(limits.cellChars);
                into->append(piece);
            });
        // The last cell has no following cell to close it.
        finishCell();
        // Rows without text leave no placeholder, so a position in the result is not the row
        // number in the sheet.
        if (!row.cells.isEmpty()) {
            if (rows.size() >= limits.filledRows)
                throw XlsxReader::LimitError(XlsxReader::LimitError::Limit::Rows, limits.filledRows,
                                             QStringLiteral("more than %1 filled rows").arg(limits.filledRows));
            rows.append(std::move(row));
        }
    }
    return rows;
}

} // namespace XlsxReader
