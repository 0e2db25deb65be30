#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

// The card every money row is drawn as: a leading icon, a title over up to a few subtitle
// lines, and a trailing figure, with room kept at the start edge for an indented row.
namespace FinanceCard {

struct Params
{
    char16_t icon{};
    QColor iconColor;
    QString title;
    int titleWeight = 600;
    QStringList subtitle{};
    QWidget *trailing = nullptr;
    int indent = 0;
    // A card of its own; rows of a paged list sit on the list's white instead.
    bool framed = true;
};

QWidget *make(const Params &params);
// `text` led by a mark of the interface's direction, so that a store's name in the other
// script still starts at the start edge.
QString atStartEdge(const QString &text);
// A bold figure in `color`, aligned to the end.
QLabel *figure(const QString &text, const QColor &color);

} // namespace FinanceCard
