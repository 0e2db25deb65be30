#pragma once

#include "core/files/excel_io.h"

#include <QByteArray>
#include <QString>

namespace WorkbookWriter {

// What ExcelIO::build gives: the styled one-sheet workbook of `sheet`, the sheet named
// `sheetName` (the writer's default name when that is empty or refused).
QByteArray build(const ExcelSheet &sheet, const QString &sheetName);

} // namespace WorkbookWriter
