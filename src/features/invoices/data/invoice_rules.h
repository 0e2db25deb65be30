#pragma once

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the invoice screens offer for one invoice and one user, kept apart from the widgets so
// every rule is checked as a table.
namespace InvoiceRules {

using Can = std::function<bool(const QString &permission)>;

struct Actions
{
    bool recordPayment = false;
    bool makeReturn = false;
    bool cancel = false;
    bool operator==(const Actions &) const = default;
};

// The type, "sale" when the invoice names none.
QString typeOf(const json::object &invoice);
bool completed(const json::object &invoice);
double due(const json::object &invoice);
// What is still owed after returns: "net_due", else "due"; below 0 the shop owes the customer.
double balance(const json::object &invoice);
// Only a cancelled invoice reads "Cancelled"; any other status shows how it was paid.
bool readsCancelled(const json::object &invoice);

// The actions of the details screen and the panel (the panel has no cancel).
Actions actions(const json::object &invoice, const Can &can);

// The list's type segments, in order: sales first when the user sees them.
QStringList allowedTypes(const Can &can);
// "All" mixes sales and purchases, so it needs both views.
bool offersAll(const Can &can);

} // namespace InvoiceRules
