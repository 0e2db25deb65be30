#include "core/utils/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

TEST(Money, RoundCentsTakesHalvesAwayFromZero)
{
    struct Case { double in; double out; };
    const Case cases[] = {
        {0.125, 0.13},   {-0.125, -0.13}, {1.005, 1.01},   // 1.005 is stored as 1.00499…
        {-1.005, -1.01}, {2.675, 2.68},   {-2.675, -2.68}, {0.124999, 0.12}, {1.004999, 1.00},
        {10.0, 10.0},    {0.1 + 0.2, 0.3}, {1234.567, 1234.57}, {1234567.895, 1234567.90},
        {33.335 * 3, 100.01}, {0.015, 0.02}, {10.0049, 10.0},
        {0.0, 0.0},      {-0.004, 0.0},
    };
    // Exact equality: a figure off by one unit in the last place is a different amount to a
    // comparison of totals.
    for (const Case &c : cases)
        EXPECT_EQ(roundCents(c.in), c.out) << c.in;
}

TEST(Money, FixedTextHasTwoDecimalsAndNoNegativeZero)
{
    struct Case { double in; const char *out; };
    const Case cases[] = {
        {0.125, "0.13"},     {12.5, "12.50"},   {-7.005, "-7.01"}, {1234567.891, "1234567.89"},
        {1.005, "1.01"},     {-1.005, "-1.01"}, {2.675, "2.68"},   {12, "12.00"},
        {7.749999999999, "7.75"},
        {-0.0, "0.00"},      {-0.004, "0.00"},  {0, "0.00"},
        {std::numeric_limits<double>::quiet_NaN(), "0.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fixedMoneyText(c.in), QString::fromLatin1(c.out)) << c.in;
    EXPECT_DOUBLE_EQ(fixedMoney(2.675), 2.68);
    EXPECT_FALSE(std::signbit(fixedMoney(-0.001)));
}

// A payment booked at its fixed amount and a cart rounded to cents must never disagree by a cent.
TEST(Money, FixedAmountEqualsCentRoundingEverywhere)
{
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<qint64> mills(-100'000'000, 100'000'000);
    for (int i = 0; i < 20000; ++i) {
        const double x = static_cast<double>(mills(random)) / 1000; // three decimals, many ties
        ASSERT_EQ(fixedMoney(x), roundCents(x)) << "x=" << x;
        ASSERT_EQ(roundCents(roundCents(x)), roundCents(x)) << "x=" << x;
    }
}
