#pragma once

#include "core/utils/json.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// What the bar charts show, worked out without a widget: the shared colours, a readable axis
// step, the last days of sales as bars, and the short texts under the bars.
namespace ChartModel {

// The eight colours that charts, list badges and new categories take in turn (index mod 8).
QColor chartPalette(int index);
// The same as "#rrggbb" text, for places that store the colour.
QString chartPaletteName(int index);

// A round axis step (1, 2, 2.5 or 5 times a power of ten) at least as large as `wanted`.
double niceStep(double wanted);

struct Scale
{
    double step = 100;
    double maxY = 100;
};
// The value axis for bars whose largest value is `max`: about five steps with a tenth of
// head room; an empty chart gets one step of 100.
Scale scaleFor(double max);

// One bar per calendar day, oldest first, today last.
struct DayBars
{
    QStringList keys; // "yyyy-MM-dd"
    std::vector<double> values;
    double max = 0;
    Scale scale;
};
// Bars for the `count` days ending `today` from rows of `day` and `total`. Counting calendar
// days (not 24-hour steps back from now) keeps every day once across a clock change. A later
// row for the same day replaces an earlier one; rows outside the days are left out.
DayBars lastDays(const json::array &rows, const QDate &today, int count = 30);
// The same ending on the local day of `now`.
DayBars lastDays(const json::array &rows, const QDateTime &now, int count = 30);

// Whether bar `index` carries a day label: the first, then every fifth from the fifth.
bool dayLabelShown(int index);
// "MM-dd" of a day key.
QString dayLabel(const QString &key);

// A bar's label cut to fit its band: at most eight characters. A text with "-" (a date, or a
// date and time) keeps its distinctive end, the month and day ("MM-dd") of a date; other
// texts keep their first eight characters.
QString shortBarLabel(const QString &label);

} // namespace ChartModel
