/*
 * Holds the contact screens' rules that need no widget: request paths and bodies, labels, history
 * filters, and the account statement as a spreadsheet or an A4 section. The functions keep no
 * changing state; they read the JSON they are given and return new values. Contact exports share
 * one seven-column order across headers, rows and totals. Both statement forms take their
 * movements from the same ordering helper, so they list them in the same sequence.
 */
#include "features/contacts/data/contact_rules.h"

#include "core/l10n/app_localizations.h"
#include "core/utils/fmt.h"
#include "features/contacts/texts.h"

#include <QThread>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

namespace ContactPaths {

QString contact(qint64 id)
{
    return QStringLiteral("/contacts/%1").arg(id);
}

QString photo(qint64 id)
{
    return contact(id) + QStringLiteral("/photo");
}

QString profile(qint64 id)
{
    return contact(id) + QStringLiteral("/profile");
}

QString statement(qint64 id)
{
    return contact(id) + QStringLiteral("/statement");
}

} // namespace ContactPaths

namespace ContactRules {

// A type other than "supplier" or "both", an empty one included, reads as customer.
QString typeLabel(const AppLocalizations &texts, const QString &type)
{
    const ContactsTexts words(texts);
    if (type == QLatin1String("supplier"))
        return words.supplier();
    if (type == QLatin1String("both"))
        return words.customerAndSupplier();
    return words.customer();
}

// A missing key and a JSON null both give an empty string, so a caller need not tell them apart.
QString fieldText(const json::object &contact, std::string_view key)
{
    const json::value *value = Json::find(contact, key);
    if (!value || value->is_null())
        return {};
    return Json::text(*value);
}

// Fields are trimmed, and one left blank is not put in the body at all. The opening balance is
// sent only for a new contact; an edit drops it even when it is filled in.
json::object formBody(const QString &type, const QList<std::pair<QString, QString>> &fields, bool isNew)
{
    json::object body;
    body["type"] = Json::jstr(type);
    for (const auto &[key, text] : fields) {
        if (!isNew && key == QLatin1String("opening_balance"))
            continue;
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            body[key.toStdString()] = Json::jstr(trimmed);
    }
    return body;
}

// Works on its own copy, so a caller that passes its body without moving it still has the
// unconfirmed one.
json::object confirmedDuplicate(json::object body)
{
    body["confirm_duplicate"] = true;
    return body;
}

QString reachable(const QString &photoUrl, const QUrl &apiBase)
{
    static const QString kLoopbackName = QStringLiteral("localhost");
    QUrl photo(photoUrl);
    if (!photo.isValid() || photo.host().compare(kLoopbackName, Qt::CaseInsensitive) != 0)
        return photoUrl;
    // An API that is itself on localhost, or has no host, offers nothing better to put in.
    if (apiBase.host().compare(kLoopbackName, Qt::CaseInsensitive) == 0 || apiBase.host().isEmpty())
        return photoUrl;
    photo.setHost(apiBase.host());
    // QUrl::port() is -1 when the URL names no port, so only an explicit port that differs from
    // the scheme's default is carried over.
    const int defaultPort = apiBase.scheme() == QLatin1String("https") ? 443 : 80;
    if (apiBase.port() != -1 && apiBase.port() != defaultPort)
        photo.setPort(apiBase.port());
    return photo.toString(QUrl::FullyEncoded);
}

double balanceOf(const json::object &contact)
{
    return Fmt::toDouble(Json::find(contact, "balance"));
}

// Suggests settling the whole balance, but only in the direction that reduces it. A balance of
// -120 gives 120 for money going out and nothing for money coming in; zero gives nothing either
// way.
std::optional<double> suggestedAmount(double balance, bool in)
{
    if (in)
        return balance > 0 ? std::optional<double>(balance) : std::nullopt;
    return balance < 0 ? std::optional<double>(-balance) : std::nullopt;
}

// The column order here must match exportRow() and exportTotals(). Only the sixth heading varies:
// opening balance for the import template, current balance for an export.
QStringList sheetHeaders(const AppLocalizations &texts, bool forTemplate)
{
    const ContactsTexts words(texts);
    return {words.name(),       words.mobile(),
            words.email(),      words.address(),
            words.taxNumber(),  forTemplate ? words.openingBalanceColumn() : words.balance(),
            words.notes()};
}

QString listTitle(const AppLocalizations &texts, const QString &type)
{
    const ContactsTexts words(texts);
    return type == QLatin1String("supplier") ? words.suppliers() : words.customers();
}

QString templateTitle(const AppLocalizations &texts, const QString &type)
{
    return ContactsTexts(texts).importTemplate(listTitle(texts, type));
}

// Empty text becomes an empty cell, while the balance is always written as a money value.
ExcelRow exportRow(const json::object &contact)
{
    const auto cell = [&contact](std::string_view key) -> ExcelValue {
        const QString text = fieldText(contact, key);
        return text.isEmpty() ? ExcelValue() : ExcelValue(text);
    };
    return {cell("name"), cell("phone"), cell("email"), cell("address"), cell("tax_number"),
            ExcelMoney{balanceOf(contact)}, cell("notes")};
}

// The label sits in the first column and the sum in the sixth, under the balances; the empty cells
// between keep it there.
ExcelRow exportTotals(const AppLocalizations &texts, double balances)
{
    return {ContactsTexts(texts).total(), {}, {}, {}, {}, ExcelMoney{balances}, {}};
}

// The tests exclude the opposite type instead of asking for a match, so "both" passes each of them
// and can get four variants. A "customer" gets at most the two sales ones, and without either
// permission the list is empty.
QList<HistoryVariant> invoiceVariants(const AppLocalizations &texts, qint64 id, const QString &type, bool seesSales,
                                      bool seesPurchases)
{
    const ContactsTexts words(texts);
    const auto query = [id](const char *invoiceType) {
        return json::object{{"contact_id", id}, {"type", invoiceType}};
    };
    QList<HistoryVariant> out;
    if (type != QLatin1String("supplier") && seesSales) {
        out.append({words.sales(), query("sale")});
        out.append({words.returns() + QLatin1Char(' ') + words.sales(), query("sale_return")});
    }
    if (type != QLatin1String("customer") && seesPurchases) {
        out.append({words.purchases(), query("purchase")});
        out.append({words.returns() + QLatin1Char(' ') + words.purchases(), query("purchase_return")});
    }
    return out;
}

QList<HistoryVariant> paymentVariants(const AppLocalizations &texts, qint64 id)
{
    const ContactsTexts words(texts);
    // The shared filter is copied into the two directed variants, so all three cover every branch.
    const json::object all{{"contact_id", id}, {"all_branches", true}};
    json::object in = all;
    in["direction"] = "in";
    json::object out = all;
    out["direction"] = "out";
    return {{words.all(), all}, {words.directionIn(), in}, {words.directionOut(), out}};
}

} // namespace ContactRules

