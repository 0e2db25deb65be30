#pragma once

#include "features/products/import/import_spec.h"

#include <QByteArray>
#include <QList>
#include <QPoint>

#include <QCoroTask>

// A sheet's rows with the cells that hold a formula saved without its result (x the column,
// y the row, both positions in `rows`); such a cell reads as "=" and its formula.
struct ParsedSheet
{
    SheetRows rows;
    QList<QPoint> formulasWithoutResult;
};

// The rows of a workbook's first sheet as texts: wholly empty rows and columns gone, every
// row as long as the widest. Throws a DataFormatError when the bytes are not a workbook it
// can read (or one it refuses to read: see XlsxReader), a LimitError when the rows as long as
// the widest would pass the reader's cell limit.
ParsedSheet readSheet(const QByteArray &bytes);
SheetRows parseSheet(const QByteArray &bytes);

// The same on a background worker, which gets its own copy of the bytes; the caller resumes
// on its own thread, and a failure reaches it as the parser's own exception.
QCoro::Task<ParsedSheet> parseSheetInBackground(QByteArray bytes);
