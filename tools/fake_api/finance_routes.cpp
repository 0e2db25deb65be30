/*
 * Serves the money side of the fake store: the chart of accounts, transfers between cash boxes,
 * expenses, payments, and the paged lists of payments, expenses, shifts and journal entries. Each
 * posting handler reads the body and refuses bad input before it changes anything, then moves
 * account balances and appends its row to the state. Transfers and expenses also get a journal
 * entry through book, while a payment tied to an invoice is handed on to InvoiceControl.
 * FinanceControl holds the parts that work on a State without a Request. What a box can spend is
 * read through balanceOf, which prefers heldInBoxes to the stored balance.
 */
#include "finance_routes.h"

#include "invoice_routes.h"

#include "fake_server.h"
#include "list_routes.h"
#include "route_helpers.h"
#include "routes.h"

#include <QDateTime>

#include <cmath>

namespace FakeApi {

namespace {

constexpr auto kAccounts = "accounts";
constexpr auto kExpenses = "expenses";
constexpr auto kPayments = "payments";
constexpr auto kTransfers = "transfers";
constexpr auto kShifts = "shifts";
constexpr auto kJournal = "journal";
constexpr auto kUuid = "uuid";
constexpr auto kBalance = "balance";
constexpr auto kIsCash = "is_cash";
// Sent as the "code" of the error body, so a client can tell a short cash box from a refused
// field.
constexpr auto kCashShortCode = "cash_short";
// Tolerance for comparing sums held as doubles. It is far below a cent, so a box holding
// 99.9999999 through rounding noise can pay 100, while one holding 99.99 cannot.
constexpr double kMoneySlack = 0.001;

// Lets recordExpense find an earlier posting of the same uuid without scanning the expenses.
const Index kExpenseByUuid = Index::field(kUuid);

// Local time to the second, with no zone offset.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

double money(double value)
{
    return std::round(value * 100) / 100;
}

// Reads a whole-number id. A fraction such as 7.5 gives nothing, just as a missing number does, so
// callers treat both as "not sent"; 7.0 gives 7.
std::optional<qint64> idIn(const json::object &body, std::string_view key)
{
    const std::optional<double> number = numberOf(body.if_contains(jkey(key)));
    if (!number || *number != std::floor(*number))
        return std::nullopt;
    return qint64(*number);
}

json::object nameOnly(const QString &name)
{
    return json::object{{"name", jstr(name)}};
}

// Takes the result of a lookup as it is: a null row gives an empty name.
QString nameOf(const json::object *row)
{
    return row ? textOf(*row, "name") : QString();
}

// Accepts null, so the result of State::find can be passed unchecked; an unknown account is then
// simply not a cash box. The flag must be a JSON true: 1 or "true" does not count.
bool isCashBox(const json::object *account)
{
    const json::value *cash = account ? account->if_contains(kIsCash) : nullptr;
    return cash && cash->is_bool() && cash->get_bool();
}

// Adds delta to the stored balance, counting a missing one as 0. The sum is rounded each time so
// that noise does not build up: 0.1 plus 0.2 is stored as 0.3. It checks no limit, so callers test
// what a box holds beforehand where that matters.
void moveBalance(json::object &account, double delta)
{
    account[kBalance] = money(numberOf(account.if_contains(kBalance)).value_or(0) + delta);
}

// Copies the account's code and name into the line instead of its id, so a posted entry keeps the
// names it was made with.
json::object journalLine(const json::object &account, double debit, double credit)
{
    return json::object{{"account", json::object{{"code", jstr(textOf(account, "code"))}, {"name", jstr(textOf(account, "name"))}}},
                        {"debit", debit},
                        {"credit", credit}};
}

// Appends one journal entry dated today. The number comes from the id, so entry 7 is JV-1007.
// Debits and credits are not compared here; the caller is responsible for the lines it passes.
void book(State &state, const QString &description, const QString &userName, json::array lines)
{
    const qint64 id = state.nextId(kJournal);
    state.append(kJournal, json::object{{"id", id},
                                        {"number", jstr(QStringLiteral("JV-%1").arg(1000 + id))},
                                        {"date", jstr(QDate::currentDate().toString(Qt::ISODate))},
                                        {"description", jstr(description)},
                                        {"user", nameOnly(userName)},
                                        {"lines", std::move(lines)}});
}

// Empty both for a request without a user and for a user id that is not in the table.
QString userName(State &state, std::optional<qint64> userId)
{
    return userId ? nameOf(state.findById("users", *userId)) : QString();
}

Response listAccounts(const Request &request, State &state)
{
    // Only the exact value 1 filters; a missing parameter or cash_only=true lists every account.
    const bool cashOnly = request.queryValue(QStringLiteral("cash_only")).value_or(QString()) == QLatin1String("1");
    // Worked out once for the whole list instead of once per account.
    const QHash<qint64, double> held = FinanceControl::heldInBoxes(state);
    json::array out;
    for (const json::value &row : state.rows(kAccounts)) {
        const json::object *account = row.if_object();
        const bool box = account && isCashBox(account);
        if (!account || (cashOnly && !box))
            continue;
        // The balance is replaced in a copy, so listing does not alter the stored row.
        json::object shown = *account;
        // A box missing from the holdings keeps its stored balance, and accounts that are not
        // boxes show theirs unchanged.
        if (box)
            if (const std::optional<qint64> id = idIn(shown, "id"); id && held.contains(*id))
                shown[kBalance] = held.value(*id);
        out.push_back(std::move(shown));
    }
    return Response::ok(std::move(out));
}

Response createAccount(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    const QString code = textOf(body, "code").trimmed();
    const QString name = textOf(body, "name").trimmed();
    const QString type = textOf(body, "type");
    if (code.isEmpty())
        return invalid("code", QStringLiteral("The %1 field is required.").arg(QStringLiteral("code")));
    if (name.isEmpty())
        return invalid("name", QStringLiteral("The name field is required."));
    static const QStringList types{QStringLiteral("asset"), QStringLiteral("liability"), QStringLiteral("equity"),
                                   QStringLiteral("revenue"), QStringLiteral("expense")};
    if (!types.contains(type))
        return invalid("type", QStringLiteral("The %1 field is required.").arg(QStringLiteral("type")));
    // Codes are compared exactly, case included, after the new one has been trimmed: " 101 "
    // clashes with a stored "101".
    for (const json::value &row : state.rows(kAccounts))
        if (row.is_object() && textOf(row.get_object(), "code") == code)
            return invalid("code", QStringLiteral("The code %1 has already been taken.").arg(code));
    // Stays null for a top-level account, so the row has a parent_id member either way.
    // expenseAccounts relies on this: it leaves out expense accounts whose parent is null.
    json::value parent = nullptr;
    if (const std::optional<qint64> parentId = idIn(body, "parent_id")) {
        if (!state.find(kAccounts, *parentId))
            return invalid("parent_id", QStringLiteral("Not found."));
        parent = *parentId;
    }
    const json::value *cash = body.if_contains(kIsCash);
    const bool isCash = cash && cash->is_bool() && cash->get_bool();
    json::object row{{"id", state.nextId(kAccounts)}, {"code", jstr(code)},   {"name", jstr(name)},
                     {"type", jstr(type)},             {"parent_id", parent}, {kIsCash, isCash}};
    // Members that only cash boxes carry. A box made here is never the default one, and its branch
    // is null unless the body names one.
    if (isCash) {
        const std::optional<qint64> branch = idIn(body, "branch_id");
        row["branch_id"] = branch ? json::value(*branch) : json::value(nullptr);
        row["system_key"] = nullptr;
        row["is_default"] = false;
    }
    row[kBalance] = 0;
    return Response::ok(state.append(kAccounts, std::move(row)), QStringLiteral("Saved."));
}

Response transfer(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    const std::optional<qint64> fromId = idIn(body, "from_account_id");
    const std::optional<qint64> toId = idIn(body, "to_account_id");
    // Rounded before it is tested, so 0.004 becomes 0 and is refused below, and the checks, both
    // balances and the journal use the same figure.
    const double amount = money(numberOf(body.if_contains("amount")).value_or(0));
    if (!fromId || !isCashBox(state.find(kAccounts, *fromId)))
        return invalid("from_account_id", QStringLiteral("Not found."));
    // Moving money from a box to itself is refused as well.
    if (!toId || !isCashBox(state.find(kAccounts, *toId)) || *toId == *fromId)
        return invalid("to_account_id", QStringLiteral("Not found."));
    // Written as a negation so that NaN is refused too.
    if (!(amount > 0))
        return invalid("amount", QStringLiteral("The %1 field is required.").arg(QStringLiteral("amount")));
    // Last of the checks, because it needs a source already known to be a cash box. Nothing has
    // been changed up to here, so a refusal leaves both boxes as they were.
    if (amount > FinanceControl::balanceOf(state, *fromId) + kMoneySlack)
        return Response::error(422, QStringLiteral("The cash box holds less than the amount."),
                               json::object{{"code", kCashShortCode}});
    json::object &from = *state.findById(kAccounts, *fromId);
    moveBalance(from, -amount);
    // A copy supplies the name and code for the journal, so the reference need not outlive the
    // next change to the state.
    const json::object fromCopy = from;
    json::object &to = *state.findById(kAccounts, *toId);
    moveBalance(to, amount);
    const json::object toCopy = to;
    const QString note = textOf(body, "note").trimmed();
    json::object row{{"id", state.nextId(kTransfers)}, {"from_account_id", *fromId}, {"to_account_id", *toId},
                     {"amount", amount}, {"note", note.isEmpty() ? json::value(nullptr) : json::value(jstr(note))},
                     {"created_at", jstr(nowText())}};
    json::object stored = state.append(kTransfers, std::move(row));
    // The receiving box is debited and the giving one credited: moving 50 from A to B gives B a
    // debit of 50 and A a credit of 50. Without a note the entry is described by the two names, "A
    // → B".
    book(state, note.isEmpty() ? textOf(fromCopy, "name") + QStringLiteral(" \u2192 ") + textOf(toCopy, "name") : note,
         userName(state, request.userId), json::array{journalLine(toCopy, amount, 0), journalLine(fromCopy, 0, amount)});
    return Response::ok(std::move(stored), QStringLiteral("Saved."));
}

// Turns an Outcome into a response: a missing expense means refusal, and only then are status,
// refusal and errors read. A repeated post gets the same "Saved." answer as the first, carrying
// the expense already stored.
Response postExpense(const Request &request, State &state)
{
    const FinanceControl::Outcome outcome = FinanceControl::recordExpense(state, request.jsonObject(), request.userId);
    if (!outcome.expense)
        return Response::error(outcome.status, outcome.refusal, outcome.errors);
    return Response::ok(*outcome.expense, QStringLiteral("Saved."));
}

Response postPayment(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    const double amount = money(numberOf(body.if_contains("amount")).value_or(0));
    if (!(amount > 0))
        return invalid("amount", QStringLiteral("The %1 field is required.").arg(QStringLiteral("amount")));
    const QString method = textOf(body, "method");
    if (method.isEmpty())
        return invalid("method", QStringLiteral("The %1 field is required.").arg(QStringLiteral("method")));
    const std::optional<qint64> accountId = idIn(body, "account_id");
    // The account is optional, but one that is named must be a cash box. Without it the payment is
    // recorded and no balance moves.
    if (accountId && !isCashBox(state.find(kAccounts, *accountId)))
        return invalid("account_id", QStringLiteral("Not found."));
    const std::optional<qint64> invoiceId = idIn(body, "invoice_id");
    std::optional<qint64> contactId = idIn(body, "contact_id");
    QString direction = textOf(body, "direction");
    QString invoiceNumber;
    // The invoice decides the direction, whatever the body says, and supplies the contact when the
    // body has none.
    if (invoiceId) {
        const json::object *invoice = state.find("invoices", *invoiceId);
        if (!invoice)
            return invalid("invoice_id", QStringLiteral("Not found."));
        invoiceNumber = textOf(*invoice, "number");
        if (!contactId)
            contactId = idIn(*invoice, "contact_id");
        // A purchase is paid out; every other invoice is money coming in.
        const QString type = textOf(*invoice, "type");
        // A sale return is paid out as well. A payment of 30 on a purchase is therefore "out" and
        // lowers the account by 30, even if the body said "in".
        direction = type == QLatin1String("purchase") || type == QLatin1String("sale_return") ? QStringLiteral("out")
                                                                                               : QStringLiteral("in");
    }
    // Can fail only for a payment without an invoice, since the branch above sets one of the two
    // values.
    if (direction != QLatin1String("in") && direction != QLatin1String("out"))
        return invalid("direction", QStringLiteral("The %1 field is required.").arg(QStringLiteral("direction")));
    const json::object *contact = contactId ? state.find("contacts", *contactId) : nullptr;
    // Also covers a contact taken from the invoice. This is the last check; balances move from
    // here on.
    if (contactId && !contact)
        return invalid("contact_id", QStringLiteral("Not found."));

    QString accountName;
    if (accountId) {
        json::object &account = *state.findById(kAccounts, *accountId);
        moveBalance(account, direction == QLatin1String("in") ? amount : -amount);
        accountName = textOf(account, "name");
    }
    const QString note = textOf(body, "note").trimmed();
    const QString reference = textOf(body, "reference").trimmed();
    json::object row{{"id", state.nextId(kPayments)},
                     {"direction", jstr(direction)},
                     {"contact_id", contactId ? json::value(*contactId) : json::value(nullptr)},
                     {"contact", contact ? json::value(nameOnly(nameOf(contact))) : json::value(nullptr)},
                     {"method", jstr(method)},
                     {"account_id", accountId ? json::value(*accountId) : json::value(nullptr)},
                     {"account", nameOnly(accountName)},
                     {"amount", amount},
                     {"paid_at", jstr(nowText())},
                     {"invoice_id", invoiceId ? json::value(*invoiceId) : json::value(nullptr)},
                     {"invoice_number", invoiceNumber.isEmpty() ? json::value(nullptr) : json::value(jstr(invoiceNumber))},
                     {"note", note.isEmpty() ? json::value(nullptr) : json::value(jstr(note))},
                     {"reference", reference.isEmpty() ? json::value(nullptr) : json::value(jstr(reference))},
                     {"user", nameOnly(userName(state, request.userId))}};
    json::object &stored = state.append(kPayments, std::move(row));
    // The invoice gets the time already stored in the payment row instead of a fresh one, so both
    // records agree to the second.
    if (invoiceId)
        InvoiceControl::applyPayment(state, *invoiceId,
                                     json::object{{"method", jstr(method)},
                                                  {"account", nameOnly(accountName)},
                                                  {"paid_at", stored["paid_at"]},
                                                  {"amount", amount}});
    return Response::ok(stored, QStringLiteral("Saved."));
}

} // namespace

namespace FinanceControl {

// Tests for the table itself, not for rows: an empty accounts array counts as a chart.
bool hasChart(const State &state)
{
    return state.data().contains(kAccounts);
}

// Rows are copied with their stored balance; unlike listAccounts, this does not put in what
// heldInBoxes reports.
json::array cashAccounts(const State &state)
{
    json::array out;
    for (const json::value &row : state.rows(kAccounts))
        if (row.is_object() && isCashBox(&row.get_object()))
            out.push_back(row);
    return out;
}

// Lists the expense accounts that sit under a parent, cut down to id, name and code. Top-level
// ones, with parent_id null or absent, are left out. A matching row must have an id, since at
// throws without one.
json::array expenseAccounts(const State &state)
{
    json::array out;
    for (const json::value &row : state.rows(kAccounts)) {
        const json::object *account = row.if_object();
        const json::value *parent = account ? account->if_contains("parent_id") : nullptr;
        if (account && textOf(*account, "type") == QLatin1String("expense") && parent && !parent->is_null())
            out.push_back(json::object{{"id", account->at("id")},
                                       {"name", jstr(textOf(*account, "name"))},
                                       {"code", jstr(textOf(*account, "code"))}});
    }
    return out;
}

// An unknown account counts as holding 0. A box absent from the holdings falls back to its stored
// balance, as do accounts that are not boxes.
double balanceOf(State &state, qint64 accountId)
{
    const json::object *account = state.find(kAccounts, accountId);
    if (!account)
        return 0;
    // A box spends what the treasury shows it holding, the till's takings included.
    if (isCashBox(account))
        if (const QHash<qint64, double> held = heldInBoxes(state); held.contains(accountId))
            return held.value(accountId);
    return numberOf(account->if_contains(kBalance)).value_or(0);
}

// Checks the body, then lowers the paying box, raises the expense account, stores the row and
// books it. An Outcome without an expense is a refusal with nothing changed. The created flag is
// set only when a new row was stored, which tells a new expense from a repeated one.
Outcome recordExpense(State &state, const json::object &body, std::optional<qint64> userId)
{
    Outcome out;
    // Fills in the shared outcome and hands back a copy, so a check can refuse in one return. The
    // errors map the field to a list holding the message.
    const auto refuse = [&out](std::string_view field, const QString &message) {
        out.status = 422;
        out.refusal = message;
        out.errors = json::object{{jkey(field), json::array{jstr(message)}}};
        return out;
    };
    const QString uuid = stringOf(body, kUuid);
    if (uuid.isEmpty())
        return refuse(kUuid, QStringLiteral("The %1 field is required.").arg(QStringLiteral("uuid")));
    // Idempotent by uuid: an expense posted, timed out and pushed again is one expense.
    for (const std::size_t place : state.lookup(kExpenses, kExpenseByUuid, uuid.toStdString())) {
        const json::value &row = state.rows(kExpenses)[place];
        // A match returns before any balance moves. The rest of the body is not compared, so a
        // repeat with another amount still gets the first expense.
        if (row.is_object() && stringOf(row.get_object(), kUuid) == uuid) {
            out.expense = row.get_object();
            return out;
        }
    }
    const std::optional<qint64> typeId = idIn(body, "expense_account_id");
    const json::object *type = typeId ? state.find(kAccounts, *typeId) : nullptr;
    if (!type || textOf(*type, "type") != QLatin1String("expense"))
        return refuse("expense_account_id", QStringLiteral("Not found."));
    const std::optional<qint64> boxId = idIn(body, "paid_from_account_id");
    const json::object *box = boxId ? state.find(kAccounts, *boxId) : nullptr;
    // Paying from no box is allowed, but an id that is sent must belong to one.
    if (boxId && !isCashBox(box))
        return refuse("paid_from_account_id", QStringLiteral("Not found."));
    const std::optional<double> amount = numberOf(body.if_contains("amount"));
    // Zero is accepted here, unlike in a transfer; a missing or negative amount is not.
    if (!amount || *amount < 0)
        return refuse("amount", QStringLiteral("The %1 field is required.").arg(QStringLiteral("amount")));
    const json::value *confirm = body.if_contains("confirm_overdraft");
    const bool confirmed = confirm && confirm->is_bool() && confirm->get_bool();
    // With 20 in the box, an expense of 50 is refused until the client sends confirm_overdraft as
    // true; then it goes through and the stored balance drops by 50. An expense without a box
    // skips the test.
    if (box && !confirmed && *amount > balanceOf(state, *boxId) + kMoneySlack) {
        out.status = 422;
        out.refusal = QStringLiteral("The cash box holds only %1.").arg(balanceOf(state, *boxId));
        out.errors = json::object{{"code", kCashShortCode}};
        return out;
    }
    // Taken before any row is handed out to change; from here on the copies are used and the
    // pointers type and box are not.
    const json::object typeCopy = *type;
    // Stays empty when no box pays, which leaves the paid_from name empty in the row below.
    json::object boxCopy;
    if (boxId) {
        json::object &paying = *state.findById(kAccounts, *boxId);
        moveBalance(paying, -money(*amount));
        boxCopy = paying;
    }
    json::object &expenseAccount = *state.findById(kAccounts, *typeId);
    moveBalance(expenseAccount, money(*amount));
    const QString note = textOf(body, "note").trimmed();
    const QString user = userName(state, userId);
    json::object row{{"id", state.nextId(kExpenses)},
                     {kUuid, jstr(uuid)},
                     {"expense_account_id", *typeId},
                     {"paid_from_account_id", boxId ? json::value(*boxId) : json::value(nullptr)},
                     {"amount", money(*amount)},
                     {"note", note.isEmpty() ? json::value(nullptr) : json::value(jstr(note))},
                     {"spent_at", jstr(nowText())},
                     {"expense_account", nameOnly(textOf(typeCopy, "name"))},
                     {"paid_from", nameOnly(textOf(boxCopy, "name"))},
                     {"user", nameOnly(user)},
                     {"user_id", userId ? json::value(*userId) : json::value(nullptr)}};
    // The outcome gets its own copy of the stored row, so later changes to the table do not reach
    // it.
    out.expense = state.append(kExpenses, std::move(row));
    out.created = true;
    // The expense account is debited and the box, if any, credited: 40 from a box gives a debit of
    // 40 and a credit of 40. The credit line is skipped without a box, as there is no account to
    // name in it.
    json::array lines{journalLine(typeCopy, money(*amount), 0)};
    if (boxId)
        lines.push_back(journalLine(boxCopy, 0, money(*amount)));
    book(state, note.isEmpty() ? textOf(typeCopy, "name") : note, user, std::move(lines));
    return out;
}

} // namespace FinanceControl

// Ties paths to handlers. Payments and expenses share a path between the POST handler and the
// paged GET list, while shifts and the journal are only listed here. Accounts come back whole
// instead of in pages.
void installFinanceRoutes(Server &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/accounts"), listAccounts);
    server.route(QStringLiteral("POST"), QStringLiteral("/accounts"), createAccount);
    server.route(QStringLiteral("POST"), QStringLiteral("/accounts/transfer"), transfer);
    server.route(QStringLiteral("POST"), QStringLiteral("/expenses"), postExpense);
    server.route(QStringLiteral("POST"), QStringLiteral("/payments"), postPayment);
    // Newest first by default. The dateField and defaultSort names must match members of the
    // stored rows, such as the paid_at written by postPayment.
    ListControl::servePaged(server, QStringLiteral("/payments"), kPayments,
                            {.dateField = "paid_at",
                             .defaultSort = "paid_at",
                             .defaultDescending = true,
                             .matchers = {{"user_id", ListControl::recordedBy}}});
    ListControl::servePaged(server, QStringLiteral("/expenses"), kExpenses,
                            {.dateField = "spent_at",
                             .defaultSort = "spent_at",
                             .defaultDescending = true,
                             .matchers = {{"user_id", ListControl::recordedBy}}});
    ListControl::servePaged(server, QStringLiteral("/shifts"), kShifts,
                            {.dateField = "opened_at",
                             .defaultSort = "opened_at",
                             .defaultDescending = true,
                             .matchers = {{"user_id", ListControl::recordedBy}}});
    // Sorts on the date that book writes, which has no time of day, so entries of one day have
    // equal sort values.
    ListControl::servePaged(server, QStringLiteral("/journal"), kJournal,
                            {.dateField = "date", .defaultSort = "date", .defaultDescending = true});
}

} // namespace FakeApi
