/*
 * Pins the exact text Fmt gives for amounts, quantities and dates, and what it reads back from ISO
 * texts and JSON values. Missing or unreadable input yields a fallback rather than an error: "0"
 * for amounts, a dash for dates, an empty optional from parse. Two settings are shared by the
 * whole process, the date locale and the TZ variable, so tests that change them must restore them
 * or later tests see the wrong language or zone.
 */
#include "core/utils/fmt.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The invisible left-to-right mark, which keeps a sign on the left of its number inside
// right-to-left text. It is part of the expected strings, so a failure can show two texts that
// look alike.
const QString LRM = QString(QChar(0x200E));
const QString DASH = QString(QChar(0x2014));


// The date-format locale is process-wide: every test that changes it puts it back.
class FmtDates : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = Fmt::dateLocale(); }
    void TearDown() override { Fmt::setDateLocale(m_saved); }

private:
    QString m_saved;
};

} // namespace

TEST(FmtAmounts, MoneyGroupsRoundsAndMarksTheMinus)
{
    struct Case { std::optional<double> in; QString out; };
    // Results are as if rounded to two decimals first, then grouped and stripped of trailing
    // zeros: 999.999 becomes 1000.00, then 1,000. 0.125 is exact in binary, so it is a true tie,
    // which rounding to even would turn into 0.12.
    const Case cases[] = {
        {1234.5, u8("1,234.5")},
        {1234.567, u8("1,234.57")},
        {0.125, u8("0.13")},               // a tie goes away from zero
        {-0.125, LRM + u8("-0.13")},
        {1234567.0, u8("1,234,567")},
        {100.10, u8("100.1")},
        {999.999, u8("1,000")},
        {-5, LRM + u8("-5")},
        {-1234.5, LRM + u8("-1,234.5")},
        {-0.0, u8("0")},
        {0, u8("0")},
        {std::nullopt, u8("0")},
        {-0.004, u8("0")},                 // rounds to zero: no "-0"
        {std::numeric_limits<double>::quiet_NaN(), u8("0")},
    };
    // The -999 only labels the empty case in a failure message; it is not passed to Fmt.
    for (const Case &c : cases)
        EXPECT_EQ(Fmt::money(c.in), c.out) << (c.in ? *c.in : -999);
}

TEST(FmtAmounts, CurrencyFollowsAfterASpace)
{
    EXPECT_EQ(Fmt::money(1500, u8("EGP")), u8("1,500 EGP"));
    // The mark goes before the minus, and the currency stays last even when it is Arabic.
    EXPECT_EQ(Fmt::money(-2.5, u8("ج.م")), LRM + u8("-2.5 ج.م"));
    EXPECT_EQ(Fmt::money(std::nullopt, u8("EGP")), u8("0 EGP"));
}

