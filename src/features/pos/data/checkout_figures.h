#pragma once

#include <QString>

#include <optional>

class AppLocalizations;
class CartState;

// The words and checks of the checkout column that do not need a screen.
namespace CheckoutFigures {

// The bill's last line: "2 items • Subtotal 100", with the tax and the discount only when
// there are any. Lines are counted, not pieces.
QString billLine(const AppLocalizations &texts, const CartState &state);

// What the discount prompt starts with: the discount as entered, in its shortest decimal form
// but always with a fraction ("5.0"), or nothing when there is none.
QString discountInitialText(double current);
// The refusal of a typed invoice discount above the subtotal; none when it may stand. Empty
// text is no discount.
std::optional<QString> discountRefusal(const AppLocalizations &texts, const QString &text, double subtotal);
// The discount a confirmed prompt sets; empty or unreadable text removes it.
double discountOf(const QString &text);

} // namespace CheckoutFigures
