#pragma once

#include <QLocale>
#include <QString>

// The language a screen or document speaks. The wordings themselves live in one catalogue per
// texts.tsv table (ShellTexts, AuthTexts, ...), each built from this handle: a new text then
// rebuilds only the files that read that table, not every screen.
class AppLocalizations
{
public:
    enum class Language { English, EgyptianArabic, StandardArabic };

    AppLocalizations(const AppLocalizations &) = delete;
    AppLocalizations &operator=(const AppLocalizations &) = delete;

    // "en", "ar" or "ar_SA".
    const QString &localeName() const { return m_localeName; }
    Language language() const { return m_language; }

    // The catalogue of a locale: ar with country SA gives standard Arabic, any other ar
    // Egyptian Arabic, anything else English. The instances live for the process.
    static const AppLocalizations &forLocale(const QLocale &locale);
    static bool isSupported(const QLocale &locale);

private:
    AppLocalizations(Language language, QString localeName)
        : m_language(language), m_localeName(std::move(localeName))
    {
    }

    Language m_language;
    QString m_localeName;
};
