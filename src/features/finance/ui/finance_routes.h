#pragma once

#include "core/routing/route_table.h"

// The money section: payments, expenses, accounts and shifts.
namespace FinanceRoutes {

RouteDef section();

} // namespace FinanceRoutes
