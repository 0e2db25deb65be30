/*
 * Works out whether a money write whose answer was lost took effect. Each check pairs a look,
 * which fetches records, with a judge, which compares them with the body that was sent and answers
 * landed, absent or unclear. Payments and transfers depend on a look from before the write as a
 * baseline; an expense has none and is posted again instead. The checks hold their own copies of
 * the body or its ids but only a pointer to the ApiClient, so the client must outlive them. The
 * target functions build the text a doubtful write is kept under.
 */
#include "features/finance/data/money_checks.h"

#include "core/network/api_client.h"
#include "features/finance/data/finance_rules.h"

#include <cmath>

namespace {

constexpr double kCentSlack = 0.005;
// Read here rather than through the invoice screens' own client, which open this sheet.
constexpr auto kInvoicesPath = "/invoices/";
// Newest first, so a payment just made is on the first page however long the contact's history.
constexpr int kRecentPayments = 50;

bool sameMoney(double a, double b)
{
    // Half a cent absorbs the error of floating-point sums yet keeps neighbouring cents apart:
    // 10.00 matches 10.004 but not 10.01.
    return std::abs(a - b) < kCentSlack;
}

bool samePayment(const json::object &body, const json::object &row)
{
    // The direction is left out because an invoice payment's body carries none;
    // judgeContactPayment compares it separately.
    return Json::text(row, "method") == Json::text(body, "method")
           && sameMoney(Json::num(row, "amount"), Json::num(body, "amount"));
}

// Plain coroutine functions over copies: a check's look outlives the sheet that made it.
QCoro::Task<json::object> lookContactPayments(ApiClient *api, qint64 contactId, QString direction)
{
    json::object query;
    query["contact_id"] = contactId;
    query["all_branches"] = true;
    query["direction"] = Json::jstr(direction);
    query["sort"] = "paid_at";
    query["dir"] = "desc";
    query["page"] = 1;
    query["per_page"] = kRecentPayments;
    QCoro::Task<json::object> reading = api->get(QString::fromLatin1(FinancePaths::kPayments), std::move(query));
    co_return co_await std::move(reading);
}

// The invoice map (the reply's "data"), with its payments.
QCoro::Task<json::object> lookInvoice(ApiClient *api, qint64 invoiceId)
{
    QCoro::Task<json::object> reading = api->get(QLatin1String(kInvoicesPath) + QString::number(invoiceId));
    const json::object reply = co_await std::move(reading);
    const json::object *invoice = Json::objectAt(reply, "data");
    // Throwing matters here: an empty map handed on would look to judgeInvoicePayment like an
    // invoice with no payments yet.
    if (!invoice)
        throw Json::FormatError("The invoice's reply holds no invoice");
    co_return *invoice;
}

QCoro::Task<json::object> lookBoxes(ApiClient *api)
{
    json::object query;
    query[AccountKeys::kCashOnly] = true;
    QCoro::Task<json::object> reading = api->get(QString::fromLatin1(FinancePaths::kAccounts), std::move(query));
    co_return co_await std::move(reading);
}

QCoro::Task<json::object> lookExpense(ApiClient *api, json::object body)
{
    // Unlike the other looks this one writes. It posts the whole body, uuid included, so it may
    // book the expense if the first attempt never arrived.
    QCoro::Task<json::object> posting = api->post(QString::fromLatin1(FinancePaths::kExpenses), json::value(body));
    co_return co_await std::move(posting);
}

QString moneyText(double amount)
{
    // Two decimals give equal sums equal text in a target: 50 and 50.004 both become "50.00".
    return QString::number(amount, 'f', 2);
}

QString idText(const json::object &body, std::string_view key)
{
    // The dash keeps the place of an absent id, so an expense of 30 on account 12 with no source
    // reads "-:12 30.00".
    const std::optional<qint64> id = Json::intOpt(body, key);
    return id ? QString::number(*id) : QStringLiteral("-");
}

// A payment for no contact and no invoice shows nowhere the sheet can read.
QCoro::Task<json::object> lookNothing()
{
    co_return json::object{};
}

const json::array *listIn(const std::optional<json::object> &look, std::string_view key)
{
    // Null stands both for no look and for a look without the list; a caller to whom the two
    // differ must test the look itself.
    return look ? Json::arrayAt(*look, key) : nullptr;
}

std::optional<double> boxBalance(const json::object &reply, qint64 id)
{
    // A box that is not in the reply gives no value instead of 0, so that judgeTransfer does not
    // mistake it for an empty box.
    for (const json::object &box : Accounts::fromReply(reply))
        if (Json::intOpt(box, AccountKeys::kId) == id)
            return Accounts::balanceOf(box);
    return std::nullopt;
}

} // namespace

