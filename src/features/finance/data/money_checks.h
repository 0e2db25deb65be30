#pragma once

#include "core/network/unsure_write.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

class ApiClient;

// How the money sheets learn what became of a payment or a transfer whose answer was lost: the
// records such a write changes, read before it goes out and again after.
namespace MoneyChecks {

// A payment against an invoice shows in the invoice's own payments; any other in the contact's
// payments. A payment for neither leaves nothing to look at: the user is asked.
UnsureWrite::Check payment(ApiClient &api, json::object body, QString what);
// A transfer moves both boxes' balances by its amount.
UnsureWrite::Check transfer(ApiClient &api, json::object body, QString what);

// The judges, over the looks as the checks take them: a GET /payments reply, an invoice map.
UnsureWrite::Verdict judgeContactPayment(const json::object &body, const std::optional<json::object> &before,
                                         const json::object &now);
UnsureWrite::Verdict judgeInvoicePayment(const json::object &body, const std::optional<json::object> &before,
                                         const json::object &now);
// Over two GET /accounts replies.
UnsureWrite::Verdict judgeTransfer(const json::object &body, const std::optional<json::object> &before,
                                   const json::object &now);

} // namespace MoneyChecks
