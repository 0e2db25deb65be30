/*
 * Decides from an invoice map and a permission check what a user may see and do with invoices. The
 * readers at the top turn raw keys into a type, a state and amounts, and `actions` combines them
 * with the permissions. Nothing is stored, so each call reflects the map and the permissions it is
 * given.
 */
#include "features/invoices/data/invoice_rules.h"

#include "core/utils/fmt.h"

namespace InvoiceRules {

QString typeOf(const json::object &invoice)
{
    const QString type = Json::text(invoice, "type");
    return type.isEmpty() ? QStringLiteral("sale") : type;
}

bool completed(const json::object &invoice)
{
    return Json::text(invoice, "status") == QLatin1String("completed");
}

double due(const json::object &invoice)
{
    return Fmt::toDouble(Json::find(invoice, "due"));
}

// A "net_due" of 0 counts as an answer: with due 100 and net_due 0 the balance is 0, and only a
// missing or null key falls back to 100.
double balance(const json::object &invoice)
{
    const json::value *net = Json::find(invoice, "net_due");
    return net && !net->is_null() ? Fmt::toDouble(net) : due(invoice);
}

bool readsCancelled(const json::object &invoice)
{
    return Json::text(invoice, "status") == QLatin1String("cancelled");
}

Actions actions(const json::object &invoice, const Can &can)
{
    const QString type = typeOf(invoice);
    const bool live = completed(invoice);
    Actions out;
    // Goes by "due", not by the balance after returns.
    out.recordPayment = live && due(invoice) > 0 && can(QStringLiteral("payments.collect"));
    out.makeReturn = live
                     && ((type == QLatin1String("sale") && can(QStringLiteral("sales.return")))
                         || (type == QLatin1String("purchase") && can(QStringLiteral("purchases.return"))));
    // The prefix covers "sale" and "sale_return"; every other type needs the purchase permission.
    out.cancel = live && can(type.startsWith(QLatin1String("sale")) ? QStringLiteral("sales.cancel")
                                                                    : QStringLiteral("purchases.create"));
    return out;
}

QStringList allowedTypes(const Can &can)
{
    QStringList types;
    if (can(QStringLiteral("sales.view")))
        types << QStringLiteral("sale") << QStringLiteral("sale_return");
    if (can(QStringLiteral("purchases.view")))
        types << QStringLiteral("purchase") << QStringLiteral("purchase_return");
    return types;
}

bool offersAll(const Can &can)
{
    return can(QStringLiteral("sales.view")) && can(QStringLiteral("purchases.view"));
}

} // namespace InvoiceRules
