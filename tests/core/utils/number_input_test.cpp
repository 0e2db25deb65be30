/*
 * Pins how typed text becomes a number: parsing to an optional double, tidying to the shortest
 * text, and filtering edits down to Latin digits with one point. The tables compare optionals, so
 * a refusal stays distinct from an empty text. The last tests run the same filter through the Qt
 * validator, first called directly and then reached by key events sent to a QLineEdit.
 */
#include "core/utils/number_input.h"
#include "support/utf8.h"

#include <QLineEdit>
#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {
} // namespace

TEST(NumberInput, ParseMakesDigitsLatin)
{
    struct Case { const char *in; std::optional<double> out; };
    const Case cases[] = {
        {"١٢", 12},       {"۱۲.۵", 12.5},  {" 7.25 ", 7.25}, {"-3", -3},
        {"١٢٫٥", std::nullopt},            // the Arabic separator is the input filter's job
        {"12,5", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
        {"-", std::nullopt},    {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NumberInput::parse(u8(c.in)), c.out) << c.in;
}

TEST(NumberInput, TidyShowsTheShortestNumber)
{
    // Text that does not parse comes back as it was, like "1.2.3", but a lone sign or point is
    // cleared. The 21-digit and 0.0001 rows rule out exponent notation.
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"5.0", "5"},     {"12", "12"},     {"12.50", "12.5"}, {"0.10", "0.1"},
        {"-", ""},        {" . ", ""},      {"abc", "abc"},    {"1.2.3", "1.2.3"},
        {"١٢٫٥", "١٢٫٥"}, {"٣.٥٠", "3.5"},  {"-0", "0"},       {"-7.000", "-7"},
        {"100000000000000000000", "100000000000000000000"},    {"0.0001", "0.0001"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NumberInput::tidy(u8(c.in)), u8(c.out)) << c.in;
}

TEST(NumberInputFormatter, PatternFollowsDecimalsAndSign)
{
    // Every part of the pattern is optional because it judges half-typed text: "" and "12." have
    // to pass on the way to "12.5". Zero decimals drops the whole fraction group, so even the
    // point is refused.
    EXPECT_EQ(NumberInputFormatter().pattern(), u8("^\\d*(\\.\\d{0,2})?$"));
    EXPECT_EQ(NumberInputFormatter(3, true).pattern(), u8("^-?\\d*(\\.\\d{0,3})?$"));
    EXPECT_EQ(NumberInputFormatter(0).pattern(), u8("^\\d*$"));
    EXPECT_EQ(NumberInputFormatter(0, true).pattern(), u8("^-?\\d*$"));
}

TEST(NumberInputFormatter, EditsAreConvertedOrRefused)
{
    // In shown, std::nullopt means the edit is refused, while an empty string is an accepted edit
    // that leaves the field empty.
    struct Case { int decimals; bool allowSigned; const char *typed; std::optional<QString> shown; };
    const Case cases[] = {
        {2, false, "١٢٫٥", u8("12.5")},     // Arabic digits and separator
        {2, false, "۱۲,۵", u8("12.5")},     // Eastern digits, comma as the point
        {2, false, "12,345", std::nullopt}, // becomes 12.345: three decimals
        {2, false, "12.34", u8("12.34")},
        {2, false, "12.", u8("12.")},
        {2, false, ".5", u8(".5")},
        {2, false, "", u8("")},
        {2, false, "-", std::nullopt},
        {2, true, "-", u8("-")},
        {2, true, "-٣.٢", u8("-3.2")},
        {2, true, "--3", std::nullopt},
        {2, false, "1.2.3", std::nullopt},
        {2, false, "12a", std::nullopt},
        {2, false, "12\n", std::nullopt},   // a pasted line break is not a number
        {2, false, " 12", std::nullopt},
        {0, false, "12.", std::nullopt},
        {0, false, "١٢٣", u8("123")},
        {3, false, "0.125", u8("0.125")},
    };
    for (const Case &c : cases) {
        const NumberInputFormatter formatter(c.decimals, c.allowSigned);
        EXPECT_EQ(formatter.filter(u8(c.typed)), c.shown) << c.typed << " decimals " << c.decimals;
        // A refused edit keeps what the field held before.
        EXPECT_EQ(formatter.formatEditUpdate(u8("7"), u8(c.typed)), c.shown.value_or(u8("7"))) << c.typed;
    }
}

TEST(NumberInputFormatter, ValidatorRewritesInPlaceAndKeepsTheCursor)
{
    NumberInputValidator validator(2, false);
    QString text = u8("١٢٫٥");
    // Each Arabic character is replaced by one Latin character, so position 3, just after the
    // separator, still names the same place in "12.5".
    int pos = 3;
    EXPECT_EQ(validator.validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(text, u8("12.5"));
    EXPECT_EQ(pos, 3);

    QString refused = u8("12.345");
    // Invalid, not Intermediate: a QLineEdit drops input that its validator calls Invalid but
    // would let an Intermediate text stand.
    EXPECT_EQ(validator.validate(refused, pos), QValidator::Invalid);
}

namespace {
// Types each character as a key press carrying its text, as an Arabic keyboard layout does.
void type(QLineEdit &field, const QString &text)
{
    for (const QChar c : text) {
        // The key code is unknown on purpose, so only the event's text tells the field which
        // character was typed. sendEvent returns after delivery, so each character is validated
        // before the next arrives.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&field, &press);
    }
}
} // namespace

TEST(NumberInputFormatter, TypingIntoALineEdit)
{
    QLineEdit field;
    NumberInputValidator validator(2, false);
    field.setValidator(&validator);
    type(field, u8("١٢٫٥"));
    EXPECT_EQ(field.text(), u8("12.5"));
    type(field, u8("67")); // a third decimal is refused, the field keeps 12.56
    EXPECT_EQ(field.text(), u8("12.56"));
    // The cursor is at the end, so this would make "12.56-", which the pattern refuses.
    type(field, u8("-"));
    EXPECT_EQ(field.text(), u8("12.56"));
}
