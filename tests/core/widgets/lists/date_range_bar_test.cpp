/*
 * Checks which dates a DateRangeBar reports for its presets and for a range chosen in a picker.
 * The Bar helper pins the time, builds the real bar on that clock and keeps the last reported
 * range with a count of reports, so a case picks a preset and compares strings. ZoneGuard switches
 * the local time zone for the case that crosses a clock change. The picker is replaced by a
 * coroutine that answers at once, and settle() lets the bar take up its answer.
 */
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/lists/date_range_bar.h"
#include "support/fake_clock.h"
#include "support/widget_helpers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

// Cases name only the options they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cstdlib>
#include <ctime>

namespace {

struct PresetCase
{
    const char *name;
    // Left empty by the clock change cases, which share one moment of their own.
    QDate today;
    DatePreset preset;
    QString from, to;
};

// The bar with today pinned; records what it reports.
struct Bar
{
    // The callback captures this, so a Bar has to stay where it was built; a copy would go on
    // reporting into the original.
    explicit Bar(QDateTime now, DateRangeBar::Picker picker = {})
        : clock(now),
          bar({.onChanged =
                   [this](std::optional<QString> f, std::optional<QString> t) {
                       from = f;
                       to = t;
                       ++reports;
                   },
               .initial = DatePreset::all,
               .allowAll = true,
               .clock = &clock,
               .picker = std::move(picker)})
    {
    }

    struct PinnedClock : FakeClock
    {
        // The time is set in the constructor because the bar is built right after the clock, with
        // no chance to set it in between.
        explicit PinnedClock(const QDateTime &at) { setNow(at); }
    };

