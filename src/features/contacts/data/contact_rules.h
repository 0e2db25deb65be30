#pragma once

#include "core/files/excel_io.h"
#include "core/printing/templates/a4_report.h"
#include "core/utils/json.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <optional>
#include <utility>

class AppLocalizations;

namespace ContactPaths {
inline constexpr const char *kContacts = "/contacts";
QString contact(qint64 id);
QString photo(qint64 id);
QString profile(qint64 id);
QString statement(qint64 id);
} // namespace ContactPaths

namespace ContactRules {

inline constexpr std::string_view kDuplicatePhone = "duplicate_phone";
inline constexpr qint64 kMaxPhotoBytes = 2'097'152;

// The form's fields in the order they are made and sent.
inline constexpr std::array<std::string_view, 8> kFormKeys{"name",         "phone", "email",          "address",
                                                          "tax_number",   "credit_limit", "notes", "opening_balance"};

// "Supplier", "Customer & supplier" or, for anything else, "Customer".
QString typeLabel(const AppLocalizations &texts, const QString &type);

// A value as a form field starts with it: a text as it is, another value in its text form,
// nothing for a missing or null value.
QString fieldText(const json::object &contact, std::string_view key);

// What Save sends: the type first, then every field in the form's order trimmed and only when
// not blank; the previous balance only for a new contact. Numbers travel as typed.
json::object formBody(const QString &type, const QList<std::pair<QString, QString>> &fields, bool isNew);

// The same request asked again after the user agreed to a second contact with that phone.
json::object confirmedDuplicate(json::object body);

// The address a photo is loaded from: an address the service built for its own machine
// ("localhost") is reached through the API's host instead, and the API's own port when it
// names one; any other address stays as it is.
QString reachable(const QString &photoUrl, const QUrl &apiBase);

// The balance as a number: a number, a text that reads as one, else 0.
double balanceOf(const json::object &contact);

// What Collect (`in`) or Pay (`out`) suggests: the amount the other side owes, else none.
std::optional<double> suggestedAmount(double balance, bool in);

// The seven columns the import reads, titled in the current language; the balance column is
// the opening balance in the template and the balance in the export.
QStringList sheetHeaders(const AppLocalizations &texts, bool forTemplate);
QString listTitle(const AppLocalizations &texts, const QString &type);
QString templateTitle(const AppLocalizations &texts, const QString &type);
ExcelRow exportRow(const json::object &contact);
ExcelRow exportTotals(const AppLocalizations &texts, double balances);

// The profile's invoice and payment histories that the contact's type and the user's rights
// allow, described without widgets.
struct HistoryVariant
{
    QString label;
    json::object query;
};
QList<HistoryVariant> invoiceVariants(const AppLocalizations &texts, qint64 id, const QString &type, bool seesSales,
                                      bool seesPurchases);
QList<HistoryVariant> paymentVariants(const AppLocalizations &texts, qint64 id);

} // namespace ContactRules

// What the account statement view turns into a file: the rows from oldest to newest
// whichever order the screen shows.
namespace StatementRules {

struct Query
{
    QString from;
    QString to;
    QString search;
    bool newestFirst = true;
};
// "from", "to", "search" only when not empty, "dir".
json::object query(const Query &query);

// "Sort by: Date (Newest)".
QString orderText(const AppLocalizations &texts, bool newestFirst);

struct Sheet
{
    QString title;
    QString subtitle;
    QStringList headers;
    std::vector<ExcelRow> rows;
    ExcelRow totals;
};
Sheet sheet(const AppLocalizations &texts, const QString &name, const json::object &statement, bool newestFirst,
            const QDate &today);
A4Section a4(const AppLocalizations &texts, const QString &name, const json::object &statement, bool newestFirst);

} // namespace StatementRules
