/*
 * Wraps text parts in invisible Unicode direction marks so that mixed Arabic and English lines
 * keep their order.
 */
#include "core/l10n/bidi.h"

#include "core/l10n/app_localizations.h"

namespace Bidi {

QString closed(const QString &part, Qt::LayoutDirection direction)
{
    return part + QChar(direction == Qt::RightToLeft ? u'\u200F' : u'\u200E');
}

QString isolatedLtr(const QString &part)
{
    // U+2069 ends the isolate; without it the text after would fall inside.
    return QChar(u'\u2066') + part + QChar(u'\u2069');
}

QString isolated(const QString &part)
{
    return QChar(u'\u2068') + part + QChar(u'\u2069');
}

QString joinedIsolated(const QStringList &parts, const QString &separator)
{
    QStringList each;
    each.reserve(parts.size());
    for (const QString &part : parts)
        each << isolated(part);
    // The separators stay outside the isolates and so follow the line's own direction.
    return each.join(separator);
}

Qt::LayoutDirection directionOf(const AppLocalizations &l10n)
{
    // English is the one tested, so a language added to the enum reads right to left unless it is
    // handled here.
    return l10n.language() == AppLocalizations::Language::English ? Qt::LeftToRight : Qt::RightToLeft;
}

QString spanArrow(Qt::LayoutDirection direction)
{
    return direction == Qt::RightToLeft ? QStringLiteral("\u2190") : QStringLiteral("\u2192");
}

QString span(const QString &from, const QString &to, Qt::LayoutDirection direction)
{
    return isolated(from) + u' ' + spanArrow(direction) + u' ' + isolated(to);
}

} // namespace Bidi
