/*
 * Checks the arithmetic behind a bar chart of daily totals. JSON rows and the current day go into
 * lastDays, which gives back thirty date keys, thirty values, their maximum and an axis scale with
 * a round step. The label and palette helpers need just a bar's index or text, so they are tested
 * apart from the rows.
 */
#include "core/charts/chart_model.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace ChartModel;

TEST(ChartModel, NiceStepRoundsUpToOneTwoTwoAndAHalfOrFive)
{
    // The leading digits pick the step: 22 goes to 25 and 220 to 250, but 0.11 goes to 0.2 because
    // 2 comes before 2.5. A value that is already round, such as 100, stays as it is.
    const struct
    {
        double wanted, step;
    } cases[] = {{1.54, 2}, {22, 25}, {220, 250}, {0.11, 0.2}, {100, 100}, {1, 1}, {10, 10},
                 {10.5, 20}, {0.3, 0.5}, {3, 5}, {7, 10}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(niceStep(c.wanted), c.step) << c.wanted;
}

TEST(ChartModel, ScaleGivesAboutFiveStepsWithHeadRoom)
{
    // The figures fit this sum: 1.1 times the maximum, divided by five and rounded up to a nice
    // step. 1000 gives 220, so 250, and five steps of that clear 1100 at 1250.
    const struct
    {
        double max, step, maxY;
    } cases[] = {{1000, 250, 1250}, {7, 2, 8}, {0, 100, 100}, {0.5, 0.2, 0.6}, {100, 25, 125}};
    for (const auto &c : cases) {
        const Scale scale = scaleFor(c.max);
        EXPECT_DOUBLE_EQ(scale.step, c.step) << c.max;
        EXPECT_NEAR(scale.maxY, c.maxY, 1e-9) << c.max;
    }
}

TEST(ChartModel, DaysIndexRowsByDateAndLaterRowsWin)
{
    const json::array rows = {
        json::object{{"day", "2026-03-02"}, {"total", 10}},
        json::object{{"day", "2026-03-02T18:00:00"}, {"total", "150.5"}}, // a later row, with a time
        json::object{{"day", "2026-03-01"}, {"total", "lots"}},
        json::object{{"day", "2025-12-01"}, {"total", 9999}}, // outside the days
        json::object{{"day", "2026-02-20"}, {"total", 40}},
    };
    const DayBars bars = lastDays(rows, QDate(2026, 3, 2));
    // Fatal checks, because reading values[29] from a shorter list would run past its end.
    ASSERT_EQ(bars.keys.size(), 30);
    ASSERT_EQ(bars.values.size(), 30u);
    EXPECT_EQ(bars.keys.first(), QStringLiteral("2026-02-01"));
    EXPECT_EQ(bars.keys.last(), QStringLiteral("2026-03-02"));
    EXPECT_DOUBLE_EQ(bars.values[29], 150.5);
    EXPECT_DOUBLE_EQ(bars.values[28], 0);
    EXPECT_DOUBLE_EQ(bars.values[19], 40); // 20 February
    // The 9999 from December must not count here, or it would stretch the axis.
    EXPECT_DOUBLE_EQ(bars.max, 150.5);
    EXPECT_DOUBLE_EQ(bars.scale.step, 50);
    EXPECT_DOUBLE_EQ(bars.scale.maxY, 200);
}

TEST(ChartModel, EmptyRowsGiveThirtyEmptyBarsOnAHundredAxis)
{
    const DayBars bars = lastDays(json::array{}, QDate(2026, 1, 15));
    EXPECT_EQ(bars.keys.size(), 30);
    EXPECT_EQ(bars.max, 0);
    EXPECT_DOUBLE_EQ(bars.scale.step, 100);
    EXPECT_DOUBLE_EQ(bars.scale.maxY, 100);
}

// Stepping back 24 hours from a time just after midnight lands on the day before once the
// clock has moved forward in between: every day must still appear once, in order.
TEST(ChartModel, DaysStayWholeAcrossAClockChange)
{
    // A null array means TZ was unset, which is not the same as set but empty; the restore below
    // depends on the difference.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Africa/Cairo");
    tzset();
    // 00:30 in Cairo on 5 May 2026, eleven days after the clocks went forward.
    const QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(21, 30), QTimeZone::utc()).toLocalTime();
    ASSERT_EQ(now.date(), QDate(2026, 5, 5)) << "the time zone was not applied";
    const DayBars bars = lastDays(json::array{}, now);
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();

    ASSERT_EQ(bars.keys.size(), 30);
    // 5 May less 29 days.
    QDate expected(2026, 4, 6);
    for (const QString &key : bars.keys) {
        EXPECT_EQ(key, expected.toString(Qt::ISODate));
        expected = expected.addDays(1);
    }
}

TEST(ChartModel, DayLabelsSitUnderEveryFifthBar)
{
    QList<int> labelled;
    for (int i = 0; i < 30; ++i)
        if (dayLabelShown(i))
            labelled << i;
    EXPECT_EQ(labelled, (QList<int>{0, 4, 9, 14, 19, 24, 29}));
    EXPECT_EQ(dayLabel(QStringLiteral("2026-03-02")), QStringLiteral("03-02"));
}

TEST(ChartModel, BarLabelsAreCutToEightCharacters)
{
    // Plain text keeps its first eight characters, while the purchase number keeps its last eight
    // and so its digits.
    const struct
    {
        const char *label, *shown;
    } cases[] = {
        {"Bread", "Bread"},
        {"Chocolate bar", "Chocolat"},
        {"2026-03-02", "03-02"},
        {"2026-03-02 14:00", "03-02"},
        {"PUR-000123", "R-000123"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortBarLabel(QString::fromUtf8(c.label)), QString::fromUtf8(c.shown)) << c.label;
}

TEST(ChartModel, PaletteRepeatsEveryEightColours)
{
    EXPECT_EQ(chartPaletteName(0), QStringLiteral("#13928c"));
    EXPECT_EQ(chartPaletteName(5), QStringLiteral("#ef4b45"));
    EXPECT_EQ(chartPalette(8), chartPalette(0));
    // A plain -1 % 8 is -1 in C++, so negative indexes need their own wrap.
    EXPECT_EQ(chartPalette(-1), chartPalette(7));
}
