#pragma once

#include "fake_state.h"

#include <QString>

#include <optional>

namespace FakeApi {

// The stock screens' side of the service: levels per product and warehouse, the movement
// ledger every stock change writes a row to, batches near expiry and stock documents.
namespace StockBook {

// One ledger row for a change already applied to the "stock" table: what moved, where, by
// whom and the warehouse's quantity after it.
void recordMovement(State &state, qint64 productId, qint64 warehouseId, double delta, const QString &type,
                    std::optional<qint64> userId, const QString &now);

// The quantity of a product in a warehouse as the service holds it (0 without a row).
double quantityIn(const State &state, qint64 productId, qint64 warehouseId);

} // namespace StockBook

} // namespace FakeApi
