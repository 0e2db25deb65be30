/*
 * Builds the card once, in the constructor: an optional icon tile beside a column of caption,
 * value and optional note. Nothing is updated here afterwards; the value label is kept in a member
 * so that callers can reach it.
 */
#include "core/widgets/stat_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/fit_label.h"
#include "core/widgets/icon_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

StatCard::StatCard(Params params, QWidget *parent) : HoverLift(false, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    // Without an icon no tile is added, so the column starts at the card's margin.
    if (params.icon)
        row->addWidget(new IconTile({*params.icon, params.color, AppColors::withOpacity(params.color, 0.10), Radii::controlR, 20}, this),
                       0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(AppText::micro(this, params.label, this));
    column->addSpacing(4);
    m_value = new FitLabel(params.value, this);
    m_value->setFont(AppText::font(20, 700));
    m_value->setTextColor(AppColors::text);
    column->addWidget(m_value);
    // An absent note adds no widget, and the column takes no height for it.
    if (params.note) {
        auto *note = new ElidedLabel(*params.note, this);
        note->setFont(AppText::font(12, 500));
        note->setTextColor(params.color);
        column->addWidget(note);
    }
    // The stretch gives the column the width the tile leaves.
    row->addLayout(column, 1);
}
