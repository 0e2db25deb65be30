/*
 * Turns one JSON row from the service into the finished strings and tones of a payment, expense,
 * shift or journal row. Each builder reads its fields through Json, formats amounts and dates with
 * Fmt, and lets Bidi join the parts so that mixed-direction text stays in order. nameOf supplies
 * the names of nested objects to the builders, and differenceTone colours a closed shift's result.
 * No state is kept between calls, so rows can be built in any order.
 */
#include "features/finance/data/finance_rows.h"

#include "core/auth/session.h"
#include "core/l10n/bidi.h"
#include "core/l10n/invoice_labels.h"
#include "core/utils/fmt.h"
#include "features/finance/texts.h"

#include <cmath>

namespace {

const QString kRowDot = QStringLiteral(" \u2022 ");

} // namespace

namespace FinanceRows {

QString nameOf(const json::object &row, std::string_view key)
{
    if (const json::object *nested = Json::objectAt(row, key))
        return Json::text(*nested, "name");
    return {};
}

PaymentRow payment(const AppLocalizations &l10n, const Session &session, const json::object &row)
{
    PaymentRow out;
    // Any text other than "in" makes the payment outgoing, and this flag alone tells signed_ which
    // way the money went.
    out.incoming = Json::text(row, "direction") == QLatin1String("in");
    const QString method = MethodLabel::methodName(l10n, session, Json::textOpt(row, "method"));
    const QString contact = nameOf(row, "contact");
    // Without a named contact the method becomes the title; it still opens the subtitle, so such a
    // row shows it twice.
    out.title = contact.isEmpty() ? method : contact;
    QStringList parts{method, nameOf(row, "account"), Fmt::dateTime(Json::textOpt(row, "paid_at"))};
    // An empty number is skipped like a missing one, so the subtitle never ends in a lone "#".
    if (const std::optional<QString> number = Json::textOpt(row, "invoice_number"); number && !number->isEmpty())
        parts << QLatin1Char('#') + *number;
    out.subtitle = Bidi::joinedIsolated(parts, kRowDot);
    out.amount = Fmt::signed_(out.incoming, Fmt::toDouble(Json::find(row, "amount")));
    return out;
}

ExpenseRow expense(const json::object &row)
{
    ExpenseRow out;
    out.title = nameOf(row, "expense_account");
    out.note = Json::textOpt(row, "note").value_or(QString());
    out.details = Bidi::joinedIsolated({nameOf(row, "paid_from"), Fmt::date(Json::textOpt(row, "spent_at")), nameOf(row, "user")},
                                       kRowDot);
    out.amount = Fmt::money(Fmt::toDouble(Json::find(row, "amount")));
    return out;
}

Tone differenceTone(double difference)
{
    // The sign plays no part: -5 and 5 are both red, while 0.004 is green.
    return std::abs(difference) >= 0.01 ? Tone::red : Tone::green;
}

ShiftRow shift(const AppLocalizations &l10n, const json::object &row)
{
    const FinanceTexts texts(l10n);
    ShiftRow out;
    const json::value *closed = Json::find(row, "closed_at");
    // A missing "closed_at" and an explicit null both mean the shift is still open.
    out.open = !closed || closed->is_null();
    out.title = nameOf(row, "user");
    out.period = Bidi::span(Fmt::dateTime(Json::textOpt(row, "opened_at")),
                            out.open ? texts.openShift() : Fmt::dateTime(Json::textOpt(row, "closed_at")),
                            Bidi::directionOf(l10n));
    out.opening = texts.cashAtStart() + QStringLiteral(": ") + Fmt::money(Fmt::toDouble(Json::find(row, "opening_amount")));
    // An open shift has no closing count to compare, so its difference stays unset and its tone
    // neutral.
    if (!out.open) {
        // Closing minus expected, so a shortage is negative: 480 counted against 500 expected
        // gives -20.
        const double difference =
            Fmt::toDouble(Json::find(row, "closing_amount")) - Fmt::toDouble(Json::find(row, "expected_amount"));
        out.difference = Fmt::money(difference);
        out.differenceTone = differenceTone(difference);
    }
    return out;
}

JournalRow journal(const AppLocalizations &l10n, const json::object &row)
{
    const FinanceTexts texts(l10n);
    JournalRow out;
    out.title = Json::textOpt(row, "description").value_or(QString());
    out.subtitle = Bidi::joinedIsolated({Json::text(row, "number"), Fmt::date(Json::textOpt(row, "date")), nameOf(row, "user")},
                                        kRowDot);
    if (const json::array *lines = Json::arrayAt(row, "lines")) {
        for (const json::value &value : *lines) {
            const json::object line = asMap(value);
            JournalLine entry;
            const json::object account = asMap(Json::find(line, "account"));
            entry.account = Json::text(account, "code") + QStringLiteral(" - ") + Json::text(account, "name");
            const double debit = Fmt::toDouble(Json::find(line, "debit"));
            // Only a debit above 0 makes a debit line. Everything else is shown as credit, so a
            // line with 0 on both sides reads as a credit of 0.
            if (debit > 0) {
                entry.amount = texts.debit() + QLatin1Char(' ') + Fmt::money(debit);
                entry.tone = Tone::blue;
            } else {
                entry.amount = texts.credit() + QLatin1Char(' ') + Fmt::money(Fmt::toDouble(Json::find(line, "credit")));
                entry.tone = Tone::amber;
            }
            out.lines.append(entry);
        }
    }
    return out;
}

} // namespace FinanceRows
