#pragma once

#include "features/pos/data/cart_line.h"

#include <QString>
#include <QStringList>

#include <optional>

class CartCubit;

// What the signed-in user may change on a line: a purchase may change everything.
struct LineRights
{
    bool canPrice = false;
    bool canDiscount = false;
    // Lifts the product's discount limit.
    bool unlimited = false;

    static LineRights of(bool purchase, bool priceOverride, bool discount, bool owner);
};

// The six inputs of the line editor as text, and what saving them does to the cart. Kept apart
// from the sheet so the rules are tested without a window.
struct LineEditTexts
{
    QString quantity;
    QString price;
    QString discount;
    QString serials;
    QString batch;
    QString expiry;

    // The inputs as the sheet opens on `line`.
    static LineEditTexts of(const CartLine &line);
};

namespace LineEdit {

// A whole number without a fraction (3), anything else in its shortest form (2.5).
QString plain(double value);
// The line with the typed quantity and price, each falling back to the line's own when unreadable.
CartLine typed(const CartLine &line, const LineEditTexts &texts);
// The cap when the typed discount goes beyond it (by more than a tenth of a cent); none when it
// passes. The cap follows the typed quantity and price.
std::optional<double> discountOverCap(const CartLine &line, const LineEditTexts &texts, bool unlimited);
// How many serials the hint asks for: the quantity text at opening, rounded; 1 when unreadable.
int serialsWanted(const QString &quantityText);
// Split at line breaks and commas, trimmed, empty parts dropped.
QStringList serials(const QString &text);
// The line as saving would leave it (before the cart's stock-room check).
CartLine saved(const CartLine &line, const LineEditTexts &texts);
// Saves into the cart: the line is replaced, then removed when its quantity is 0 or less.
void save(CartCubit &cart, qsizetype index, const CartLine &line, const LineEditTexts &texts);

} // namespace LineEdit
