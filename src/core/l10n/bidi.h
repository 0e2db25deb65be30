#pragma once

#include <QString>

// One line of the interface put together from parts that may be in either script: a server's
// name in Arabic inside an English row, an English record kind inside an Arabic one.
namespace Bidi {

// `part` closed with the mark of the line's `direction`: a number or a date that follows then
// reads on the line's side of it, instead of joining a word of the other script ("Mona • 14"
// pulled together in an Arabic row, the day torn from its month).
QString closed(const QString &part, Qt::LayoutDirection direction);

} // namespace Bidi
