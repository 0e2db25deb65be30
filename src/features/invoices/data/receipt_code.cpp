/*
 * Splits a colon-separated receipt code into type and number, so "TAVLINO:purchase_return:57"
 * becomes "purchase" and "57", and passes other text through unchanged.
 */
#include "features/invoices/data/receipt_code.h"

#include <QStringList>

ReceiptLookup receiptLookup(const QString &code, const QString &chosenType)
{
    const QStringList parts = code.split(QLatin1Char(':'));
    if (parts.size() == 3 && parts[0] == QLatin1String("TAVLINO"))
        return {parts[1].startsWith(QLatin1String("purchase")) ? QStringLiteral("purchase") : QStringLiteral("sale"),
                parts[2]};
    return {chosenType, code};
}
