/*
 * Turns a cart line into editable text and the edited text back into a line. The texts are filled
 * from the line when the editor opens; the discount is then checked against a cap worked out from
 * the typed quantity and price, and saving builds a new line and puts it in the cart. Unreadable
 * quantity or price keeps the line's own value, while an unreadable discount becomes 0.
 */
#include "features/pos/data/line_edit.h"

#include "core/utils/number_input.h"
#include "features/pos/data/cart_cubit.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// A discount given back and forth between text and number may differ by float noise.
constexpr double kDiscountTolerance = 0.001;

QString shortest(double value)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 reads 0.3.
    return QString::number(value, 'g', 15);
}

// Blank text becomes no value, so emptying the batch or expiry input erases what the line had.
std::optional<QString> cleared(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

LineRights LineRights::of(bool purchase, bool priceOverride, bool discount, bool owner)
{
    // Being the owner lifts only the discount limit; changing price or discount still needs its
    // own right.
    return {purchase || priceOverride, purchase || discount, purchase || owner};
}

LineEditTexts LineEditTexts::of(const CartLine &line)
{
    LineEditTexts texts;
    texts.quantity = LineEdit::plain(line.quantity());
    texts.price = LineEdit::plain(line.unitPrice());
    if (line.discount() != 0) {
        // Always with a fraction, so 5 shows as 5.0.
        texts.discount = shortest(line.discount());
        // Text in exponent form is left alone, since a fraction after the exponent would not be a
        // number.
        if (!texts.discount.contains(u'.') && !texts.discount.contains(u'e'))
            texts.discount += QStringLiteral(".0");
    }
    texts.serials = line.serials().join(u'\n');
    texts.batch = line.batchNo().value_or(QString());
    texts.expiry = line.expiresAt().value_or(QString());
    return texts;
}

namespace LineEdit {

QString plain(double value)
{
    // The bound keeps the cast within qint64's range; larger values go to the exponent form.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return shortest(value);
}

CartLine typed(const CartLine &line, const LineEditTexts &texts)
{
    return line.withValues({.quantity = NumberInput::parse(texts.quantity).value_or(line.quantity()),
                            .unitPrice = NumberInput::parse(texts.price).value_or(line.unitPrice())});
}

std::optional<double> discountOverCap(const CartLine &line, const LineEditTexts &texts, bool unlimited)
{
    const double cap = typed(line, texts).discountCap(unlimited);
    const double value = NumberInput::parse(texts.discount).value_or(0);
    // With a cap of 10, 10.0005 passes and 10.01 returns 10.
    if (value - cap > kDiscountTolerance)
        return cap;
    return std::nullopt;
}

int serialsWanted(const QString &quantityText)
{
    const std::optional<double> quantity = NumberInput::parse(quantityText);
    // Readable 0 stays 0; only unreadable text gives 1.
    return quantity ? int(std::round(*quantity)) : 1;
}

QStringList serials(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[\\n,]"));
    QStringList out;
    for (const QString &part : text.split(separators)) {
        // Trimming also drops the carriage return of a Windows line break. Order and duplicates
        // are kept.
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

CartLine saved(const CartLine &line, const LineEditTexts &texts)
{
    double quantity = NumberInput::parse(texts.quantity).value_or(line.quantity());
    // Unweighted products sell in whole units: 2.5 becomes 3, and 0.4 becomes 0, which makes save
    // remove the line.
    if (!line.product().isWeighted())
        quantity = std::round(quantity); // halves away from zero
    return line.withValues({.quantity = quantity,
                            .unitPrice = NumberInput::parse(texts.price).value_or(line.unitPrice()),
                            .discount = NumberInput::parse(texts.discount).value_or(0),
                            .serials = serials(texts.serials),
                            .batchNo = cleared(texts.batch),
                            .expiresAt = cleared(texts.expiry)});
}

void save(CartCubit &cart, qsizetype index, const CartLine &line, const LineEditTexts &texts)
{
    const CartLine next = saved(line, texts);
    cart.updateLine(index, next);
    // Tests the rounded quantity, not the typed one. The removal comes last because the update
    // needs the line still at this index.
    if (next.quantity() <= 0)
        cart.remove(index);
}

} // namespace LineEdit
