#pragma once

#include "fake_state.h"

#include <QString>

#include <optional>

namespace FakeApi {

// The service's invoices: what POST /invoices and the "invoice" operations of /sync/push
// record. Both paths land in one table and are idempotent by the invoice's uuid across each
// other, so a sale posted, timed out and later pushed from the outbox is one sale.
namespace InvoiceControl {

struct Outcome
{
    // The stored invoice, the one already there for a uuid seen before included.
    std::optional<json::object> invoice;
    // Set when the body was refused: the message and the field errors.
    QString refusal;
    json::object errors;
    // False when the uuid was already recorded (nothing changed).
    bool created = false;
};

// Checks and records an invoice body; moves the service's stock of the invoice's warehouse
// (out for a sale or a purchase return, in for anything else) and marks the stock rows
// changed so the next pull brings them down. `via` is "api" or "sync".
Outcome record(State &state, const json::object &body, std::optional<qint64> userId, const QString &via);

// Every recorded invoice, in the order recorded.
const json::array &invoices(State &state);
// How many invoices carry this uuid (never more than one).
qsizetype countByUuid(State &state, const QString &uuid);

} // namespace InvoiceControl

} // namespace FakeApi
