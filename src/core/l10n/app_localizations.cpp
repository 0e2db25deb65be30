/*
 * Maps a locale to one of three shared instances, built on the first call.
 */
#include "core/l10n/app_localizations.h"

const AppLocalizations &AppLocalizations::forLocale(const QLocale &locale)
{
    static const AppLocalizations en(Language::English, QStringLiteral("en"));
    static const AppLocalizations ar(Language::EgyptianArabic, QStringLiteral("ar"));
    static const AppLocalizations arSa(Language::StandardArabic, QStringLiteral("ar_SA"));
    if (locale.language() == QLocale::Arabic)
        return locale.territory() == QLocale::SaudiArabia ? arSa : ar;
    return en;
}

bool AppLocalizations::isSupported(const QLocale &locale)
{
    // A French locale gives false here, although forLocale would still hand out English for it.
    return locale.language() == QLocale::Arabic || locale.language() == QLocale::English;
}
