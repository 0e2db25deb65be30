#pragma once

#include "core/network/unsure_write.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

class ApiClient;

// How the money sheets learn what became of a payment, a transfer or an expense whose answer was
// lost: the records such a write changes, read before it goes out and again after.
namespace MoneyChecks {

// The kinds of money write kept in doubt (UnsureWrite::Place).
inline constexpr auto kPaymentKind = "payment";
inline constexpr auto kTransferKind = "transfer";
inline constexpr auto kExpenseKind = "expense";

// What a money write is kept under: where the money goes and how much of it. A later Save of
// the same movement meets the doubt; one of another amount or method is another movement.
QString paymentTarget(const json::object &body);
QString transferTarget(const json::object &body);
QString expenseTarget(const json::object &body);

// A payment against an invoice shows in the invoice's own payments; any other in the contact's
// payments. A payment for neither leaves nothing to look at: the user is asked.
UnsureWrite::Check payment(ApiClient &api, json::object body);
// A transfer moves both boxes' balances by its amount.
UnsureWrite::Check transfer(ApiClient &api, json::object body);
// The service books an expense's uuid once: the expense sent again under it is answered with
// the one it holds, booked the first time or now.
UnsureWrite::Check expense(ApiClient &api, json::object body);

// The judges, over the looks as the checks take them: a GET /payments reply, an invoice map.
UnsureWrite::Verdict judgeContactPayment(const json::object &body, const std::optional<json::object> &before,
                                         const json::object &now);
UnsureWrite::Verdict judgeInvoicePayment(const json::object &body, const std::optional<json::object> &before,
                                         const json::object &now);
// Over two GET /accounts replies.
UnsureWrite::Verdict judgeTransfer(const json::object &body, const std::optional<json::object> &before,
                                   const json::object &now);

} // namespace MoneyChecks
