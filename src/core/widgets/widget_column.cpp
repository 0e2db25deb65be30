/*
 * Builds the column without a parent, so the caller must place or delete it; it owns the children
 * added to it.
 */
#include "core/widgets/widget_column.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget *widgetColumn(const QList<QWidget *> &children, int spacing)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        if (child)
            layout->addWidget(child);
    return column;
}