namespace MoneyChecks {

QString paymentTarget(const json::object &body)
{
    QString place;
    // The invoice comes before the contact, as in payment(), so the target names the record that
    // will be looked at. A cash payment of 50 on invoice 7 gives "invoice:7 cash 50.00", if "cash"
    // is the method's text.
    if (Json::intOpt(body, "invoice_id"))
        place = QStringLiteral("invoice:") + idText(body, "invoice_id");
    else if (Json::intOpt(body, "contact_id"))
        place = QStringLiteral("contact:") + idText(body, "contact_id") + QLatin1Char(':') + Json::text(body, "direction");
    else
        place = QStringLiteral("none:") + Json::text(body, "direction");
    return place + QLatin1Char(' ') + Json::text(body, "method") + QLatin1Char(' ') + moneyText(Json::num(body, "amount"));
}

QString transferTarget(const json::object &body)
{
    // The order of the ids counts: 200 from box 3 to box 5 is "3>5 200.00", and the way back is a
    // different target.
    return idText(body, "from_account_id") + QLatin1Char('>') + idText(body, "to_account_id") + QLatin1Char(' ')
           + moneyText(Json::num(body, "amount"));
}

QString expenseTarget(const json::object &body)
{
    return idText(body, ExpenseKeys::kPaidFromAccountId) + QLatin1Char(':') + idText(body, ExpenseKeys::kExpenseAccountId)
           + QLatin1Char(' ') + moneyText(Json::num(body, ExpenseKeys::kAmount));
}

UnsureWrite::Check payment(ApiClient &api, json::object body)
{
    UnsureWrite::Check check;
    // A body may carry both ids; the invoice then decides, and its own payment list is searched
    // rather than the contact's.
    if (const std::optional<qint64> invoice = Json::intOpt(body, "invoice_id")) {
        check.look = [api = &api, id = *invoice] { return lookInvoice(api, id); };
        check.judge = [body](const std::optional<json::object> &before, const json::object &now) {
            return judgeInvoicePayment(body, before, now);
        };
    } else if (const std::optional<qint64> contact = Json::intOpt(body, "contact_id")) {
        check.look = [api = &api, id = *contact, direction = Json::text(body, "direction")] {
            return lookContactPayments(api, id, direction);
        };
        check.judge = [body](const std::optional<json::object> &before, const json::object &now) {
            return judgeContactPayment(body, before, now);
        };
    } else {
        // There is nothing to read beforehand, and the judge below can only answer unclear.
        check.looksBefore = false;
        check.look = lookNothing;
        check.judge = [](const std::optional<json::object> &, const json::object &) { return UnsureWrite::Verdict::unclear(); };
    }
    return check;
}

UnsureWrite::Check transfer(ApiClient &api, json::object body)
{
    UnsureWrite::Check check;
    // One look fetches the cash boxes together, so both balances in a comparison come from the
    // same reply.
    check.look = [api = &api] { return lookBoxes(api); };
    check.judge = [body = std::move(body)](const std::optional<json::object> &before, const json::object &now) {
        return judgeTransfer(body, before, now);
    };
    return check;
}

UnsureWrite::Check expense(ApiClient &api, json::object body)
{
    UnsureWrite::Check check;
    // A look beforehand would itself post the expense, ahead of the real write.
    check.looksBefore = false;
    check.look = [api = &api, body = std::move(body)] { return lookExpense(api, body); };
    check.judge = [](const std::optional<json::object> &, const json::object &now) {
        // The object in "data" is the expense the service holds, and it is passed on with the
        // verdict. A reply without one is unclear, never absent.
        const json::object *held = Json::objectAt(now, "data");
        return held ? UnsureWrite::Verdict::landed(*held) : UnsureWrite::Verdict::unclear();
    };
    return check;
}

UnsureWrite::Verdict judgeContactPayment(const json::object &body, const std::optional<json::object> &before,
                                         const json::object &now)
{
    const json::array *rows = Json::arrayAt(now, "data");
    // A payments reply without its list says nothing about the payment, so it must not be read as
    // an empty history.
    if (!rows)
        return UnsureWrite::Verdict::unclear();
    // The earlier list goes in as null when there was no look before the write, so newRow can tell
    // that from an empty history.
    return UnsureWrite::newRow(listIn(before, "data"), *rows, [&body](const json::object &row) {
        return Json::text(row, "direction") == Json::text(body, "direction") && samePayment(body, row);
    });
}

UnsureWrite::Verdict judgeInvoicePayment(const json::object &body, const std::optional<json::object> &before,
                                         const json::object &now)
{
    // An invoice without the list has no payments yet.
    static const json::array none;
    const json::array *rows = Json::arrayAt(now, "payments");
    const json::array *earlier = listIn(before, "payments");
    // A look that was taken but shows no list becomes an empty list, which gives the invoice's
    // first payment a baseline to be new against. Null is kept for the case where no look was
    // taken.
    if (before && !earlier)
        earlier = &none;
    return UnsureWrite::newRow(earlier, rows ? *rows : none,
                               [&body](const json::object &row) { return samePayment(body, row); });
}

UnsureWrite::Verdict judgeTransfer(const json::object &body, const std::optional<json::object> &before,
                                   const json::object &now)
{
    const std::optional<qint64> from = Json::intOpt(body, "from_account_id");
    const std::optional<qint64> to = Json::intOpt(body, "to_account_id");
    // Balances prove something only as changes, so without the earlier look or either id there is
    // nothing to compare.
    if (!before || !from || !to)
        return UnsureWrite::Verdict::unclear();
    const std::optional<double> fromBefore = boxBalance(*before, *from);
    const std::optional<double> toBefore = boxBalance(*before, *to);
    const std::optional<double> fromNow = boxBalance(now, *from);
    const std::optional<double> toNow = boxBalance(now, *to);
    // A box absent from either reply leaves its change unknown.
    if (!fromBefore || !toBefore || !fromNow || !toNow)
        return UnsureWrite::Verdict::unclear();
    const double amount = Json::num(body, "amount");
    // Changes are signed, now minus before. For a transfer of 200, a source going from 500 to 300
    // gives -200 and a destination going from 100 to 300 gives 200: it landed.
    const double left = *fromNow - *fromBefore;
    const double entered = *toNow - *toBefore;
    if (sameMoney(left, -amount) && sameMoney(entered, amount))
        return UnsureWrite::Verdict::landed();
    // Both boxes must be unmoved to call the transfer absent. If a sale of 50 also reached the
    // destination in the example above, it would have gained 250, which fits neither test and
    // stays unclear.
    if (sameMoney(left, 0) && sameMoney(entered, 0))
        return UnsureWrite::Verdict::absent();
    // Something else moved a box meanwhile (a sale into the drawer): the balances cannot tell.
    return UnsureWrite::Verdict::unclear();
}

} // namespace MoneyChecks
