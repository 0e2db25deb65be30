// The reader declared in xlsx_reader.h needs the ZIP library, which only the spreadsheets
// module links: these definitions hand each call over to it.
#include "core/files/xlsx_reader.h"

#include "core/modules/modules.h"
#include "core/modules/spreadsheets_module.h"

namespace XlsxReader {

QList<XlsxRow> firstSheet(const QByteArray &bytes, const Limits &limits)
{
    return Modules::spreadsheets().firstSheet(bytes, limits);
}

QString numberText(const QString &stored)
{
    return Modules::spreadsheets().numberText(stored);
}

} // namespace XlsxReader