TEST(FmtAmounts, QuantitiesKeepThreeDecimals)
{
    struct Case { std::optional<double> in; QString out; };
    // 0.0625 is the exact tie for three decimals, going up to 0.063. -0.0001 rounds to zero and
    // loses both its minus and its mark.
    const Case cases[] = {
        {2.5, u8("2.5")},     {3, u8("3")},           {1.23456, u8("1.235")},
        {0.0625, u8("0.063")}, {12345.25, u8("12,345.25")}, {-1.5, LRM + u8("-1.5")},
        {-0.0001, u8("0")},   {std::nullopt, u8("0")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Fmt::qty(c.in), c.out) << (c.in ? *c.in : -999);
}

TEST(FmtAmounts, PlainFormsHaveNoMark)
{
    // Grouping and the minus stay; only the invisible mark is dropped.
    EXPECT_EQ(Fmt::plainMoney(-1234.5), u8("-1,234.5"));
    EXPECT_EQ(Fmt::plainQty(-2.25), u8("-2.25"));
    EXPECT_EQ(Fmt::plainMoney(-0.0), u8("0"));
}

TEST(FmtAmounts, SignedPutsTheDirectionFromTheFlag)
{
    EXPECT_EQ(Fmt::signed_(false, 20), LRM + u8("-20"));
    EXPECT_EQ(Fmt::signed_(true, 1234.5), LRM + u8("+1,234.5"));
    // Zero keeps its plus here, unlike money, which shows a bare 0.
    EXPECT_EQ(Fmt::signed_(true, 0), LRM + u8("+0"));
    // A caller that passes a signed amount still gets one sign.
    EXPECT_EQ(Fmt::signed_(false, -20), LRM + u8("-20"));
}

TEST_F(FmtDates, ArabicMonthNamesWithLatinDigits)
{
    Fmt::setDateLocale(u8("ar"));
    const QDateTime afternoon(QDate(2024, 1, 5), QTime(15, 5));
    // The Arabic locale supplies the month names and the afternoon letter, while digits stay Latin
    // and the hour runs on twelve: 15:05 is 3:05.
    EXPECT_EQ(Fmt::date(afternoon), u8("5 يناير 2024"));
    EXPECT_EQ(Fmt::dateTime(afternoon), u8("5 يناير 2024 - 3:05 م"));
    EXPECT_EQ(Fmt::time(afternoon), u8("3:05 م"));
    EXPECT_EQ(Fmt::month(QDate(2024, 12, 1)), u8("ديسمبر 2024"));
    EXPECT_EQ(Fmt::date(u8("2023-11-20")), u8("20 نوفمبر 2023"));
    EXPECT_EQ(Fmt::dateLocale(), u8("ar"));
}

TEST_F(FmtDates, EnglishPatterns)
{
    Fmt::setDateLocale(u8("en"));
    const QDateTime morning(QDate(2024, 3, 9), QTime(9, 7));
    EXPECT_EQ(Fmt::date(morning), u8("9 Mar 2024"));
    EXPECT_EQ(Fmt::dateTime(morning), u8("9 Mar 2024 - 9:07 AM"));
    // Hour 0 is written as 12, not 0.
    EXPECT_EQ(Fmt::time(QDateTime(QDate(2024, 3, 9), QTime(0, 30))), u8("12:30 AM"));
    // The month form spells the name out, where the date form shortens it to Mar.
    EXPECT_EQ(Fmt::month(QDate(2024, 3, 9)), u8("March 2024"));
    EXPECT_EQ(Fmt::date(QDate(2024, 3, 9)), u8("9 Mar 2024"));
}

TEST_F(FmtDates, MissingOrBadDatesShowTheDash)
{
    for (const char *code : {"en", "ar"}) {
        Fmt::setDateLocale(u8(code));
        EXPECT_EQ(Fmt::date(std::nullopt), DASH);
        EXPECT_EQ(Fmt::date(u8("not a date")), DASH);
        EXPECT_EQ(Fmt::date(u8("")), DASH);
        // Well formed, but no such day: it must not roll over into March.
        EXPECT_EQ(Fmt::date(u8("2024-02-30")), DASH);
        EXPECT_EQ(Fmt::dateTime(QDateTime()), DASH);
        EXPECT_EQ(Fmt::time(std::optional<QString>()), DASH);
        EXPECT_EQ(Fmt::month(QDate()), DASH);
    }
}

TEST_F(FmtDates, DateTimeKeepsItsOwnZone)
{
    Fmt::setDateLocale(u8("en"));
    const QDateTime utc(QDate(2024, 1, 5), QTime(23, 30), Qt::UTC);
    // A QDateTime is shown in the zone it carries, so 23:30 UTC stays 11:30 PM on any machine.
    // Texts differ: they are turned into local time first.
    EXPECT_EQ(Fmt::dateTime(utc), u8("5 Jan 2024 - 11:30 PM"));
}

// TZ set while it lives; the zone as it was is put back after (unset when it was).
class ZoneForTest
{
public:
    explicit ZoneForTest(const char *zone)
    {
        // Copied into a string because the pointer from getenv may no longer be valid once setenv
        // changes the variable.
        if (const char *was = std::getenv("TZ"))
            m_was = was;
        setenv("TZ", zone, 1);
        // Makes the C library reread TZ; setting the variable alone need not change its zone.
        tzset();
    }
    ~ZoneForTest()
    {
        if (m_was)
            setenv("TZ", m_was->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time, possibly over one set since.
    ZoneForTest(const ZoneForTest &) = delete;
    ZoneForTest &operator=(const ZoneForTest &) = delete;

private:
    // Empty means TZ was unset, which differs from being set to an empty text.
    std::optional<std::string> m_was;
};

// A text shows the local time `parse` reads it as, whichever zone the machine is in: around
// both ends of summer time, with offsets, without a zone, and unreadable.
TEST_F(FmtDates, ATextShowsTheLocalTimeItIsRead)
{
    Fmt::setDateLocale(u8("en"));
    // In New York 05:30Z and 06:30Z on 1 November both read 1:30 AM, before and after the clocks
    // go back. On 8 March the local time jumps from 1:59:59 to 3:00 between the first two texts.
    const char *const texts[] = {
        "2026-03-08T06:59:59Z", "2026-03-08T07:00:00Z", "2026-11-01T05:30:00Z", "2026-11-01T06:30:00Z",
        "2026-04-23T21:59:00Z", "2026-04-23T22:00:00Z", "2026-10-29T20:30:00Z", "2026-10-29T21:30:00Z",
        "2026-06-30T23:45:00.500Z", "2026-01-05T12:15:30+05:30", "2026-07-05T01:00:00-03:00",
        "2026-07-05T14:00:00", "2026-07-05 09:30:00", "2026-12-31T23:59:59.999", "2026-07-05",
        "2026-02-30", "2026-07-05T25:00:00", "2026-07-05T10:00:00+99:00", "not a date"};
    for (const char *zone : {"Africa/Cairo", "America/New_York", "Asia/Kolkata", "UTC"}) {
        // Skipping leaves the whole test, so zones later in the list go unchecked as well.
        if (!QTimeZone(zone).isValid())
            GTEST_SKIP() << "no zone data for " << zone;
        const ZoneForTest set(zone);
        for (const char *text : texts) {
            // The expected text is built from parse, so this proves that the two routes agree, not
            // that the local time itself is right.
            const std::optional<QDateTime> local = Fmt::parse(u8(text));
            EXPECT_EQ(Fmt::dateTime(u8(text)), local ? Fmt::dateTime(*local) : DASH) << zone << " " << text;
            EXPECT_EQ(Fmt::date(u8(text)), local ? Fmt::date(*local) : DASH) << zone << " " << text;
        }
    }
}

TEST(FmtParse, IsoTextsBecomeLocalTime)
{
    const std::optional<QDateTime> dateOnly = Fmt::parse(u8("2024-01-05"));
    ASSERT_TRUE(dateOnly);
    EXPECT_EQ(*dateOnly, QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    EXPECT_EQ(dateOnly->timeSpec(), Qt::LocalTime);

    const std::optional<QDateTime> zoned = Fmt::parse(u8("2024-01-05T10:15:30Z"));
    ASSERT_TRUE(zoned);
    // QDateTime equality compares instants, so the local spec needs its own check. Comparing in
    // UTC below keeps the test independent of the machine's zone.
    EXPECT_EQ(zoned->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(zoned->toUTC(), QDateTime(QDate(2024, 1, 5), QTime(10, 15, 30), Qt::UTC));

    const std::optional<QDateTime> offset = Fmt::parse(u8("2024-01-05T12:15:30.250+02:00"));
    ASSERT_TRUE(offset);
    // 12:15:30.250 less the two-hour offset is 10:15:30.250 UTC, milliseconds kept.
    EXPECT_EQ(offset->toUTC(), QDateTime(QDate(2024, 1, 5), QTime(10, 15, 30, 250), Qt::UTC));

    EXPECT_EQ(Fmt::parse(u8("2024-01-05 08:00:00")), QDateTime(QDate(2024, 1, 5), QTime(8, 0)));
    for (const char *bad : {"", "  ", "tomorrow", "2024-13-01", "05/01/2024"})
        EXPECT_FALSE(Fmt::parse(u8(bad))) << bad;
    EXPECT_FALSE(Fmt::parse(std::nullopt));
}

TEST(FmtParse, ServerDatesAreLatinWhateverTheLanguage)
{
    // No fixture restores the locale here, so it is done by hand; a failed EXPECT still runs on to
    // the last line.
    const QString saved = Fmt::dateLocale();
    Fmt::setDateLocale(u8("ar"));
    EXPECT_EQ(Fmt::apiDate(QDate(2024, 3, 7)), u8("2024-03-07"));
    EXPECT_EQ(Fmt::apiMonth(QDate(2024, 3, 7)), u8("2024-03"));
    Fmt::setDateLocale(saved);
}

TEST(FmtNumbers, ToDoubleAndToInt)
{
    const json::object o = Json::parseObject(
        R"({"n":7.9,"i":7,"t":"7","tf":"7.9","neg":"-3","bad":"x","b":true,"nul":null,"big":1e30,"sp":" 12 "})");
    struct Case { const char *key; double asDouble; qint64 asInt; };
    // A JSON number is cut to an integer, 7.9 to 7, but the text "7.9" gives 0. Spaces around a
    // number are ignored, and a boolean counts as 0, not 1.
    const Case cases[] = {
        {"n", 7.9, 7},    {"i", 7, 7},      {"t", 7, 7},       {"tf", 7.9, 0}, // integer syntax only
        {"neg", -3, -3},  {"bad", 0, 0},    {"b", 0, 0},       {"nul", 0, 0},
        {"sp", 12, 12},   {"missing", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(Fmt::toDouble(Json::find(o, c.key)), c.asDouble) << c.key;
        EXPECT_EQ(Fmt::toInt(Json::find(o, c.key)), c.asInt) << c.key;
    }
    // 1e30 is beyond qint64, where a plain cast would be undefined, so the result stops at the
    // maximum.
    EXPECT_EQ(Fmt::toInt(*Json::find(o, "big")), std::numeric_limits<qint64>::max());
    // Cut toward zero; rounding down would give -8.
    EXPECT_EQ(Fmt::toInt(json::value(-7.9)), -7);
    EXPECT_EQ(Fmt::toDouble(u8("NaN")), 0);
    EXPECT_EQ(Fmt::toDouble(u8("2.5")), 2.5);
    EXPECT_EQ(Fmt::toInt(u8("2.5")), 0);
}

TEST(FmtNumbers, LatinDigits)
{
    EXPECT_EQ(Fmt::latinDigits(u8("٠١٢٣٤٥٦٧٨٩")), u8("0123456789"));
    EXPECT_EQ(Fmt::latinDigits(u8("۰۱۲۳۴۵۶۷۸۹")), u8("0123456789"));
    // Only digits change: the Arabic decimal separator stays, so the result is not yet a number to
    // parse.
    EXPECT_EQ(Fmt::latinDigits(u8("سعر ١٢٫٥ EGP 7")), u8("سعر 12٫5 EGP 7"));
}
