#pragma once

#include "core/routing/route_table.h"

#include <QString>

#include <optional>

// The invoices section and its pages, with what each page reads from its location.
namespace InvoicesRoutes {

RouteDef section();

// What the invoice finder opens with.
struct FinderArgs
{
    std::optional<QString> code;
    // Finding an invoice to return goods from.
    bool returnMode = false;
    bool operator==(const FinderArgs &) const = default;
};

// /invoices/find?code=S-12&return=1: the return mode only on exactly "1".
FinderArgs finderArgs(const RouteState &state);
// /invoices/:id and /invoices/:id/return: none when the id is not a number, and the page
// cannot be shown.
std::optional<qint64> invoiceId(const RouteState &state);

} // namespace InvoicesRoutes
