/*
 * Checks form fields, giving nothing for a valid text and a localized message otherwise. The
 * password is measured as typed; the other checks trim first, so spaces alone count as empty. The
 * catalogue is held by pointer and read when a check fails, so it must outlive the validators.
 */
#include "core/utils/validators.h"

#include "core/utils/texts.h"

#include <QRegularExpression>

#include <cmath>

namespace {

QString trimmedOf(const Validators::Text &text)
{
    return text ? text->trimmed() : QString();
}

// The whole text must match: a PCRE "$" alone would also accept a trailing line break.
bool matchesWhole(const QRegularExpression &re, const QString &text)
{
    const QRegularExpressionMatch match = re.match(text);
    return match.hasMatch() && match.capturedLength() == text.size();
}

} // namespace

Validators::Result Validators::required(const Text &text) const
{
    if (trimmedOf(text).isEmpty())
        return UtilsTexts(*m_l10n).validatorRequired();
    return std::nullopt;
}

Validators::Result Validators::email(const Text &text) const
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString value = trimmedOf(text);
    if (value.isEmpty())
        return UtilsTexts(*m_l10n).validatorRequired();
    if (!matchesWhole(pattern, value))
        return UtilsTexts(*m_l10n).validatorEmail();
    return std::nullopt;
}

Validators::Result Validators::phone(const Text &text, bool optional) const
{
    static const QRegularExpression pattern(QStringLiteral("^01[0125][0-9]{8}$"));
    const QString value = trimmedOf(text);
    // Optional excuses only an empty field; a filled one must still match.
    if (value.isEmpty())
        return optional ? Result() : UtilsTexts(*m_l10n).validatorRequired();
    if (!matchesWhole(pattern, value))
        return UtilsTexts(*m_l10n).validatorPhone();
    return std::nullopt;
}

Validators::Result Validators::password(const Text &text) const
{
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two or more.
    if (!text || text->size() < 8)
        return UtilsTexts(*m_l10n).validatorPassword();
    return std::nullopt;
}

Validators::Result Validators::number(const Text &text, bool optional) const
{
    const QString value = trimmedOf(text);
    if (value.isEmpty())
        return optional ? Result() : UtilsTexts(*m_l10n).validatorRequired();
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return UtilsTexts(*m_l10n).validatorNumber();
    return std::nullopt;
}
