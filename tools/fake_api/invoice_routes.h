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

// A body with "original_invoice_id" is a return of a completed sale or purchase: each item
// names a source line by "original_item_id" and takes back no more than it has left; the
// source invoice then carries the returned quantities, "returned_total", "refunded" (the money
// paid back through the returns) and a short "returns" entry.

// The id of the line at `index` of the invoice `invoiceId`.
inline qint64 lineIdOf(qint64 invoiceId, std::size_t index)
{
    return invoiceId * 1000 + qint64(index) + 1;
}
// Works out "due", "net_due" and "payment_status" from the invoice's money.
void settle(json::object &invoice);
// Adds a payment (method, account, paid_at, amount) made against the invoice `id`.
void applyPayment(State &state, qint64 id, const json::object &payment);
// Cancels a completed invoice with its reason, putting its remaining goods back; the refusal
// text when it cannot be cancelled.
std::optional<QString> cancel(State &state, qint64 id, const QString &reason);
// The demo's invoices: sales and purchases paid, partly paid, on credit, cancelled and
// returned. Tests that want them call this on a fresh server; the demo program starts with
// them.
void seedSamples(State &state);

// Every recorded invoice, in the order recorded.
const json::array &invoices(State &state);
// How many invoices carry this uuid (never more than one).
qsizetype countByUuid(State &state, const QString &uuid);

} // namespace InvoiceControl

} // namespace FakeApi
