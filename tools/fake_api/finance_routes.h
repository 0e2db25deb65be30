#pragma once

#include "fake_state.h"

#include <QHash>
#include <QString>

#include <optional>

namespace FakeApi {

// The store's money: one chart of accounts (a root per type, the cash boxes with their
// balances, the expense types), the expenses, transfers and payments that move those
// balances, and the cashier shifts and journal lines the lists show. An expense posted and
// an "expense" pushed from an outbox are one record by their uuid.
namespace FinanceControl {

struct Outcome
{
    std::optional<json::object> expense;
    // Set when refused: status, message and field errors ("code" for a business refusal).
    int status = 200;
    QString refusal;
    json::object errors;
    // False when the uuid was already recorded.
    bool created = false;
};

// Checks and records an expense body: takes the amount from the paying box, refusing with
// the code "cash_short" when the box holds less and the body does not carry
// "confirm_overdraft".
Outcome recordExpense(State &state, const json::object &body, std::optional<qint64> userId);

// What the session carries of the chart: the cash boxes and the expense types, in chart order.
json::array cashAccounts(const State &state);
json::array expenseAccounts(const State &state);
// Whether the seeded store keeps its accounts in the chart (else its session lists stand).
bool hasChart(const State &state);
// What each cash box holds by its id: its booked balance (opening money, expenses, transfers)
// with the till's takings on top, which the books here do not post. The treasury's accounts
// and the home screen's cash boxes both show it. Worked out beside the cash report's flows.
QHash<qint64, double> heldInBoxes(const State &state);
// The balance of one account, a cash box's as heldInBoxes gives it; 0 when unknown.
double balanceOf(State &state, qint64 accountId);

} // namespace FinanceControl

} // namespace FakeApi
