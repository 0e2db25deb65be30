#pragma once

#include "features/pos/ui/summary_panel.h"

class AppServices;
class CartCubit;
class CartList;
class HeldStrip;
class PosCatalogCubit;
class ProductsPane;
class QBoxLayout;

// The three columns the sale and purchase screens share: the catalogue on a light ground, the
// held carts over the cart lines on white, and the checkout panel, divided by hairlines.
struct TillColumns
{
    static constexpr int kCatalogFlex = 10;
    static constexpr int kCartFlex = 12;

    ProductsPane *pane = nullptr;
    HeldStrip *held = nullptr;
    CartList *list = nullptr;
    SummaryPanel *summary = nullptr;

    // Adds the columns to `row`, their widgets children of `host`.
    static TillColumns lay(QWidget *host, QBoxLayout *row, AppServices &services, PosCatalogCubit &catalog,
                           CartCubit &cart, SummaryPanel::Params params);
};
