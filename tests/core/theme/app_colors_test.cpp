/*
 * Checks how AppColors::fromHex turns optional text into an opaque colour, by running one set of
 * assertions over a table of inputs and expected values.
 */
#include "core/theme/app_colors.h"

#include <gtest/gtest.h>

namespace {

struct HexCase
{
    const char *name;
    // No text and empty text are separate inputs; both must give the fallback colour.
    std::optional<QString> text;
    QRgb expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HexCase &c, std::ostream *os)
{
    *os << c.name;
}

class FromHex : public ::testing::TestWithParam<HexCase>
{
};

TEST_P(FromHex, ReadsSixDigitsAfterTheFirstCharacter)
{
    const HexCase &c = GetParam();
    const QColor color = AppColors::fromHex(c.text);
    EXPECT_EQ(color.rgba(), c.expected) << qPrintable(color.name(QColor::HexArgb));
    EXPECT_EQ(color.alpha(), 255);
}

// Expected wherever the text cannot be read as a colour.
const QRgb kBrand = 0xFF13928C;

// The first character is dropped unread, which explains two rows: "0F7F7A" leaves only five digits
// and falls back, while "x3B82F6" leaves six and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromHex,
    ::testing::Values(HexCase{"hash_and_six", QStringLiteral("#0F7F7A"), 0xFF0F7F7A},
                      HexCase{"lower_case", QStringLiteral("#dc2626"), 0xFFDC2626},
                      HexCase{"six_without_hash", QStringLiteral("0F7F7A"), kBrand},
                      HexCase{"not_hex", QStringLiteral("#GGHHII"), kBrand},
                      HexCase{"eight_digits_take_first_six", QStringLiteral("#11223344"), 0xFF112233},
                      HexCase{"any_first_character", QStringLiteral("x3B82F6"), 0xFF3B82F6},
                      HexCase{"sign_is_not_a_digit", QStringLiteral("#-12345"), kBrand},
                      HexCase{"blank_is_not_a_digit", QStringLiteral("#12345 "), kBrand},
                      HexCase{"none", std::nullopt, kBrand},
                      HexCase{"empty", QString(), kBrand}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
