/*
 * Builds a tile with an icon at the start and a caption over a value beside it, both in labels
 * that shrink their text to the width they get.
 */
#include "core/widgets/desk/desk_stat.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/widgets/fit_label.h"
#include "core/widgets/icon_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DeskStat::DeskStat(Params params, QWidget *parent) : HoverLift(false, parent)
{
    // The height stays at the size hint; a DeskPage replaces the horizontal policy so that its
    // tiles share the row equally.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new IconTile({params.icon, params.color, AppColors::withOpacity(params.color, 0.10), Radii::controlR, 20},
                                this));
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // The caption in the small-label look, drawn smaller rather than cut when the tile is
    // narrow (four tiles beside a side panel at 1024).
    QLabel *look = AppText::micro(this, params.label);
    auto *caption = new FitLabel(look->text(), this);
    caption->setFont(look->font());
    caption->setTextColor(look->palette().color(QPalette::WindowText));
    // It only lent its text, font and colour; kept, it would remain a child of the tile outside
    // its layout.
    delete look;
    column->addWidget(caption);
    m_value = new FitLabel(params.value, this);
    m_value->setFont(AppText::font(18, 700));
    m_value->setTextColor(AppColors::text);
    column->addWidget(m_value);
    row->addLayout(column, 1);
}
