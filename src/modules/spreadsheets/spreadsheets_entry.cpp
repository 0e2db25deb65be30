// The spreadsheets module: the workbook writer and the ZIP library, behind the one interface
// the application asks for once it exports a list or imports a sheet.
#include "core/modules/module_export.h"
#include "core/modules/spreadsheets_module.h"
#include "modules/spreadsheets/workbook_writer.h"

namespace {

class Spreadsheets final : public SpreadsheetsModule
{
public:
    QByteArray buildWorkbook(const ExcelSheet &sheet, const QString &sheetName) override
    {
        return WorkbookWriter::build(sheet, sheetName);
    }
    QList<XlsxRow> firstSheet(const QByteArray &bytes, const XlsxReader::Limits &limits) override
    {
        return XlsxReader::firstSheet(bytes, limits);
    }
    QString numberText(const QString &stored) override { return XlsxReader::numberText(stored); }
};

} // namespace

TAVLINO_MODULE_ENTRY(version)
{
    static Spreadsheets spreadsheets;
    return version == SpreadsheetsModule::kVersion ? static_cast<SpreadsheetsModule *>(&spreadsheets) : nullptr;
}
