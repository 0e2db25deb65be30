#pragma once

#include "core/modules/spreadsheets_module_version.h"
#include "core/files/excel_io.h"
#include "core/files/xlsx_reader.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The module of workbooks: what needs the workbook writer and the ZIP library. Loaded the first
// time a list is exported or a sheet imported (Modules::spreadsheets).
class SpreadsheetsModule
{
public:
    // Made by the build from the text of every header of the tree that the module shares with
    // the application, this one first (scripts/module_version.py): a module built from other
    // headers is refused rather than misread.
    static constexpr int kVersion = kSpreadsheetsModuleVersion;

    // As ExcelIO::build, the sheet named `sheetName` (ExcelIO::sheetName of its title).
    virtual QByteArray buildWorkbook(const ExcelSheet &sheet, const QString &sheetName) = 0;
    // As XlsxReader::firstSheet and XlsxReader::numberText.
    virtual QList<XlsxRow> firstSheet(const QByteArray &bytes, const XlsxReader::Limits &limits) = 0;
    virtual QString numberText(const QString &stored) = 0;

protected:
    // The module's one instance lives as long as the process.
    ~SpreadsheetsModule() = default;
};
