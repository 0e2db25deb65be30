#pragma once

#include <QString>

namespace Initials {
// The first user-perceived character of `name` with the white space around it removed, so an
// accented letter or a joined emoji stays whole; "?" for a blank name.
QString of(const QString &name);
} // namespace Initials
