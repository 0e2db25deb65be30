/*
 * Cuts the trimmed name at its first grapheme boundary, or after one code unit when the finder
 * reports none.
 */
#include "core/utils/initials.h"

#include <QTextBoundaryFinder>

namespace Initials {

QString of(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1);
}

} // namespace Initials
