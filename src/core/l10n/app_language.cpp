/*
 * Holds the table of interface languages and finds rows in it by stored code or by locale. Both
 * searches hand out references into one static table, so a caller may keep a row without copying
 * it. A search without a match falls back to the first row, which makes the table's order part of
 * the behaviour.
 */
#include "core/l10n/app_language.h"

QString AppLanguage::header() const
{
    // Works on a copy, since replace changes the string in place: "ar_SA" gives "ar-SA".
    return QString(code).replace(u'_', u'-');
}

bool AppLanguage::isArabic() const
{
    return locale.language() == QLocale::Arabic;
}

QString AppLanguage::languageCode() const
{
    return isArabic() ? QStringLiteral("ar") : QStringLiteral("en");
}

const QList<AppLanguage> &AppLanguage::all()
{
    static const QList<AppLanguage> table{
        {QStringLiteral("ar"), QLocale(QLocale::Arabic, QLocale::AnyTerritory),
         QStringLiteral("العربية المصرية"), QStringLiteral("مصري"),
         QStringLiteral("كمّل بالمصري. تقدر تغيّر اللغة في أي وقت من الإعدادات.")},
        {QStringLiteral("ar_SA"), QLocale(QLocale::Arabic, QLocale::SaudiArabia),
         QStringLiteral("العربية الفصحى"), QStringLiteral("فصحى"),
         QStringLiteral("تابع بالعربية الفصحى. يمكنك تغيير اللغة في أي وقت من الإعدادات.")},
        {QStringLiteral("en"), QLocale(QLocale::English, QLocale::AnyTerritory), QStringLiteral("English"),
         QStringLiteral("English"),
         QStringLiteral("Continue in English. You can change the language anytime in Settings.")},
    };
    return table;
}

const AppLanguage &AppLanguage::byCode(const std::optional<QString> &code)
{
    if (code) {
        for (const AppLanguage &row : all())
            if (row.code == *code)
                return row;
    }
    return all().first();
}

const AppLanguage &AppLanguage::of(const QLocale &locale)
{
    // With ar_SA the first row is passed over because only one side is Saudi, and the second
    // matches; ar_EG stops at the first. English ignores the country, so en_GB finds the "en" row.
    for (const AppLanguage &row : all()) {
        if (row.locale.language() != locale.language())
            continue;
        // QLocale(Arabic) alone resolves to Egypt; only an explicit Saudi territory is standard Arabic.
        const bool saudi = locale.territory() == QLocale::SaudiArabia;
        const bool rowSaudi = row.locale.territory() == QLocale::SaudiArabia;
        if (row.locale.language() != QLocale::Arabic || saudi == rowSaudi)
            return row;
    }
    return all().first();
}

const AppLanguage &languageByCode(const std::optional<QString> &code)
{
    return AppLanguage::byCode(code);
}

const AppLanguage &languageOf(const QLocale &locale)
{
    return AppLanguage::of(locale);
}
