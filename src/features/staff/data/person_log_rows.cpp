/*
 * Turns one JSON row of a staff history into a Look, a plain description of icon, tones, title,
 * subtitle and end figure that needs no widget. Each of the five builders reads its row map and
 * the localizations it is given and keeps nothing between calls, so they can run in any order.
 * Fields go through small shared readers that separate a figure that is absent from one that is 0
 * where the row must show the difference. Totals such as a payroll's net are taken from the row,
 * while a shift's difference is worked out here.
 */
#include "features/staff/data/person_log_rows.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/bidi.h"
#include "core/utils/fmt.h"
#include "features/hr/data/hr_rules.h"
#include "features/staff/profile/texts.h"

namespace StaffRows {

namespace {

using PersonProfile::Tone;

// Absent and null both give nullopt, while a stored 0 stays a real figure. The shift row relies on
// this: a cash box counted at 0 is still a count.
std::optional<double> staffRowNumber(const json::object &row, std::string_view key)
{
    const json::value *value = Json::find(row, key);
    if (!value || value->is_null())
        return std::nullopt;
    return Fmt::toDouble(*value);
}

// For figures that are shown in every case: a missing key is formatted like a number instead of
// being left out.
QString staffRowMoney(const json::object &row, std::string_view key)
{
    return Fmt::money(Fmt::toDouble(Json::find(row, key)));
}

QString staffRowJoin(const QStringList &parts)
{
    return parts.join(QStringLiteral(" • "));
}

} // namespace

QString nameOf(const json::object &row, std::string_view key)
{
    const json::object *nested = Json::objectAt(row, key);
    return nested ? Json::text(*nested, "name") : QString();
}

Look shift(const AppLocalizations &l10n, const json::object &row)
{
    const StaffProfileTexts texts(l10n);
    const json::value *closedAt = Json::find(row, "closed_at");
    // The closing time alone decides whether the shift is open; a closing amount plays no part in
    // it.
    const bool open = !closedAt || closedAt->is_null();
    const std::optional<double> closing = staffRowNumber(row, "closing_amount");
    const std::optional<double> expected = staffRowNumber(row, "expected_amount");
    Look look;
    look.icon = Icon::clockLock;
    look.iconTone = open ? Tone::green : Tone::teal;
    look.title = nameOf(row, "account") + QStringLiteral(" • ") + Fmt::date(Json::textOpt(row, "opened_at"));
    look.boldTitle = true;
    QString first = texts.opened() + u' ' + Fmt::time(Json::textOpt(row, "opened_at")) + QStringLiteral(" • ");
    // The + operators bind tighter than ?:, so the closing time is added for a closed shift alone
    // and an open one ends with the "still open" text.
    first += open ? texts.stillOpen() : texts.closed() + u' ' + Fmt::time(Json::textOpt(row, "closed_at"));
    QString second = texts.cashBox() + u' ' + staffRowMoney(row, "opening_amount");
    // Expected and counted are added independently, so a row with just one of them still shows
    // that one.
    if (expected)
        second += QStringLiteral(" • ") + texts.inSystem() + u' ' + Fmt::money(*expected);
    if (closing)
        second += QStringLiteral(" • ") + texts.counted() + u' ' + Fmt::money(*closing);
    look.subtitle = first + u'\n' + second;
    // The break above already makes two lines; the third leaves room for one of them to wrap.
    look.subtitleLines = 3;
    // Both figures are needed, since taking a missing one as 0 would report the whole cash box as
    // a surplus or shortage. Counted 950 against 1000 expected gives -50 and a red chip.
    if (closing && expected) {
        const double difference = *closing - *expected;
        look.chip = texts.difference() + u' ' + PersonProfile::signedDifference(difference);
        look.chipTone = PersonProfile::differenceTone(difference);
    }
    return look;
}

Look expense(const AppLocalizations &l10n, const json::object &row)
{
    Q_UNUSED(l10n);
    Look look;
    look.icon = Icon::receipt;
    look.iconTone = Tone::amber;
    const QString note = Json::text(row, "note");
    const QString account = nameOf(row, "expense_account");
    // Without an account name the note becomes the title, so the row still says what was spent.
    look.title = account.isEmpty() ? note : account;
    look.subtitle = staffRowJoin({note, nameOf(row, "paid_from"), Fmt::date(Json::textOpt(row, "spent_at"))});
    look.trailing = staffRowMoney(row, "amount");
    look.trailingBold = true;
    return look;
}

Look stockDocument(const AppLocalizations &l10n, const json::object &row)
{
    const StaffProfileTexts texts(l10n);
    const QString type = Json::text(row, "type");
    // Starting from the raw type means a type not listed below is shown as sent instead of as an
    // empty title.
    QString label = type;
    if (type == u"transfer")
        label = texts.transferDoc();
    else if (type == u"adjustment")
        label = texts.adjustmentDoc();
    else if (type == u"opening")
        label = texts.openingDoc();
    Look look;
    look.icon = Icon::document;
    look.iconTone = Tone::teal;
    look.title = label + QStringLiteral(" #") + Json::text(row, "number");
    look.boldTitle = true;
    QString place = nameOf(row, "warehouse");
    // The presence of a destination decides this, not the document type; without one the place is
    // just the warehouse name.
    if (const json::object *to = Json::objectAt(row, "to_warehouse"))
        place = Bidi::span(place, Json::text(*to, "name"), Bidi::directionOf(l10n));
    look.subtitle = place + QStringLiteral(" • ") + Fmt::dateTime(Json::textOpt(row, "created_at"));
    look.trailing = QString::number(Fmt::toInt(Json::find(row, "items_count"))) + texts.items();
    return look;
}

Look adjustment(const AppLocalizations &l10n, const json::object &row)
{
    // Everything other than "bonus" takes the minus icon and red tone, a missing type included.
    const bool bonus = Json::text(row, "type") == u"bonus";
    Look look;
    look.icon = bonus ? Icon::plus : Icon::minus;
    look.iconTone = bonus ? Tone::green : Tone::red;
    look.title = HrLabels::adjustmentLabel(l10n, Json::text(row, "type"));
    look.subtitle = Json::text(row, "reason") + QStringLiteral(" • ") + Fmt::date(Json::textOpt(row, "date"));
    look.trailing = staffRowMoney(row, "amount");
    look.trailingTone = bonus ? Tone::green : Tone::red;
    look.trailingBold = true;
    return look;
}

Look payroll(const AppLocalizations &l10n, const json::object &row)
{
    const StaffProfileTexts texts(l10n);
    Look look;
    look.icon = Icon::banknotes;
    look.iconTone = Tone::teal;
    look.title = texts.month() + u' ' + Json::text(row, "period");
    look.boldTitle = true;
    look.subtitle = staffRowJoin({texts.base() + u' ' + staffRowMoney(row, "base"), texts.bonus() + u' ' + staffRowMoney(row, "bonuses"),
                                  texts.deduction() + u' ' + staffRowMoney(row, "deductions"),
                                  texts.advance() + u' ' + staffRowMoney(row, "advances"),
                                  texts.daysPresent() + u' ' + Json::text(row, "days_present"),
                                  texts.daysAbsent() + u' ' + Json::text(row, "days_absent")});
    look.trailing = staffRowMoney(row, "net");
    look.trailingBold = true;
    // Any other status, or none, reads as the amber payroll chip.
    const bool paid = Json::text(row, "status") == u"paid";
    look.chip = paid ? texts.paid() : texts.payroll();
    look.chipTone = paid ? Tone::green : Tone::amber;
    return look;
}

} // namespace StaffRows
