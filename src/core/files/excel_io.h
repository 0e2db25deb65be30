#pragma once

#include "core/platform/still_wanted.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>
#include <variant>
#include <vector>

// An amount of money: written rounded to the cent, so the sheet sums what it shows.
struct ExcelMoney
{
    double amount = 0;
    friend bool operator==(const ExcelMoney &, const ExcelMoney &) = default;
};

// A quantity: written rounded to three decimals, shown with the decimals a weighed unit needs.
struct ExcelQuantity
{
    double amount = 0;
    friend bool operator==(const ExcelQuantity &, const ExcelQuantity &) = default;
};

// One cell of an exported table: nothing, a text, a whole number, a real number, a moment, an
// amount of money or a quantity. A plain real is written as it is.
using ExcelValue = std::variant<std::monostate, QString, qint64, double, QDateTime, ExcelMoney, ExcelQuantity>;
using ExcelRow = std::vector<ExcelValue>;

// What an exported workbook shows around its table.
struct ExcelSheet
{
    QStringList headers{};
    std::vector<ExcelRow> rows{};
    bool rightToLeft = false;
    QString storeName{};
    QString subtitle{};
    QString title{};
    std::optional<ExcelRow> totals{};
};

class FileSelector;

// Lists and reports as a styled one-sheet workbook.
namespace ExcelIO {

// The workbook's bytes. Throws FileSystemError when the writer cannot write its parts,
// ArchiveFormatError when its package cannot be read back and ModuleMissingError when the
// spreadsheets module that holds the writer cannot be loaded.
QByteArray build(const ExcelSheet &sheet);

// Builds the workbook, asks where to save it under `baseName` made safe with ".xlsx", and
// writes it there; nothing is written when the user cancels, or when `stillWanted` says no
// once the dialog is answered. Completes with the path written.
QCoro::Task<std::optional<QString>> save(FileSelector &files, QString baseName, ExcelSheet sheet,
                                         StillWanted stillWanted = {});

// Characters a file name cannot hold (\ / : * ? " < > |) become blanks, blank runs one
// blank, the ends trimmed.
QString safeName(const QString &text);

// The name the sheet gets from the title: brackets blanked, made safe, its first 31 code
// points; empty when nothing is left.
QString sheetName(const QString &title);

} // namespace ExcelIO
