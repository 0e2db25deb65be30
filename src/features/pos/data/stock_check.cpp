/*
 * Compares a cart's quantities with the stock of one warehouse and turns what is short into an
 * answer for the sale. confirmStock() drives it: shortages() runs once, and its list both decides
 * whether anyone is asked and fills the text, from refusalText() for a user who may not oversell
 * or confirmMessage() for one who may. Nothing is kept between calls, and the only wait is on the
 * confirm prompt.
 */
#include "features/pos/data/stock_check.h"

#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/fmt.h"
#include "features/pos/texts.h"

#include <QHash>
#include <QStringList>

namespace StockCheck {

QList<StockShortage> shortages(const QList<CartLine> &lines, std::optional<qint64> warehouseId)
{
    if (!warehouseId)
        return {};
    // Lines of one product are added up: two lines that each fit can still exceed the shelf
    // together.
    QList<CartLine> together;
    // Product id to position in `together`, so the merged lines keep the order in which the
    // products first appear.
    QHash<qint64, qsizetype> at;
    for (const CartLine &line : lines) {
        const auto found = at.constFind(line.productId());
        if (found == at.cend()) {
            at.insert(line.productId(), together.size());
            together.append(CartLine(line.product(), {.quantity = line.quantity()}));
        } else {
            CartLine &sum = together[found.value()];
            // Lines of 3 and 4 become one of 7: with 5 in stock each fits alone, but the sum is
            // short by 2 and is reported with 5 available.
            sum = sum.withValues({.quantity = sum.quantity() + line.quantity()});
        }
    }
    QList<StockShortage> out;
    for (const CartLine &sum : std::as_const(together)) {
        const double shortBy = sum.shortBy(warehouseId);
        if (shortBy > 0)
            out.append({sum.product(), sum.quantity(), sum.quantity() - shortBy});
    }
    return out;
}

QString confirmMessage(const AppLocalizations &l10n, const QList<StockShortage> &shortages)
{
    const PosTexts texts(l10n);
    QStringList rows;
    for (const StockShortage &item : shortages)
        rows << QStringLiteral("• ") + item.product.displayName() + QStringLiteral(": ") + Fmt::qty(item.quantity)
                    + QStringLiteral(" / ") + texts.stockCheckOnlyLeft(Fmt::qty(item.available));
    return texts.stockCheckQuestion() + QStringLiteral("\n\n") + rows.join(QLatin1Char('\n'));
}

QString refusalText(const AppLocalizations &l10n, const QList<StockShortage> &shortages)
{
    QStringList names;
    for (const StockShortage &item : shortages)
        names << item.product.displayName();
    return PosTexts(l10n).stockCheckTitle() + QStringLiteral(": ") + names.join(QStringLiteral("، "));
}

} // namespace StockCheck

QCoro::Task<std::optional<bool>> confirmStock(QList<CartLine> lines, Session session, const AppLocalizations &l10n,
                                              StockPrompts prompts)
{
    const PosTexts texts(l10n);
    const QList<StockShortage> shortages = StockCheck::shortages(lines, session.defaultWarehouseId());
    if (shortages.isEmpty())
        co_return false;
    // Without a refuse callback only the message is lost; the sale still stops.
    if (!session.can(StockCheck::kOversellPermission)) {
        if (prompts.refuse)
            prompts.refuse(StockCheck::refusalText(l10n, shortages));
        co_return std::nullopt;
    }
    // A missing confirm callback counts as a no. A no becomes nullopt, not false, because false
    // tells the caller that nothing was short.
    const bool confirmed = prompts.confirm
        ? co_await prompts.confirm(texts.stockCheckTitle(), StockCheck::confirmMessage(l10n, shortages),
                                   texts.stockCheckConfirm())
        : false;
    co_return confirmed ? std::optional<bool>(true) : std::nullopt;
}
