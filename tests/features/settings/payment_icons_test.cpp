/*
 * Checks which glyph a payment method is drawn with, that the icon table has unique keys, and
 * which caption a payment's reference gets by default in English and two forms of Arabic. The
 * glyph and caption lookups both take the method's key as plain text and fall back to a general
 * answer for a key they do not know.
 */
#include "core/l10n/app_localizations.h"
#include "features/settings/data/payment_icons.h"
#include "support/widget_helpers.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(PaymentIcon, RuleIconThenBuiltInThenPriceTag)
{
    const char16_t wallet = 0xE850, qr = 0xE00A, card = 0xE870, cash = 0xEF63, priceTag = 0xF05B;
    struct Case
    {
        const char *method;
        std::optional<QString> icon;
        char16_t glyph;
    };
    // Rows cover each step of the fallback: a known icon key in the rule wins, then the built-in
    // method's own glyph, then the price tag. An icon that is set but blank, as in the card row,
    // falls through just like a missing one.
    const Case cases[] = {
        {"wallet", std::nullopt, wallet},
        {"wallet", QStringLiteral("qr"), qr},
        {"cash", std::nullopt, cash},
        {"card", QString(), card},
        // A store's own method shows what its rule names, else the price tag.
        {"m_lb2k9x", QStringLiteral("qr"), qr},
        {"m_lb2k9x", std::nullopt, priceTag},
        // A key the table does not hold counts as none.
        {"wallet", QStringLiteral("rocket"), wallet},
        {"m_lb2k9x", QStringLiteral("rocket"), priceTag},
        // Keys are exact.
        {"Wallet", std::nullopt, priceTag},
    };
    for (const Case &c : cases)
        EXPECT_EQ(paymentIcon(QString::fromLatin1(c.method), c.icon), c.glyph)
            << c.method << " / " << c.icon.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(PaymentIcon, TableKeysAreUniqueAndEveryBuiltInHasOne)
{
    QSet<QString> keys;
    // The key is inserted after the check, so it is the second occurrence of a repeated key that
    // fails.
    for (const PaymentIcons::Entry &entry : PaymentIcons::table()) {
        EXPECT_FALSE(keys.contains(entry.key.toString())) << entry.key.toString().toStdString();
        keys.insert(entry.key.toString());
        // 0xE000 starts Unicode's Private Use Area; a lower value would be an ordinary character
        // instead of an icon.
        EXPECT_GE(entry.glyph, 0xE000) << entry.key.toString().toStdString();
    }
    for (const char *builtIn : {"cash", "card", "bank", "instapay", "wallet"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(builtIn))) << builtIn;
    // The editor's order starts with cash and ends with the bitcoin sign.
    EXPECT_EQ(PaymentIcons::table().front().key, u"cash");
    EXPECT_EQ(PaymentIcons::table().back().key, u"bitcoin");
}

TEST(DefaultReferenceLabel, EachMethodInEachLanguage)
{
    const AppLocalizations &en = AppLocalizations::forLocale(TestUi::english());
    const AppLocalizations &ar = AppLocalizations::forLocale(TestUi::egyptian());
    const AppLocalizations &sa = AppLocalizations::forLocale(TestUi::standardArabic());
    struct Case
    {
        const char *method;
        const char16_t *english;
        const char16_t *egyptian;
        const char16_t *standard;
    };
    // The two Arabic columns differ only for wallet. Cash, a store's own method and the wrongly
    // cased "Card" all get the general caption, so keys are exact here too.
    const Case cases[] = {
        {"card", u"Approval code / last 4 digits", u"كود الموافقة / آخر 4 أرقام", u"كود الموافقة / آخر 4 أرقام"},
        {"wallet", u"Sender phone number", u"رقم تليفون المُرسِل", u"رقم هاتف المُرسِل"},
        // One English caption, two Arabic ones: an InstaPay payment has an operation number.
        {"instapay", u"Transfer reference", u"رقم العملية", u"رقم العملية"},
        {"bank", u"Transfer reference", u"رقم التحويل", u"رقم التحويل"},
        {"cash", u"Reference", u"المرجع", u"المرجع"},
        {"m_lb2k9x", u"Reference", u"المرجع", u"المرجع"},
        {"Card", u"Reference", u"المرجع", u"المرجع"},
    };
    for (const Case &c : cases) {
        const QString method = QString::fromLatin1(c.method);
        EXPECT_EQ(defaultReferenceLabel(en, method), QString::fromUtf16(c.english)) << c.method;
        EXPECT_EQ(defaultReferenceLabel(ar, method), QString::fromUtf16(c.egyptian)) << c.method;
        EXPECT_EQ(defaultReferenceLabel(sa, method), QString::fromUtf16(c.standard)) << c.method;
    }
}

} // namespace
