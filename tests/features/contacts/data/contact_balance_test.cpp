/*
 * Checks how a contact's balance becomes a short text and a colour, in English and Standard
 * Arabic, for positive, negative, zero and unreadable values.
 */
#include "core/l10n/app_localizations.h"
#include "features/contacts/data/contact_balance.h"
#include "support/widget_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ContactBalance, SignTextAndColour)
{
    const AppLocalizations &en = AppLocalizations::forLocale(TestUi::english());
    const AppLocalizations &sa = AppLocalizations::forLocale(TestUi::standardArabic());
    struct Case
    {
        const char *contact;
        const char16_t *english;
        const char16_t *standard;
        QColor color;
    };
    // The sign picks the wording and the colour, and the number is written without it: "-40.5"
    // becomes "You owe 40.5" in blue. Balances may come as numbers or as strings. Text that is no
    // number and an absent key both count as 0, so they read "Settled" in green.
    const Case cases[] = {
        {R"({"balance":150})", u"Owes 150", u"عليه 150", QColor(0xD9, 0x77, 0x06)},
        {R"({"balance":"-40.5"})", u"You owe 40.5", u"له 40.5", QColor(0x3B, 0x82, 0xF6)},
        {R"({"balance":0})", u"Settled", u"مسدّد", QColor(0x16, 0xA3, 0x4A)},
        {R"({"balance":"abc"})", u"Settled", u"مسدّد", QColor(0x16, 0xA3, 0x4A)},
        {R"({})", u"Settled", u"مسدّد", QColor(0x16, 0xA3, 0x4A)},
    };
    for (const Case &c : cases) {
        const json::object contact = Json::parseObject(QByteArray(c.contact));
        const ContactBalance english = ContactBalance::of(en, contact);
        EXPECT_EQ(english.text, QString::fromUtf16(c.english)) << c.contact;
        EXPECT_EQ(english.color, c.color) << c.contact;
        EXPECT_EQ(ContactBalance::of(sa, contact).text, QString::fromUtf16(c.standard)) << c.contact;
    }
}

} // namespace
