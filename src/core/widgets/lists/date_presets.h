#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>
#include <optional>
#include <utility>

// The quick choices of a date filter, in the order the bar shows them.
enum class DatePreset { all, today, yesterday, week, month, lastMonth, custom };

struct DateRange
{
    QDate start;
    QDate end;
    bool operator==(const DateRange &) const = default;
};

namespace DatePresets {

// The range a preset stands for on the calendar day `today`; none for `all` and `custom`
// (the user picks that one). Whole calendar days, never 24-hour spans: on the days the
// clock moves for summer time a day is 23 or 25 hours long, and counting hours back from
// midnight lands on the wrong date.
std::optional<DateRange> range(DatePreset preset, const QDate &today);

} // namespace DatePresets
