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
};

QWidget *make(const Params &params);
// A bold figure in `color`, aligned to the end.
QLabel *figure(const QString &text, const QColor &color);

} // namespace FinanceCard
