/*
 * Checks how a 13-digit scale label is split into an item code and an amount, how that code is
 * compared with an item's, and how a stored setting selects the scale mode. The divisors of the
 * two modes, 1000 and 100, are the ones the parse cases use, so the same five digits read as a
 * weight or as a price.
 */
#include "core/scanner/scale_barcode.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase
{
    const char *code;
    int divisor;
    const char *prefix;
    const char *itemCode; // nullptr: no label
    double amount;
};

class ScaleBarcodeParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ScaleBarcodeParse, ReadsItemCodeAndValue)
{
    const ParseCase &c = GetParam();
    const auto label = ScaleBarcode::tryParse(QString::fromUtf8(c.code), c.divisor, QString::fromUtf8(c.prefix));
    // A row without an item code expects a refusal, and then there is no label to look into.
    if (!c.itemCode) {
        EXPECT_FALSE(label.has_value());
        return;
    }
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(label->itemCode(), QLatin1String(c.itemCode));
    EXPECT_DOUBLE_EQ(label->amount(), c.amount);
}

// In 2112345012508 the item code is the third to seventh digit, 12345, and the value the next
// five, 01250: divided by 1000 it is 1.25, by 100 it is 12.5. The last digit enters neither. The
// row with the prefix `-` matches its prefix and is still refused, since the code is not all
// digits.
INSTANTIATE_TEST_SUITE_P(
    Labels, ScaleBarcodeParse,
    ::testing::Values(ParseCase{"2112345012508", 1000, "2", "12345", 1.25},
                      ParseCase{"2112345012508", 100, "2", "12345", 12.5},
                      // A longer prefix does not move the item code.
                      ParseCase{"2112345012508", 1000, "21", "12345", 1.25},
                      ParseCase{"2100042000019", 1000, "2", "00042", 0.001},
                      ParseCase{"2112345000008", 1000, "2", nullptr, 0},  // value 0
                      ParseCase{"211234501250", 1000, "2", nullptr, 0},   // 12 digits
                      ParseCase{"21123450125080", 1000, "2", nullptr, 0}, // 14 digits
                      ParseCase{"2112345012508", 1000, "", nullptr, 0},   // no prefix
                      ParseCase{"2112345012508", 1000, "22", nullptr, 0}, // other prefix
                      ParseCase{"3112345012508", 1000, "2", nullptr, 0},
                      ParseCase{"21123A5012508", 1000, "2", nullptr, 0},  // not all digits
                      ParseCase{"-112345012508", 1000, "-", nullptr, 0},
                      ParseCase{"2112345012508", 0, "2", nullptr, 0}));

TEST(ScaleBarcodeMatches, NumbersCompareAsNumbersAndTheRestAsText)
{
    // Leading zeros do not count on either side: 12345 meets 0012345, and 00123 meets 123. An
    // empty or missing code matches nothing here.
    const ScaleBarcode label(QStringLiteral("12345"), 1);
    EXPECT_TRUE(label.matches(QStringLiteral("12345")));
    EXPECT_TRUE(label.matches(QStringLiteral("0012345")));
    EXPECT_FALSE(label.matches(QStringLiteral("A12")));
    EXPECT_FALSE(label.matches(QStringLiteral("12346")));
    EXPECT_FALSE(label.matches(QString()));
    EXPECT_FALSE(label.matches(std::nullopt));

    const ScaleBarcode padded(QStringLiteral("00123"), 1);
    EXPECT_TRUE(padded.matches(QStringLiteral("123")));
}

TEST(ScaleModeParse, OnlyTheTextPriceMeansPrice)
{
    const json::value price = "price";
    const json::value weight = "weight";
    const json::value number = 100;
    const json::value upper = "PRICE";
    // Whatever is not exactly the text `price` falls back to weight: another type, other letter
    // case, a null pointer or an empty optional.
    EXPECT_EQ(ScaleMode::parse(&price), ScaleMode::price);
    EXPECT_EQ(ScaleMode::parse(&weight), ScaleMode::weight);
    EXPECT_EQ(ScaleMode::parse(&number), ScaleMode::weight);
    EXPECT_EQ(ScaleMode::parse(&upper), ScaleMode::weight);
    EXPECT_EQ(ScaleMode::parse(static_cast<const json::value *>(nullptr)), ScaleMode::weight);
    EXPECT_EQ(ScaleMode::parse(std::optional<QString>(QStringLiteral("price"))), ScaleMode::price);
    EXPECT_EQ(ScaleMode::parse(std::optional<QString>()), ScaleMode::weight);

    EXPECT_EQ(ScaleMode(ScaleMode::weight).divisor(), 1000);
    EXPECT_EQ(ScaleMode(ScaleMode::price).divisor(), 100);
}

} // namespace
