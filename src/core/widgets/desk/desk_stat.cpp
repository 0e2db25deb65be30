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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new IconTile({params.icon, params.color, AppColors::withOpacity(params.color, 0.10), Radii::controlR, 20},
                                this));
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(AppText::micro(this, params.label, this));
    m_value = new FitLabel(params.value, this);
    m_value->setFont(AppText::font(18, 700));
    m_value->setTextColor(AppColors::text);
    column->addWidget(m_value);
    row->addLayout(column, 1);
}