namespace StatementRules {

json::object query(const Query &query)
{
    json::object out;
    out["from"] = Json::jstr(query.from);
    out["to"] = Json::jstr(query.to);
    if (!query.search.isEmpty())
        out["search"] = Json::jstr(query.search);
    out["dir"] = query.newestFirst ? "desc" : "asc";
    return out;
}

QString orderText(const AppLocalizations &texts, bool newestFirst)
{
    const ContactsTexts words(texts);
    return words.sortBy() + QStringLiteral(": ") + words.date() + QStringLiteral(" (")
           + (newestFirst ? words.newest() : words.oldest()) + QLatin1Char(')');
}

namespace {

// A statement this long is formatted for its A4 document on two threads.
constexpr std::size_t kStatementRowsOnTwoThreads = 1000;

// The statement's movements, oldest first as they come or turned newest first, read where they
// are: a busy customer's year is thousands of rows, each a map of seven members. A movement
// that is not a map reads as an empty one.
std::vector<const json::object *> statementRowsInOrder(const json::object &statement, bool newestFirst)
{
    // Static because the returned list may point at it after this function ends. The other
    // pointers lead into the statement itself, which must stay alive and unchanged while the list
    // is used.
    static const json::object kNoMovement;
    std::vector<const json::object *> rows;
    if (const json::value *value = Json::find(statement, "rows"); value && value->is_array()) {
        rows.reserve(value->get_array().size());
        for (const json::value &row : value->get_array())
            rows.push_back(row.is_object() ? &row.get_object() : &kNoMovement);
    }
    // Only the pointers are turned round; each movement keeps the balance recorded with it.
    if (newestFirst)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

double statementNumber(const json::object &object, std::string_view key)
{
    return Fmt::toDouble(Json::find(object, key));
}

ExcelValue statementMoney(const json::object &object, std::string_view key)
{
    return ExcelMoney{statementNumber(object, key)};
}

// A date that is missing or cannot be parsed falls back to the given day, so the subtitle always
// shows a full period.
QString statementDay(const json::object &statement, std::string_view key, const QDate &today)
{
    const std::optional<QDateTime> moment = Fmt::parse(Json::textOpt(statement, key));
    return (moment ? moment->date() : today).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

Sheet sheet(const AppLocalizations &texts, const QString &name, const json::object &statement, bool newestFirst,
            const QDate &today)
{
    const ContactsTexts words(texts);
    Sheet out;
    out.title = words.accountStatement() + QStringLiteral(" - ") + name;
    out.subtitle = words.period() + QStringLiteral(": ") + statementDay(statement, "from", today) + QStringLiteral(" - ")
                   + statementDay(statement, "to", today);
    out.headers = {words.date(), words.description(), words.debit(), words.credit(), words.balance()};
    // The opening balance is the first row in either order, with only the description and balance
    // columns filled.
    out.rows.push_back({{}, words.openingBalance(), {}, {}, statementMoney(statement, "opening_balance")});
    for (const json::object *movement : statementRowsInOrder(statement, newestFirst)) {
        const json::object &row = *movement;
        const std::optional<QDateTime> moment = Fmt::parse(Json::textOpt(row, "date"));
        // A movement without a readable date keeps its row with an empty date cell, so its amounts
        // still appear.
        out.rows.push_back({moment ? ExcelValue(moment->toLocalTime()) : ExcelValue(),
                            Json::text(row, "description"), statementMoney(row, "debit"),
                            statementMoney(row, "credit"), statementMoney(row, "balance")});
    }
    out.totals = {words.closingBalance(), {}, statementMoney(statement, "total_debit"),
                  statementMoney(statement, "total_credit"), statementMoney(statement, "closing_balance")};
    return out;
}

A4Section a4(const AppLocalizations &texts, const QString &name, const json::object &statement, bool newestFirst)
{
    const ContactsTexts words(texts);
    A4Section out;
    out.meta = {{words.name(), name},
                {words.period(), Fmt::date(Json::textOpt(statement, "from")) + QStringLiteral(" - ")
                                     + Fmt::date(Json::textOpt(statement, "to"))},
                {words.openingBalance(), Fmt::money(statementNumber(statement, "opening_balance"))}};
    out.headers = {words.date(), words.description(), words.debit(), words.credit(), words.balance()};
    const std::vector<const json::object *> movements = statementRowsInOrder(statement, newestFirst);
    // Sized before any formatting starts: both threads then assign to separate elements, and the
    // vector never reallocates under them.
    out.rows.resize(movements.size());
    const auto format = [&movements, &out](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const json::object &row = *movements[i];
            out.rows[i] = {Fmt::date(Json::textOpt(row, "date")), Json::text(row, "description"),
                           Fmt::money(statementNumber(row, "debit")), Fmt::money(statementNumber(row, "credit")),
                           Fmt::money(statementNumber(row, "balance"))};
        }
    };
    // Five thousand rows' amounts and dates take some milliseconds, ahead of all the document's
    // drawing: a long statement's later half is formatted on a second thread, which this one
    // waits for.
    std::size_t half = movements.size() >= kStatementRowsOnTwoThreads && QThread::idealThreadCount() > 1
                           ? movements.size() / 2
                           : movements.size();
    // An exception that leaves a std::thread's function ends the program, so one from the second
    // half is parked here and rethrown on the calling thread.
    std::exception_ptr failed;
    std::thread later;
    if (half < movements.size()) {
        try {
            // The start index is copied into the thread, so it does not depend on the variable
            // this thread goes on using.
            later = std::thread([&, from = half] {
                try {
                    format(from, movements.size());
                } catch (...) {
                    failed = std::current_exception();
                }
            });
        } catch (const std::system_error &) {
            // No thread to be had (the process at its limit): every row is formatted here.
            half = movements.size();
        }
    }
    try {
        // With 1000 movements and more than one core, this thread formats rows 0 to 499 and the
        // other 500 to 999. With 999 movements, half equals the full count and no second thread is
        // started.
        format(0, half);
    } catch (...) {
        // The other thread still uses this function's locals, and destroying a joinable
        // std::thread ends the program, so it is joined before the exception goes on.
        if (later.joinable())
            later.join();
        throw;
    }
    if (later.joinable())
        later.join();
    // Read only after the join, which guarantees that the other thread has finished writing it.
    if (failed)
        std::rethrow_exception(failed);
    out.extra = {{words.debit(), Fmt::money(statementNumber(statement, "total_debit"))},
                 {words.credit(), Fmt::money(statementNumber(statement, "total_credit"))},
                 {words.closingBalance(), Fmt::money(statementNumber(statement, "closing_balance"), words.egp())}};
    return out;
}

} // namespace StatementRules
