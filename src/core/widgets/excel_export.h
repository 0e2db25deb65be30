#pragma once

#include "core/files/excel_io.h"

#include <QCoroTask>

#include <optional>

class QDateTime;
class QWidget;
class Session;

// Exports a screen's table as a workbook the user saves where they choose.
namespace ExcelExport {

// The file is offered as "<title> - <yyyy-MM-dd>.xlsx"; without a subtitle the sheet names
// the branch and the time of export. Completes once the dialog is closed and the file, if
// any, written; shows nothing. Write failures reach the caller.
QCoro::Task<std::optional<QString>> saveSheet(QWidget *context, QStringList headers, std::vector<ExcelRow> rows,
                                              QString title, std::optional<QString> subtitle = std::nullopt,
                                              std::optional<ExcelRow> totals = std::nullopt);

// "<title> - <yyyy-MM-dd>" of `now`.
QString fileBaseName(const QString &title, const QDateTime &now);
// The branch's name (when it has one) and the time of export, "yyyy-MM-dd HH:mm".
QString defaultSubtitle(const Session &session, const QDateTime &now);

} // namespace ExcelExport
