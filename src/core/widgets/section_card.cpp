/*
 * Builds the whole card once, in the constructor, as one padded column whose spacing is zero, so
 * the gap under the title is explicit.
 */
#include "core/widgets/section_card.h"

#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SectionCard::SectionCard(std::optional<QString> title, QWidget *child, QWidget *trailing, QWidget *parent)
    : SurfaceCard(parent), m_child(child)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    // Without a title the whole row is skipped, and `trailing` is then not placed in the card.
    if (title) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *label = new ElidedLabel(*title, this);
        const TextStyle style = AppText::theme(true).titleMedium;
        label->setFont(style.font());
        label->setTextColor(*style.color);
        // The stretch gives the label the spare width, which pushes `trailing` to the row's end.
        row->addWidget(label, 1);
        if (trailing)
            row->addWidget(trailing);
        column->addLayout(row);
        column->addSpacing(12);
    }
    if (child)
        column->addWidget(child);
}
