/*
 * Turns typed text into numbers and decides which edits a number field takes. While the user
 * types, the validator passes the text to the formatter's filter, which rewrites digits and
 * separators and then tests the pattern; parse and tidy work on the text as a whole. The filter
 * lets unfinished input such as "." or an empty field through, and parse reads these as no number,
 * so an accepted text does not yet mean there is a value.
 */
#include "core/utils/number_input.h"

#include "core/utils/fmt.h"

#include <cmath>

namespace {

std::optional<double> parseLatin(const QString &trimmed)
{
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double d = trimmed.toDouble(&ok);
    // "inf" and "nan" read as numbers but are no amount or quantity anyone typed.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The digits before the point and the whole fraction are optional, so each step of typing matches:
// with two decimals "", "12.", ".5" and "12.34" pass, while "12.345" does not. With no decimals
// the point itself is refused.
QRegularExpression compile(int decimals, bool allowSigned)
{
    QString pattern = QStringLiteral("^");
    if (allowSigned)
        pattern += QStringLiteral("-?");
    if (decimals > 0)
        pattern += QStringLiteral("\\d*(\\.\\d{0,") + QString::number(decimals) + QStringLiteral("})?$");
    else
        pattern += QStringLiteral("\\d*$");
    return QRegularExpression(pattern);
}

} // namespace

std::optional<double> NumberInput::parse(const QString &text)
{
    return parseLatin(Fmt::latinDigits(text.trimmed()));
}

QString NumberInput::tidy(const QString &text)
{
    const std::optional<double> value = parse(text);
    if (!value) {
        const QString trimmed = text.trimmed();
        if (trimmed == u"-" || trimmed == u".")
            return {};
        return text;
    }
    if (*value == 0)
        return QStringLiteral("0"); // "-0" and "-0.0" too
    if (std::trunc(*value) == *value)
        return QString::number(*value, 'f', 0);
    return QString::number(*value, 'f', QLocale::FloatingPointShortest);
}

// The pattern is built from the clamped m_decimals, so that member must stay declared before
// m_pattern.
NumberInputFormatter::NumberInputFormatter(int decimals, bool allowSigned)
    : m_decimals(decimals < 0 ? 0 : decimals)
    , m_signed(allowSigned)
    , m_pattern(compile(m_decimals, allowSigned))
{
}

std::optional<QString> NumberInputFormatter::filter(const QString &text) const
{
    QString converted = Fmt::latinDigits(text);
    converted.replace(QChar(u'\u066B'), u'.');
    // A comma is a decimal point here, not a grouping mark: "1,234" becomes "1.234", which a
    // two-decimal field refuses.
    converted.replace(u',', u'.');
    // A PCRE "$" also matches before a final line break: the match must cover the whole text,
    // so a pasted "12\n" is refused.
    const QRegularExpressionMatch match = m_pattern.match(converted);
    if (!match.hasMatch() || match.capturedLength() != converted.size())
        return std::nullopt;
    return converted;
}

QString NumberInputFormatter::formatEditUpdate(const QString &oldText, const QString &newText) const
{
    return filter(newText).value_or(oldText);
}

NumberInputValidator::NumberInputValidator(int decimals, bool allowSigned, QObject *parent)
    : QValidator(parent)
    , m_formatter(decimals, allowSigned)
{
}

QValidator::State NumberInputValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos); // one character becomes one character: the cursor stays valid
    const std::optional<QString> accepted = m_formatter.filter(input);
    if (!accepted)
        return Invalid;
    input = *accepted;
    return Acceptable;
}
