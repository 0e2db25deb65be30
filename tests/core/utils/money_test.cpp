#include "core/utils/money.h"

#include <gtest/gtest.h>

#include <random>

TEST(Money, RoundCentsTakesDecimalHalvesAwayFromZero)
{
    struct Case { double in; double out; };
    const Case cases[] = {
        {1.005, 1.01},   {-1.005, -1.01}, {2.675, 2.68},    {0.125, 0.13},   {1.004999, 1.00},
        {-0.125, -0.13}, {0.0, 0.0},      {-0.004, 0.0},    {100.0, 100.0},  {1234567.895, 1234567.90},
        {0.1 + 0.2, 0.3}, {33.335 * 3, 100.01}, {-2.675, -2.68}, {0.015, 0.02}, {10.0049, 10.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roundCents(c.in), c.out) << c.in;
    EXPECT_FALSE(std::signbit(roundCents(-0.004))) << "a vanishing negative amount is plain zero";
}

TEST(Money, FixedTextHasTwoDigitsAndTiesAwayFromZero)
{
    struct Case { double in; const char *text; };
    const Case cases[] = {
        {1.005, "1.01"}, {-1.005, "-1.01"}, {2.675, "2.68"}, {0.125, "0.13"}, {-0.125, "-0.13"},
        {12, "12.00"},   {12.5, "12.50"},   {-0.001, "0.00"}, {-0.0, "0.00"}, {1e9 + 0.005, "1000000000.01"},
        {7.749999999999, "7.75"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fixedMoneyText(c.in), QLatin1String(c.text)) << c.in;
        EXPECT_EQ(fixedMoney(c.in), QString::fromLatin1(c.text).toDouble()) << c.in;
    }
}

// Booking a payment and rounding a cart must never disagree by a cent.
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