    // Declaration order matters here. These fields and the clock come before the bar, so they are
    // ready when its constructor runs, and a report made during construction would be counted.
    std::optional<QString> from, to;
    int reports = 0;
    PinnedClock clock;
    DateRangeBar bar;
};

// Local time follows TZ while the guard lives.
class ZoneGuard
{
public:
    // qgetenv gives an empty value both for an unset variable and for an empty one, so m_had
    // records which it was and the destructor can restore it exactly.
    explicit ZoneGuard(const char *zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library takes up the changed TZ through tzset(), so it is called here and again
        // after the old value is back.
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(DateRangeBar, PresetsGiveWholeCalendarDays)
{
    // A week is today and the six days before it, so 15 March gives 9 to 15 March. A month ends
    // today, not on its last day, while last month is a full one: 31 May gives 1 to 30 April
    // although April has no 31st.
    const PresetCase cases[] = {
        {"today", {2024, 3, 15}, DatePreset::today, "2024-03-15", "2024-03-15"},
        {"yesterday", {2024, 3, 15}, DatePreset::yesterday, "2024-03-14", "2024-03-14"},
        {"yesterday across a month", {2024, 3, 1}, DatePreset::yesterday, "2024-02-29", "2024-02-29"},
        {"week", {2024, 3, 15}, DatePreset::week, "2024-03-09", "2024-03-15"},
        {"month", {2024, 3, 15}, DatePreset::month, "2024-03-01", "2024-03-15"},
        {"last month, leap February", {2024, 3, 15}, DatePreset::lastMonth, "2024-02-01", "2024-02-29"},
        {"last month in January", {2024, 1, 10}, DatePreset::lastMonth, "2023-12-01", "2023-12-31"},
        {"last month of a 30-day month", {2023, 5, 31}, DatePreset::lastMonth, "2023-04-01", "2023-04-30"},
    };
    for (const PresetCase &c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar(QDateTime(c.today, QTime(10, 0)));
        bar.bar.pick(c.preset);
        EXPECT_EQ(bar.from, c.from);
        EXPECT_EQ(bar.to, c.to);
        EXPECT_EQ(bar.bar.selected(), c.preset);
    }
}

// Egypt moved its clocks forward at midnight starting 28 April 2023: that day had 23 hours.
// Counting 24-hour spans back from the next midnight lands an hour into the 27th's evening.
TEST(DateRangeBar, ASummerTimeChangeDoesNotShiftTheDays)
{
    // Must come before the dates below, whose offsets are worked out in local time.
    ZoneGuard cairo("Africa/Cairo");
    const QDateTime before(QDate(2023, 4, 27), QTime(12, 0));
    const QDateTime after(QDate(2023, 4, 29), QTime(12, 0));
    // Noon on either side of the change has different offsets if the zone is known. Equal offsets
    // mean there is no change to test.
    if (before.offsetFromUtc() == after.offsetFromUtc())
        GTEST_SKIP() << "no Africa/Cairo zone data on this machine";

    // Half past midnight is the telling moment: 24 hours earlier is 23:30 on the 27th, so
    // subtracting hours would skip the 28th altogether.
    const QDateTime justAfterMidnight(QDate(2023, 4, 29), QTime(0, 30));
    const PresetCase cases[] = {
        {"yesterday", {}, DatePreset::yesterday, "2023-04-28", "2023-04-28"},
        {"week", {}, DatePreset::week, "2023-04-23", "2023-04-29"},
        {"today", {}, DatePreset::today, "2023-04-29", "2023-04-29"},
    };
    for (const PresetCase &c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar(justAfterMidnight);
        bar.bar.pick(c.preset);
        EXPECT_EQ(bar.from, c.from);
        EXPECT_EQ(bar.to, c.to);
    }
}

TEST(DateRangeBar, AllReportsNoneAndShowingTheInitialChoiceReportsNothing)
{
    Bar bar(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    EXPECT_EQ(bar.reports, 0);
    EXPECT_TRUE(bar.bar.chip(DatePreset::all)->isSelected());

    // Today fills both dates first, so the empty values below show that picking all cleared them
    // and not that they were never set.
    bar.bar.pick(DatePreset::today);
    bar.bar.pick(DatePreset::all);
    EXPECT_EQ(bar.reports, 2);
    EXPECT_EQ(bar.from, std::nullopt);
    EXPECT_EQ(bar.to, std::nullopt);

    DateRangeBar noAll({.onChanged = {}, .initial = DatePreset::today, .allowAll = false});
    // A preset that is not offered has no chip, and asking for it gives null.
    EXPECT_EQ(noAll.chip(DatePreset::all), nullptr);
    EXPECT_TRUE(noAll.chip(DatePreset::today)->isSelected());
}

TEST(DateRangeBar, ACustomRangeIsAskedWithinItsLimitsAndRemembered)
{
    // What the picker will return, read each time it opens. Empty stands for a dismissed picker.
    std::optional<DateRange> answer;
    std::optional<DateRange> opened;
    QDate first, last;
    const auto picker = [&](QWidget *, std::optional<DateRange> initial, QDate f, QDate l)
        -> QCoro::Task<std::optional<DateRange>> {
        opened = initial;
        first = f;
        last = l;
        co_return answer;
    };
    Bar bar(QDateTime(QDate(2024, 3, 15), QTime(9, 0)), picker);
    bar.bar.pick(DatePreset::week);

    // Dismissed: nothing changes.
    bar.bar.pick(DatePreset::custom);
    TestUi::settle();
    EXPECT_EQ(first, QDate(2020, 1, 1));
    // The last day on offer is the day after today, here 16 March.
    EXPECT_EQ(last, QDate(2024, 3, 16));
    EXPECT_EQ(bar.bar.selected(), DatePreset::week);
    // The one report is from the week picked above; the dismissed picker added none.
    EXPECT_EQ(bar.reports, 1);

    answer = DateRange{{2024, 2, 3}, {2024, 2, 10}};
    bar.bar.pick(DatePreset::custom);
    TestUi::settle();
    EXPECT_EQ(bar.bar.selected(), DatePreset::custom);
    EXPECT_EQ(bar.from, "2024-02-03");
    EXPECT_EQ(bar.to, "2024-02-10");
    EXPECT_TRUE(bar.bar.chip(DatePreset::custom)->text().contains(QStringLiteral(" - ")));

    bar.bar.pick(DatePreset::custom);
    TestUi::settle();
    // The answer has not changed since, so this shows that the picker opens on the range chosen
    // before, 3 to 10 February.
    EXPECT_EQ(opened, answer);
}
