/*
 * Fills the parameters of a path pattern and tests whether one path lies under another.
 */
#include "core/routing/paths.h"

#include <QStringList>
#include <QUrl>

namespace Paths {

QString fill(const char *pattern, const QHash<QString, QString> &values)
{
    QStringList segments = of(pattern).split(QLatin1Char('/'));
    for (QString &segment : segments) {
        if (!segment.startsWith(QLatin1Char(':')))
            continue;
        const auto it = values.constFind(segment.mid(1));
        // Encoding keeps a value within its segment: "a/b" becomes "a%2Fb".
        if (it != values.constEnd())
            segment = QString::fromLatin1(QUrl::toPercentEncoding(*it));
    }
    return segments.join(QLatin1Char('/'));
}

bool isUnder(const QString &path, const QString &root)
{
    // The size test keeps at() within the path when both have the same length.
    return path == root || (path.startsWith(root) && path.size() > root.size() && path.at(root.size()) == QLatin1Char('/'));
}

} // namespace Paths
