#include "core/widgets/desk/desk_toolbar.h"

#include "core/theme/app_style.h"

#include <QVBoxLayout>

DeskToolbar::DeskToolbar(QWidget *child, QWidget *parent) : SurfaceCard(parent), m_child(child)
{
    setProperty(AppStyle::quietFieldsProperty, true);
    // As tall as its content asks for at its width (a toolbar whose controls take a second row
    // on a narrow page says so through its height for width); the page's stretched body takes
    // the rest. A fixed height would cap it at the one-row height of its size hint, the rows
    // squeezed or run under the strip below.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(8, 8, 8, 8);
    if (child)
        box->addWidget(child);
}
