/*
 * Turns a sheet of values into workbook bytes through the spreadsheets module and saves them where
 * the user chooses. The build comes before the dialog, so a sheet that cannot be built throws
 * without asking for a path. File names and sheet names share one cleaning step.
 */
#include "core/files/excel_io.h"

#include "core/files/file_output.h"
#include "core/modules/modules.h"
#include "core/modules/spreadsheets_module.h"
#include "core/platform/file_selector.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int kMaxSheetName = 31;

} // namespace

QString ExcelIO::safeName(const QString &text)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString out = text;
    out.replace(forbidden, QStringLiteral(" "));
    // Runs after the replacement above: "A / B" first becomes "A", three blanks and "B", then "A
    // B".
    out.replace(blanks, QStringLiteral(" "));
    return out.trimmed();
}

QString ExcelIO::sheetName(const QString &title)
{
    QString name = title;
    name.replace(QLatin1Char('['), QLatin1Char(' ')).replace(QLatin1Char(']'), QLatin1Char(' '));
    // Cut by code point, not by UTF-16 unit, so a surrogate pair is not split at the limit.
    const QList<uint> points = safeName(name).toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()),
                             std::min<qsizetype>(points.size(), kMaxSheetName));
}

QByteArray ExcelIO::build(const ExcelSheet &sheet)
{
    return Modules::spreadsheets().buildWorkbook(sheet, sheetName(sheet.title));
}

QCoro::Task<std::optional<QString>> ExcelIO::save(FileSelector &files, QString baseName, ExcelSheet sheet,
                                                  StillWanted stillWanted)
{
    const QByteArray bytes = build(sheet);
    const QString name = safeName(baseName) + QStringLiteral(".xlsx");
    // Named before the wait: the compiler cannot keep a braced list across it.
    FileKind kind{QStringLiteral("XLSX"), QStringList{QStringLiteral("*.xlsx")}};
    co_return co_await saveThroughDialog(files, name, std::move(kind), bytes, std::move(stillWanted));
}
