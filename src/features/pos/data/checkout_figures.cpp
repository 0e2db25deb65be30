/*
 * Turns a cart's totals into the bill's text, and a typed discount into a refusal or an amount.
 * The check and the final amount parse the text the same way, with unreadable text as 0, so both
 * judge the same number.
 */
#include "features/pos/data/checkout_figures.h"

#include "core/utils/fmt.h"
#include "core/utils/number_input.h"
#include "features/pos/data/cart_state.h"
#include "features/pos/texts.h"

#include <QLocale>

namespace CheckoutFigures {

QString billLine(const AppLocalizations &texts, const CartState &state)
{
    const PosTexts words(texts);
    const CartTotals &totals = state.totals();
    static const QString dot = QStringLiteral(" • ");
    QString line = words.tileItems(QString::number(state.lines().size())) + dot + words.sumSubtotal()
                   + QLatin1Char(' ') + Fmt::money(totals.subtotal());
    if (totals.tax() > 0)
        line += dot + words.sumTax() + QLatin1Char(' ') + Fmt::money(totals.tax());
    if (totals.discount() > 0)
        line += dot + QLatin1Char('-') + Fmt::money(totals.discount());
    return line;
}

QString discountInitialText(double current)
{
    // Negated so that NaN, like zero and below, gives empty text.
    if (!(current > 0))
        return {};
    QString text = QString::number(current, 'g', QLocale::FloatingPointShortest);
    // 5 prints as "5" and becomes "5.0"; 12.5 and exponent forms stay as printed.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<QString> discountRefusal(const AppLocalizations &texts, const QString &text, double subtotal)
{
    const double typed = NumberInput::parse(text).value_or(0);
    // The slack absorbs floating-point error: against a subtotal of 100, 100.0005 passes and
    // 100.01 is refused. CartTotals cuts any excess that passes.
    if (typed > subtotal + 0.001)
        return PosTexts(texts).editMaxDiscount(Fmt::money(subtotal));
    return std::nullopt;
}

double discountOf(const QString &text)
{
    return NumberInput::parse(text).value_or(0);
}

} // namespace CheckoutFigures
