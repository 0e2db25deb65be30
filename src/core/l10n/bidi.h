#pragma once

#include <QString>
#include <QStringList>

// One line of the interface put together from parts that may be in either script: a server's
// name in Arabic inside an English row, an English record kind inside an Arabic one.
namespace Bidi {

// `part` closed with the mark of the line's `direction`: a number or a date that follows then
// reads on the line's side of it, instead of joining a word of the other script ("Mona • 14"
// pulled together in an Arabic row, the day torn from its month).
QString closed(const QString &part, Qt::LayoutDirection direction);

// `part` isolated as left-to-right text (a document number such as "#INV-000002" in an
// Arabic title): its sign stays in front of it and nothing around it is reordered.
QString isolatedLtr(const QString &part);

// `part` isolated in the direction of its first letter, left to right when it has none: a
// typed value after a label ("Tax number: 123-456-789" in an Arabic line) keeps its digit
// groups in order, and an Arabic value its own direction.
QString isolated(const QString &part);

// `parts` joined by `separator`, each isolated in its own direction: a date after an Arabic
// name in an English row stays whole and in its place ("Cash • <Arabic box> • 11 Dec 2026"
// would otherwise pull the day to the name and leave the month behind).
QString joinedIsolated(const QStringList &parts, const QString &separator);

} // namespace Bidi
