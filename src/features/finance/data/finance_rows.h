#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;
class Session;

// What each row of the money lists says, worked out without widgets so the words, signs and
// tones can be checked as a table. Nested objects count by their name alone; a missing one
// reads as empty.
namespace FinanceRows {

enum class Tone { neutral, green, red, blue, amber };

struct PaymentRow
{
    bool incoming = false;
    QString title;
    QString subtitle;
    QString amount; // signed
};

struct ExpenseRow
{
    QString title;
    QString note;
    QString details;
    QString amount;
};

struct ShiftRow
{
    bool open = false;
    QString title;
    QString period;
    QString opening;
    // Closed shifts only.
    std::optional<QString> difference;
    Tone differenceTone = Tone::neutral;
};

struct JournalLine
{
    QString account;
    QString amount; // "Debit 200" or "Credit 200"
    Tone tone = Tone::neutral;
};

struct JournalRow
{
    QString title;
    QString subtitle;
    QList<JournalLine> lines;
};

QString nameOf(const json::object &row, std::string_view key);

PaymentRow payment(const AppLocalizations &l10n, const Session &session, const json::object &row);
ExpenseRow expense(const json::object &row);
ShiftRow shift(const AppLocalizations &l10n, const json::object &row);
JournalRow journal(const AppLocalizations &l10n, const json::object &row);

// A shortage or surplus of a cent or more shows red; the difference is compared as computed,
// not as rounded for display.
Tone differenceTone(double difference);

} // namespace FinanceRows
