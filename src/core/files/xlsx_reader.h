#pragma once

#include "core/errors/platform_errors.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// One filled cell of a sheet: its 0-based column and its value as text. A formula saved
// without its result reads as "=" and the formula, and says so.
struct XlsxCell
{
    int column = 0;
    QString text;
    bool formulaWithoutResult = false;
};

// The filled cells of one sheet row, left to right.
struct XlsxRow
{
    QList<XlsxCell> cells;
};

// Reads the first sheet of a workbook someone handed us. The file comes from outside, so the
// reader refuses (throws) rather than follow it anywhere costly: a package with too many
// parts, a part that inflates past its own stated size, far past its compressed size or past
// a fixed ceiling, more rows, cells, shared texts or text than a shop's sheet could hold, a
// cell longer than a spreadsheet program lets one be, or XML carrying a document type (and
// with it entity definitions). Every refusal and every malformed part throws a DataFormatError
// (ArchiveFormatError, XmlFormatError or SpreadsheetFormatError); one for passing a limit is
// a LimitError that names the limit. The reader is the spreadsheets module's: without it, a
// ModuleMissingError.
namespace XlsxReader {

struct Limits
{
    qint64 fileBytes = 64LL * 1024 * 1024;
    // The sheet and its shared texts are read as they inflate, never held whole: these bound
    // how long that may go on, not memory.
    qint64 streamedPartBytes = 1024LL * 1024 * 1024;
    // No single piece of markup (a text, a tag) may run longer than this: the longest cell
    // text, written with the widest character references, stays well under it.
    qint64 tokenBytes = 1024 * 1024;
    int entries = 2048;
    // No one part read may inflate past this, nor all parts read together past `totalBytes`.
    qint64 partBytes = 256LL * 1024 * 1024;
    qint64 totalBytes = 512LL * 1024 * 1024;
    // A part may inflate to this many times its compressed size, once past `ratioFloor`
    // (small parts of repeated markup legitimately shrink very well).
    qint64 ratio = 200;
    qint64 ratioFloor = 1024 * 1024;
    qint64 cells = 3'000'000;
    qint64 sharedStrings = 2'000'000;
    // The characters of all texts kept, shared and in cells.
    qint64 textChars = 100'000'000;
    // What a spreadsheet program itself lets one cell hold.
    int cellChars = 32'767;
    // Filled rows: far more than a shop's list, and the most the review can hold in memory.
    int filledRows = 100'000;
    // The format's own bounds.
    int rows = 1'048'576;
    int columns = 16'384;
};

// A workbook refused for passing one of the limits, with the limit that was passed.
class LimitError : public ArchiveFormatError
{
public:
    enum class Limit { FileBytes, PartBytes, Rows, Cells, TextChars, CellChars };

    LimitError(Limit limit, qint64 bound, const QString &what)
        : ArchiveFormatError(QStringLiteral("Workbook refused: ") + what), m_limit(limit), m_bound(bound)
    {
    }

    Limit limit() const { return m_limit; }
    qint64 bound() const { return m_bound; }

private:
    Limit m_limit;
    qint64 m_bound;
};

// Filled cells by the cell rules: texts trimmed; whole numbers as their digits (no point, no
// exponent); other numbers in their shortest form; dates and times of a date format as
// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or "HH:mm:ss"; booleans "TRUE"/"FALSE"; formulas by
// their stored result. Rows that hold no filled cell are left out. A formula without a stored
// result is kept as "=" and its formula, marked.
QList<XlsxRow> firstSheet(const QByteArray &bytes, const Limits &limits = {});

// A cell's number as the sheet shows it in the cell rules above.
QString numberText(const QString &stored);

} // namespace XlsxReader
