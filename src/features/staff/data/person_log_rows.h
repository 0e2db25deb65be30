#pragma once

#include "core/utils/json.h"
#include "features/staff/data/person_profile_rules.h"

#include <QString>

#include <optional>

class AppLocalizations;

// How one row of a staff history reads, from the row map alone; missing keys read as empty,
// 0 or a dash and never fail.
namespace StaffRows {

enum class Icon { clockLock, receipt, document, plus, minus, banknotes };

struct Look
{
    Icon icon = Icon::document;
    PersonProfile::Tone iconTone = PersonProfile::Tone::teal;
    QString title;
    bool boldTitle = false;
    QString subtitle;
    int subtitleLines = 1;
    // The end of the row: a figure, a chip, or both (the figure over the chip).
    std::optional<QString> trailing;
    std::optional<PersonProfile::Tone> trailingTone;
    bool trailingBold = false;
    std::optional<QString> chip;
    PersonProfile::Tone chipTone = PersonProfile::Tone::slate;
};

// A nested object's name, empty when the object or its name is missing.
QString nameOf(const json::object &row, std::string_view key);

Look shift(const AppLocalizations &l10n, const json::object &row);
Look expense(const AppLocalizations &l10n, const json::object &row);
Look stockDocument(const AppLocalizations &l10n, const json::object &row);
Look adjustment(const AppLocalizations &l10n, const json::object &row);
Look payroll(const AppLocalizations &l10n, const json::object &row);

} // namespace StaffRows
