#pragma once

#include "core/utils/json.h"
#include "features/hr/data/figure_card.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;

// What the staff profile shows, worked out without widgets: its figure cards, today's punches
// and which histories a viewer gets.
namespace PersonProfile {

using Tone = HrFigures::Tone;
using FigureCard = HrFigures::FigureCard;

// A member that is a map, else an empty map.
json::object asMapOf(const json::value *value);

// The eight monthly key figures; a missing punctuality, target or progress reads "-".
QList<FigureCard> kpiCards(const AppLocalizations &l10n, const json::object &kpis);
// The eleven activity figures of a sign-in account.
QList<FigureCard> activityCards(const AppLocalizations &l10n, const json::object &stats);
// Green within half a piastre of balanced, else amber for a surplus and red for a shortage.
Tone differenceTone(double difference);
// "+" for a surplus, then the amount.
QString signedDifference(double difference);

// The job title and, with a user, "Store owner" or the role's name, joined with " • ".
QString subtitle(const AppLocalizations &l10n, const json::object &employee, const std::optional<json::object> &user);

struct Today
{
    bool hasRecord = false;
    QString status;
    std::optional<QDateTime> checkIn, checkOut;
    bool both() const { return checkIn && checkOut; }
};
Today today(const json::object &employee);
Tone attendanceTone(const QString &status);

// One history the profile offers: which tab holds it, the list it reads and how a row looks.
enum class Row { attendance, payroll, adjustment, invoice, stockDocument, payment, expense, shift, audit };
struct LogSpec
{
    QString log; // "work", "trade", "money" or "logs"
    QString label;
    QString path;
    json::object query;
    Row row = Row::audit;
    bool dated = true;
};
// The histories a viewer may read, in their order: the work ones need the employee's id, the
// others the user's.
QList<LogSpec> logSpecs(const AppLocalizations &l10n, const std::function<bool(const QString &)> &can,
                        std::optional<qint64> employeeId, std::optional<qint64> userId);
QList<LogSpec> logOf(const QList<LogSpec> &specs, const QString &log);

} // namespace PersonProfile
