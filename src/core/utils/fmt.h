#pragma once

#include "core/utils/json.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// How the interface writes numbers, amounts and dates. Amounts and quantities always use Latin
// digits and English grouping; a minus sign gets a left-to-right mark in front so it stays on
// the left inside Arabic text. Dates take month names and the AM/PM marker from the interface
// language but always Latin digits.
class Fmt
{
public:
    Fmt() = delete;

    static constexpr QChar kLeftToRightMark = QChar(u'\u200E');
    // What a missing or unreadable date shows.
    static constexpr QChar kMissingDate = QChar(u'\u2014');

    // The date-format locale: "ar" (both Arabic languages) or "en"; any other code is English.
    // The language holder sets it whenever a language is applied, before any screen is shown.
    static void setDateLocale(const QString &languageCode);
    static QString dateLocale();

    // "#,##0.##": grouping by thousands, at most two decimals, no trailing zeros; ties away from
    // zero. None and every zero give "0"; a negative amount gets the left-to-right mark; a
    // currency is appended after a space.
    static QString money(std::optional<double> value, const QString &currency = {});
    // "#,##0.###": at most three decimals.
    static QString qty(std::optional<double> value);
    // The same without the left-to-right mark: printed documents lay out their own direction.
    static QString plainMoney(std::optional<double> value);
    static QString plainQty(std::optional<double> value);
    // The mark, "+" or "-" by the flag, then the amount's magnitude ("signed" is a C++ keyword).
    static QString signed_(bool positive, double amount);

    // "d MMM yyyy", "d MMM yyyy - h:mm a", "h:mm a" in the date-format locale with Latin
    // digits. A date-time is shown in its own time zone; a text is parsed with `parse`. A
    // missing, invalid or unparsable value gives the em dash.
    static QString date(const QDateTime &value);
    static QString date(const std::optional<QString> &text);
    static QString date(const QDate &value);
    static QString dateTime(const QDateTime &value);
    static QString dateTime(const std::optional<QString> &text);
    static QString time(const QDateTime &value);
    static QString time(const std::optional<QString> &text);
    // "MMMM yyyy" in the date-format locale.
    static QString month(const QDate &date);

    // An ISO-8601 date or date-time text as local time: a text without a zone is local time,
    // one with "Z" or an offset is converted. None when absent or unparsable.
    static std::optional<QDateTime> parse(const std::optional<QString> &text);

    // What the server takes: "yyyy-MM-dd" and "yyyy-MM", always Latin digits.
    static QString apiDate(const QDate &date);
    static QString apiMonth(const QDate &date);

    // A number as is, else the value's text parsed as a real number; 0 when that fails (also
    // for null, absent, booleans and non-finite texts such as "NaN").
    static double toDouble(const json::value &value);
    static double toDouble(const json::value *value);
    static double toDouble(const QString &text);
    // A number truncated toward zero (clamped to the 64-bit range); else the value's text in
    // integer syntax ("2.5" is not one); 0 when that fails.
    static qint64 toInt(const json::value &value);
    static qint64 toInt(const json::value *value);
    static qint64 toInt(const QString &text);

    // Arabic-Indic (U+0660..U+0669) and Eastern Arabic-Indic (U+06F0..U+06F9) digits made Latin.
    static QString latinDigits(const QString &text);
};
