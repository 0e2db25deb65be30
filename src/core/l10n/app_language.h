#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// One of the three interface languages. The table's first row is the default.
struct AppLanguage
{
    QString code;       // "ar", "ar_SA", "en": the value stored under the meta key "locale"
    QLocale locale;
    QString nativeName;
    QString shortName;
    QString hint;       // the one-line invitation on the first-run language screen

    // The Accept-Language value: the code with "_" as "-".
    QString header() const;
    bool isArabic() const;
    // The language code alone ("ar" for both Arabic rows), used for date formats.
    QString languageCode() const;

    static const QList<AppLanguage> &all();
    // The row of `code`; the default row for none or an unknown code.
    static const AppLanguage &byCode(const std::optional<QString> &code);
    // The row whose locale matches (language and country); the default row when none does.
    static const AppLanguage &of(const QLocale &locale);
};

const AppLanguage &languageByCode(const std::optional<QString> &code);
const AppLanguage &languageOf(const QLocale &locale);
