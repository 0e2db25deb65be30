#pragma once

#include <QString>
#include <QStringList>

class AppLocalizations;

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

// The way the lines of `l10n`'s language read: right to left in both Arabics.
Qt::LayoutDirection directionOf(const AppLocalizations &l10n);

// The arrow from the start of a span to its end ("9:02 → 17:30", "Main → Mall"), pointing the
// way the line reads. No arrow turns by itself in a right-to-left line: one that pointed right
// there would point from the end back at the start.
QString spanArrow(Qt::LayoutDirection direction);

// "`from` → `to`" on a line of `direction`, each end isolated in its own direction, so a
// date or a name in the other script stays whole on its side of the arrow.
QString span(const QString &from, const QString &to, Qt::LayoutDirection direction);

} // namespace Bidi
