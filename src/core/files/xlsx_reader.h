#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// One filled cell of a sheet: its 0-based column and its value as text.
struct XlsxCell
{
    int column = 0;
    QString text;
};

// The filled cells of one sheet row, left to right.
struct XlsxRow
{
    QList<XlsxCell> cells;
};

// Reads the first sheet of a workbook someone handed us. The file comes from outside, so the
// reader refuses (throws) rather than follow it anywhere costly: a package with too many
// parts, a part that inflates past its own stated size, far past its compressed size or past
// a fixed ceiling, more cells or shared texts than a shop's sheet could hold, or XML carrying
// a document type (and with it entity definitions). Every refusal and every malformed part
// throws a DataFormatError (ArchiveFormatError, XmlFormatError or SpreadsheetFormatError).
namespace XlsxReader {

struct Limits
{
    qint64 fileBytes = 64LL * 1024 * 1024;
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
    // The format's own bounds.
    int rows = 1'048'576;
    int columns = 16'384;
};

// Filled cells by the cell rules: texts trimmed; whole numbers as their digits (no point, no
// exponent); other numbers in their shortest form; dates and times of a date format as
// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or "HH:mm:ss"; booleans "TRUE"/"FALSE"; formulas by
// their stored result. Rows that hold no filled cell are left out.
QList<XlsxRow> firstSheet(const QByteArray &bytes, const Limits &limits = {});

// A cell's number as the sheet shows it in the cell rules above.
QString numberText(const QString &stored);

} // namespace XlsxReader
