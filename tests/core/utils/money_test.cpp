#include "core/utils/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Money, RoundCentsTakesHalvesAwayFromZero)
{
    struct Case { double in; double out; };
    const Case cases[] = {
        {0.125, 0.13},   {-0.125, -0.13}, {1.005, 1.01},   // 1.005 is stored as 1.00499…
        {2.675, 2.68},   {-2.675, -2.68}, {0.124999, 0.12},
        {10.0, 10.0},    {0.1 + 0.2, 0.3}, {1234.567, 1234.57},
        {0.0, 0.0},      {-0.004, 0.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(roundCents(c.in), c.out) << c.in;
}

TEST(Money, FixedTextHasTwoDecimalsAndNoNegativeZero)
{
    struct Case { double in; const char *out; };
    const Case cases[] = {
        {0.125, "0.13"},     {12.5, "12.50"},   {-7.005, "-7.01"}, {1234567.891, "1234567.89"},
        {-0.0, "0.00"},      {-0.004, "0.00"},  {0, "0.00"},
        {std::numeric_limits<double>::quiet_NaN(), "0.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fixedMoneyText(c.in), QString::fromLatin1(c.out)) << c.in;
    EXPECT_DOUBLE_EQ(fixedMoney(2.675), 2.68);
    EXPECT_FALSE(std::signbit(fixedMoney(-0.001)));
}
