/*
 * Checks the form validators through the optional message they return: std::nullopt means the
 * input passes, and a text is what the user would read. Each Validators is built on an
 * AppLocalizations, so the same rules are tried with English, Egyptian and standard Arabic
 * wording. Comparing whole messages also shows which rule answered, such as a missing value as
 * opposed to a malformed one.
 */
#include "core/utils/validators.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

namespace {

// Naming the language here keeps the expected messages independent of the machine's own locale.
const AppLocalizations &english()
{
    return AppLocalizations::forLocale(QLocale(QLocale::English));
}

} // namespace

TEST(Validators, Phone)
{
    const Validators v(english());
    const QString message = u8("Valid Egyptian mobile (11 digits)");
    // The optional flag excuses only a missing number. Outer spaces are ignored, but the row with
    // a line break shows that the whole text must match, not just its first line.
    struct Case { const char *text; bool optional; std::optional<QString> result; };
    const Case cases[] = {
        {"01012345678", false, std::nullopt}, {"01112345678", false, std::nullopt},
        {"01212345678", false, std::nullopt}, {"01512345678", false, std::nullopt},
        {" 01012345678 ", false, std::nullopt},
        {"0101234567", false, message},       // one digit short
        {"01312345678", false, message},      // no such network
        {"010123456789", false, message},
        {"01012345678\n0", false, message},
        {"٠١٠١٢٣٤٥٦٧٨", false, message},      // the field makes digits Latin before this
        {"", true, std::nullopt},
        {"  ", false, u8("Required")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(v.phone(u8(c.text), c.optional), c.result) << c.text;
    // An absent value is treated like an empty one.
    EXPECT_EQ(v.phone(std::nullopt, true), std::nullopt);
}

TEST(Validators, RequiredEmailPasswordNumber)
{
    const Validators v(english());
    EXPECT_EQ(v.required(u8("  ")), u8("Required"));
    EXPECT_EQ(v.required(std::nullopt), u8("Required"));
    EXPECT_EQ(v.required(u8(" x ")), std::nullopt);

    EXPECT_EQ(v.email(u8(" ")), u8("Required"));
    EXPECT_EQ(v.email(u8(" owner@shop.eg ")), std::nullopt);
    // In turn: no dot in the domain, a space before the @, nothing before the @, two @ signs, and
    // a space inside the domain.
    for (const char *bad : {"owner@shop", "owner shop@x.eg", "@shop.eg", "a@b@c.eg", "owner@shop .eg"})
        EXPECT_EQ(v.email(u8(bad)), u8("Invalid email")) << bad;

    // Passwords are not trimmed, unlike the email above, so the trailing space counts as the
    // eighth character.
    EXPECT_EQ(v.password(u8("1234567 ")), std::nullopt); // seven characters and a space
    EXPECT_EQ(v.password(u8("1234567")), u8("At least 8 characters"));
    EXPECT_EQ(v.password(std::nullopt), u8("At least 8 characters"));

    EXPECT_EQ(v.number(u8(" 12.5 ")), std::nullopt);
    EXPECT_EQ(v.number(u8("-3")), std::nullopt);
    EXPECT_EQ(v.number(u8("")), u8("Required"));
    EXPECT_EQ(v.number(u8("12a")), u8("Enter a valid number"));
    // NumberInput::parse reads this same text as 12, but the validator accepts Latin digits only.
    EXPECT_EQ(v.number(u8("١٢")), u8("Enter a valid number"));
    EXPECT_EQ(v.optionalNumber(u8(" ")), std::nullopt);
    EXPECT_EQ(v.optionalNumber(u8("x")), u8("Enter a valid number"));
}

TEST(Validators, MessagesFollowTheLanguage)
{
    // Arabic with no territory named gets the Egyptian wording; naming Saudi Arabia selects the
    // standard one.
    const Validators egyptian(AppLocalizations::forLocale(QLocale(QLocale::Arabic)));
    const Validators standard(AppLocalizations::forLocale(QLocale(QLocale::Arabic, QLocale::SaudiArabia)));
    EXPECT_EQ(egyptian.phone(u8("1")), u8("رقم موبايل مصري صحيح (11 رقم)"));
    EXPECT_EQ(standard.phone(u8("1")), u8("رقم جوال مصري صحيح (11 رقماً)"));
    EXPECT_EQ(egyptian.password(u8("")), u8("كلمة السر لازم 8 حروف على الأقل"));
    EXPECT_EQ(standard.password(u8("")), u8("يجب ألا تقل كلمة المرور عن 8 أحرف"));
    // Standard Arabic has no wording of its own here: it keeps the Egyptian one.
    EXPECT_EQ(standard.required(u8("")), u8("مطلوب"));
    EXPECT_EQ(egyptian.email(u8("x")), u8("الإيميل مش صحيح"));
    EXPECT_EQ(standard.number(u8("x")), u8("اكتب رقماً صحيحاً"));
}
