#pragma once

#include "core/utils/json.h"
#include "features/staff/data/person_log_rows.h"
#include "features/staff/data/person_profile_rules.h"

#include <QList>
#include <QString>

class ApiClient;
class PersonLog;
class QWidget;
struct LogVariant;

// The staff profile's histories as person logs: each spec becomes a variant with its row look.
namespace StaffLogVariants {

QList<LogVariant> variants(const QList<PersonProfile::LogSpec> &specs);
// A log of the given histories under an identity key; a new key starts it over.
PersonLog *log(ApiClient &api, const QList<PersonProfile::LogSpec> &specs, const QString &key);

// One card of a history: leading icon, title, subtitle and the end part of the look.
QWidget *lookCard(const StaffRows::Look &look);

} // namespace StaffLogVariants

// The row builders of the staff histories, beside the invoice and payment rows.
namespace PersonLogRows {

QWidget *shiftRow(QWidget *context, const json::object &row);
QWidget *expenseRow(QWidget *context, const json::object &row);
QWidget *stockDocumentRow(QWidget *context, const json::object &row);
QWidget *adjustmentRow(QWidget *context, const json::object &row);
QWidget *payrollRow(QWidget *context, const json::object &row);
QWidget *attendanceRow(QWidget *context, const json::object &row);
QWidget *auditRow(QWidget *context, const json::object &row);

} // namespace PersonLogRows
