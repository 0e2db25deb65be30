/*
 * Turns a preset and a given day into a range that includes both its ends; no clock is read here,
 * so the caller decides what today is.
 */
#include "core/widgets/lists/date_presets.h"

namespace DatePresets {

std::optional<DateRange> range(DatePreset preset, const QDate &today)
{
    switch (preset) {
    case DatePreset::today:
        return DateRange{today, today};
    case DatePreset::yesterday:
        return DateRange{today.addDays(-1), today.addDays(-1)};
    case DatePreset::week:
        // Six days back and today make seven: 10 March gives 4 to 10 March.
        return DateRange{today.addDays(-6), today};
    case DatePreset::month:
        return DateRange{QDate(today.year(), today.month(), 1), today};
    case DatePreset::lastMonth: {
        // addMonths carries January back into December of the year before.
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        // On 15 March of a leap year, first is 1 February and 28 days on is the 29th.
        return DateRange{first, first.addDays(first.daysInMonth() - 1)};
    }
    case DatePreset::all:
    case DatePreset::custom:
        break;
    }
    return std::nullopt;
}

} // namespace DatePresets
