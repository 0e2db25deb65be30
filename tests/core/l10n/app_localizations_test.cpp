#include "core/l10n/app_language.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/arabic_check.h"
#include "core/utils/texts.h"

#include <gtest/gtest.h>

TEST(AppLocalizations, CatalogueChoiceByLocale)
{
    struct Case { QLocale locale; const char *name; bool arabic; };
    const Case cases[] = {
        {QLocale(QLocale::Arabic, QLocale::SaudiArabia), "ar_SA", true},
        {QLocale(QLocale::Arabic, QLocale::Egypt), "ar", true},
        {QLocale(QLocale::Arabic), "ar", true},
        {QLocale(QLocale::English), "en", false},
        {QLocale(QLocale::French), "en", false},
    };
    for (const Case &c : cases) {
        const AppLocalizations &l10n = AppLocalizations::forLocale(c.locale);
        EXPECT_EQ(l10n.localeName(), QString::fromUtf8(c.name)) << c.name;
        EXPECT_EQ(ArabicCheck::isArabic(l10n), c.arabic) << c.name;
    }
}

TEST(AppLocalizations, StandardArabicFallsBackToEgyptian)
{
    const auto &ar = AppLocalizations::forLocale(QLocale(QLocale::Arabic));
    const auto &arSa = AppLocalizations::forLocale(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    const auto &en = AppLocalizations::forLocale(QLocale(QLocale::English));
    // No standard-Arabic wording of its own: the Egyptian one.
    EXPECT_EQ(UtilsTexts(arSa).validatorRequired(), UtilsTexts(ar).validatorRequired());
    EXPECT_EQ(UtilsTexts(ar).validatorRequired(), QStringLiteral("مطلوب"));
    // Its own wording where one is given.
    EXPECT_EQ(UtilsTexts(arSa).validatorEmail(), QStringLiteral("البريد الإلكتروني غير صحيح"));
    EXPECT_EQ(UtilsTexts(ar).validatorEmail(), QStringLiteral("الإيميل مش صحيح"));
    EXPECT_EQ(UtilsTexts(en).validatorEmail(), QStringLiteral("Invalid email"));
}

TEST(AppLanguage, TableAndLookups)
{
    struct Case { std::optional<QString> code; const char *expected; const char *header; };
    const Case cases[] = {{std::nullopt, "ar", "ar"}, {QStringLiteral("ar_SA"), "ar_SA", "ar-SA"},
                          {QStringLiteral("en"), "en", "en"}, {QStringLiteral("fr"), "ar", "ar"}};
    for (const Case &c : cases) {
        const AppLanguage &row = languageByCode(c.code);
        EXPECT_EQ(row.code, QString::fromUtf8(c.expected));
        EXPECT_EQ(row.header(), QString::fromUtf8(c.header));
        EXPECT_EQ(&languageOf(row.locale), &row) << c.expected;
    }
    EXPECT_TRUE(languageByCode(QStringLiteral("ar_SA")).isArabic());
    EXPECT_FALSE(languageByCode(QStringLiteral("en")).isArabic());
    EXPECT_EQ(languageByCode(QStringLiteral("ar_SA")).languageCode(), QStringLiteral("ar"));
    EXPECT_EQ(languageOf(QLocale(QLocale::German)).code, QStringLiteral("ar"));
}
