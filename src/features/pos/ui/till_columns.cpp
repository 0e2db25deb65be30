/*
 * Builds the till's widgets from left to right and hands back plain pointers to the four main
 * ones. Qt parents under the host own them all, so the pointers hold only while the host lives.
 * The pane, the held strip, the list and the summary get the same cart, which keeps them working
 * on one set of lines.
 */
#include "features/pos/ui/till_columns.h"

#include "core/services/app_services.h"
#include "core/theme/app_colors.h"
#include "core/widgets/script_name.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/held_strip.h"
#include "features/pos/ui/products_pane.h"

#include <QBoxLayout>

namespace {

// Only the thickness is fixed; the layout stretches the line along its other direction.
QWidget *tillDivider(QWidget *parent, bool vertical)
{
    auto *line = new QWidget(parent);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    // A plain child widget paints no background unless told to, so without this the palette colour
    // would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppColors::border);
    line->setPalette(palette);
    return line;
}

QWidget *tillColumn(QWidget *parent, const QColor &ground)
{
    auto *column = new QWidget(parent);
    column->setAutoFillBackground(true);
    QPalette palette = column->palette();
    palette.setColor(QPalette::Window, ground);
    column->setPalette(palette);
    return column;
}

} // namespace

TillColumns TillColumns::lay(QWidget *host, QBoxLayout *row, AppServices &services, PosCatalogCubit &catalog,
                             CartCubit &cart, SummaryPanel::Params params)
{
    TillColumns columns;
    QWidget *catalogColumn = tillColumn(host, AppColors::page);
    auto *catalogBox = new QVBoxLayout(catalogColumn);
    catalogBox->setContentsMargins(0, 0, 0, 0);
    columns.pane = new ProductsPane(catalog, cart, catalogColumn);
    catalogBox->addWidget(columns.pane);
    // The flexes share the width the summary and dividers leave: 1100 pixels split 500 to 600,
    // minimum widths permitting.
    row->addWidget(catalogColumn, kCatalogFlex);
    row->addWidget(tillDivider(host, true));

    QWidget *cartColumn = tillColumn(host, Qt::white);
    auto *cartBox = new QVBoxLayout(cartColumn);
    cartBox->setContentsMargins(0, 0, 0, 0);
    cartBox->setSpacing(0);
    columns.held = new HeldStrip(cart, *services.catalog, cartColumn);
    cartBox->addWidget(columns.held);
    cartBox->addWidget(tillDivider(cartColumn, false));
    columns.list = new CartList(cart, cartColumn);
    // Scripts and the screen benchmark watch where the newest line is drawn.
    ScriptName::set(columns.list, QStringLiteral("cartLines"));
    // The only stretch in this column, so spare height goes to the lines.
    cartBox->addWidget(columns.list, 1);
    row->addWidget(cartColumn, kCartFlex);
    row->addWidget(tillDivider(host, true));

    columns.summary = new SummaryPanel(cart, std::move(params), host);
    row->addWidget(columns.summary);
    return columns;
}
