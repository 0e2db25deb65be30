#include "core/l10n/bidi.h"

namespace Bidi {

QString closed(const QString &part, Qt::LayoutDirection direction)
{
    return part + QChar(direction == Qt::RightToLeft ? u'\u200F' : u'\u200E');
}

} // namespace Bidi
