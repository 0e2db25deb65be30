#include "core/widgets/desk/desk_toolbar.h"

#include "core/theme/app_style.h"

#include <QVBoxLayout>

DeskToolbar::DeskToolbar(QWidget *child, QWidget *parent) : SurfaceCard(parent), m_child(child)
{
    setProperty(AppStyle::quietFieldsProperty, true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(8, 8, 8, 8);
    if (child)
        box->addWidget(child);
}
