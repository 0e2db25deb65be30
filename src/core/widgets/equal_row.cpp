#include "core/widgets/equal_row.h"

#include "core/widgets/responsive_row_layout.h"

EqualRow::EqualRow(const QList<QWidget *> &children, QWidget *parent) : QWidget(parent)
{
    auto *layout = new ResponsiveRowLayout({.threshold = threshold, .gap = gap, .equalHeights = true, .trailingGap = false}, this);
    for (QWidget *child : children)
        layout->addWidget(child);
    // Not Fixed: a fixed height would be the one-line height, and a stacked row would be cut.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}
