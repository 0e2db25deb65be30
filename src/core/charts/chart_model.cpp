/*
 * Turns an index into a palette colour, a largest value into an axis scale, and sales rows into
 * one bar per calendar day. The day overload taking a time converts it to a local date and hands
 * over to the one taking a date, which sums nothing: it looks up each day, tracks the largest
 * value and passes that to the scale code. Nothing is kept between calls.
 */
#include "core/charts/chart_model.h"

#include "core/utils/fmt.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace ChartModel {

namespace {
constexpr std::array<QRgb, 8> kChartPaletteRgb = {0x13928C, 0x0B6863, 0x3BAEA7, 0x475569,
                                                  0xA5DCD7, 0xEF4B45, 0x94A3B8, 0x0F7F7A};

// C++ keeps the sign in a remainder, so the second step lifts negatives into range: -1 gives -1,
// then 7, the last colour.
int paletteSlot(int index)
{
    const int n = int(kChartPaletteRgb.size());
    return ((index % n) + n) % n;
}
} // namespace

QColor chartPalette(int index)
{
    return QColor::fromRgb(kChartPaletteRgb[size_t(paletteSlot(index))]);
}

QString chartPaletteName(int index)
{
    return chartPalette(index).name();
}

double niceStep(double wanted)
{
    // The negated test also catches NaN; zero would shrink the base to nothing and give a step of
    // 0.
    if (!(wanted > 0) || !std::isfinite(wanted))
        return 1;
    double base = 1;
    while (wanted > 10 * base)
        base *= 10;
    while (wanted < base)
        base /= 10;
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (wanted <= m * base + 1e-9)
            return m * base;
    }
    return 10 * base;
}

Scale scaleFor(double max)
{
    if (max == 0 || !std::isfinite(max))
        return {100, 100};
    // For a maximum of 1000, 220 is wanted and the step becomes 250; 1100 / 250 = 4.4 rounds up to
    // 5 steps, so the axis ends at 1250.
    const double step = niceStep(1.1 * max / 5);
    // A quotient of decimals can land a hair above a whole number (5.000000000000001), which
    // would add an empty step on top: round it to nine places first.
    const double steps = std::ceil(std::round(1.1 * max / step * 1e9) / 1e9);
    return {step, steps * step};
}

DayBars lastDays(const json::array &rows, const QDate &today, int count)
{
    QHash<QString, double> byDay;
    for (const json::value &row : rows) {
        const json::object *map = row.if_object();
        if (!map)
            continue;
        const json::value *day = Json::find(*map, "day");
        // Ten characters drop a time of day; a row without a day lands under the empty key.
        const QString key = day ? Json::text(*day).left(10) : QString();
        const json::value *total = Json::find(*map, "total");
        byDay.insert(key, total ? Fmt::toDouble(*total) : 0);
    }

    DayBars bars;
    for (int n = count - 1; n >= 0; --n) {
        const QString key = Fmt::apiDate(today.addDays(-n));
        const double value = byDay.value(key, 0);
        bars.keys << key;
        bars.values.push_back(value);
        bars.max = std::max(bars.max, value);
    }
    bars.scale = scaleFor(bars.max);
    return bars;
}

DayBars lastDays(const json::array &rows, const QDateTime &now, int count)
{
    return lastDays(rows, now.toLocalTime().date(), count);
}

bool dayLabelShown(int index)
{
    // With 30 bars this labels 0, 4, 9 and so on to 29, so today has a label.
    return index == 0 || index % 5 == 4;
}

QString dayLabel(const QString &key)
{
    return key.mid(5, 5);
}

QString shortBarLabel(const QString &label)
{
    if (label.size() <= 8)
        return label;
    if (!label.contains(u'-'))
        return label.left(8);
    // A date ("2026-03-02") or a date and time: the month and day tell bars apart.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-(\\d{2}-\\d{2})"));
    const QRegularExpressionMatch match = date.match(label);
    if (match.hasMatch())
        return match.captured(1);
    // Any other dashed text ("PUR-000123"): its end, which is what differs between rows.
    return label.right(8);
}

} // namespace ChartModel
