#pragma once

#include "features/products/import/import_spec.h"

#include <QByteArray>

#include <QCoroTask>

// The rows of a workbook's first sheet as texts: wholly empty rows and columns gone, every
// row as long as the widest. Throws a DataFormatError when the bytes are not a workbook it
// can read (or one it refuses to read: see XlsxReader).
SheetRows parseSheet(const QByteArray &bytes);

// The same on a background worker, which gets its own copy of the bytes; the caller resumes
// on its own thread, and a failure reaches it as the parser's own exception.
QCoro::Task<SheetRows> parseSheetInBackground(QByteArray bytes);
