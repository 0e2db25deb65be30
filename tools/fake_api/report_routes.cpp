/*
 * Answers the home screen, a set of reports chosen by key, and a keyword-driven assistant, all as
 * JSON computed from the rows held in State. A report request passes through answerReport, which
 * matches the key, checks the caller's rights and turns the request into a ReportQuery; the chosen
 * builder then filters rows by it and mostly ends in pagedWithSummary. The dashboard and the
 * assistant share dashboardFigures, so their numbers agree for the same branch. Box balances come
 * from heldInBoxes, built on the same cashFlows that feed the cash report and the trial balance.
 * Figures are worked out afresh on each request.
 */
#include "fake_server.h"
#include "finance_routes.h"
#include "messages.h"
#include "product_routes.h"
#include "route_helpers.h"
#include "routes.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <map>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

// The dashboard, the reports and the assistant, all worked out from the store's own invoices,
// contacts, stock and accounts, the way the real service answers them.
namespace FakeApi {

namespace {

// The seeded store keeps its money in a chart of accounts; other stores keep their session lists.
json::array cashBoxesOf(const State &state)
{
    // Callers read only id, name, system_key and balance from these rows, so either source must
    // supply those four fields.
    return FinanceControl::hasChart(state) ? FinanceControl::cashAccounts(state) : state.rows("cash_accounts");
}

// Expenses booked through the money screens carry "spent_at" and their type's account; those
// pushed from older clients "date" and "account_id".
QString expenseDayOf(const json::object &expense)
{
    // Money-screen expenses win when both dates are present; "date" is read only if "spent_at" is
    // empty.
    const QString spent = textOf(expense, "spent_at");
    // Ten characters keep just the day: "2024-05-03T14:20:00" becomes "2024-05-03", which the
    // callers can parse as an ISO date.
    return (spent.isEmpty() ? textOf(expense, "date") : spent).left(10);
}

constexpr std::string_view kReportSale = "sale";
constexpr std::string_view kReportPurchase = "purchase";

// Rounds to two decimals, halves away from zero: 0.125 gives 0.13 and -0.125 gives -0.13. Most
// sums here are kept unrounded and pass through this only when written out, so small errors do not
// pile up.
double reportRound(double value)
{
    return std::round(value * 100) / 100;
}

// A missing field, or one numberOf cannot read, counts as 0, so the sums below need no checks of
// their own. It also means a row without an id is treated as id 0.
double numberIn(const json::object &row, std::string_view key)
{
    return numberOf(row.if_contains(jkey(key))).value_or(0);
}

// Gives the day in the server's local time, since that is the day a sale belongs to: at two hours
// ahead of UTC, 23:30Z on 3 May falls on 4 May. An unreadable time gives an invalid date, which
// inPeriod turns away.
QDate localDayOf(const json::object &invoice)
{
    QString when = stringOf(invoice, "issued_at");
    // Invoices without an issue time are dated by when they were created.
    if (when.isEmpty())
        when = stringOf(invoice, "created_at");
    const QDateTime at = QDateTime::fromString(when, Qt::ISODateWithMs);
    return at.isValid() ? at.toLocalTime().date() : QDate();
}

// What a report is asked for: its period, branch and grouping.
struct ReportQuery
{
    QDate from, to; // invalid: open
    // Empty means no branch filter at all, not a branch of zero.
    std::optional<qint64> branchId;
    QString group, sort, side;
    qint64 page = 1, perPage = 10;

    // Reads the query leniently: a bad value falls back to a default instead of failing the
    // request, so the builders can use each field without further checks.
    static ReportQuery of(const Request &request)
    {
        ReportQuery q;
        // A missing or malformed date parses to an invalid QDate, which leaves that end of the
        // period open.
        q.from = QDate::fromString(request.queryValue(QStringLiteral("from")).value_or(QString()), Qt::ISODate);
        q.to = QDate::fromString(request.queryValue(QStringLiteral("to")).value_or(QString()), Qt::ISODate);
        // Only the exact value "1" lifts the branch filter, and it then wins over the X-Branch-Id
        // header.
        const bool all = request.queryValue(QStringLiteral("all_branches")).value_or(QString()) == u"1";
        if (const auto header = request.header("X-Branch-Id"); header && !all) {
            bool ok = false;
            const qint64 id = header->toLongLong(&ok);
            // A header that is not a whole number is ignored, which leaves the report unfiltered
            // by branch.
            if (ok)
                q.branchId = id;
        }
        q.group = request.queryValue(QStringLiteral("group")).value_or(QStringLiteral("day"));
        q.sort = request.queryValue(QStringLiteral("sort")).value_or(QStringLiteral("total"));
        q.side = request.queryValue(QStringLiteral("side")).value_or(QStringLiteral("debtors"));
        // Text that is not a number converts to 0 and is lifted to page 1, as are negative pages.
        q.page = std::max<qint64>(1, request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toLongLong());
        const qint64 per = request.queryValue(QStringLiteral("per_page")).value_or(QStringLiteral("10")).toLongLong();
        // Zero, negative or unreadable sizes become 10, and large ones are capped: 2000 gives 500.
        q.perPage = per > 0 ? std::min<qint64>(per, 500) : 10;
        return q;
    }

    // Both ends are included: from 1 May to 31 May takes in sales of the 1st and of the 31st. An
    // undated row fails even when both ends are open.
    bool inPeriod(const QDate &day) const
    {
        return day.isValid() && (!from.isValid() || day >= from) && (!to.isValid() || day <= to);
    }
    bool inBranch(const json::object &invoice) const
    {
        if (!branchId)
            return true;
        // A row that names no branch passes the filter for whichever branch is asked, so it shows
        // up in each branch's figures.
        const std::optional<double> branch = numberOf(invoice.if_contains("branch_id"));
        return !branch || qint64(*branch) == *branchId;
    }
};

// Gathers the uncancelled invoices of one type that fit the query's period and branch. The result
// points at rows owned by the state, so it must not outlive them or be used after those rows are
// changed.
std::vector<const json::object *> invoicesOf(const State &state, std::string_view type, const ReportQuery &q)
{
    std::vector<const json::object *> out;
    for (const json::value &row : state.rows("invoices")) {
        const json::object *invoice = row.if_object();
        if (!invoice || stringOf(*invoice, "type") != QLatin1String(type.data(), qsizetype(type.size())))
            continue;
        if (stringOf(*invoice, "status") == u"cancelled")
            continue;
        if (q.inPeriod(localDayOf(*invoice)) && q.inBranch(*invoice))
            out.push_back(invoice);
    }
    return out;
}

// Null when the line carries no usable product_id or the product is not found; callers must test
// for it.
const json::object *productOf(const State &state, const json::object &item)
{
    const std::optional<double> id = numberOf(item.if_contains("product_id"));
    return id ? state.find("products", qint64(*id)) : nullptr;
}

// Prices the lines at the product's present cost_price, not a cost stored with the sale, so
// editing a product's cost also changes past profits. Three units at a cost of 4.50 add 13.50; a
// line whose product cannot be found adds nothing.
double costOfItems(const State &state, const json::object &invoice)
{
    double cost = 0;
    if (const json::value *items = invoice.if_contains("items"); items && items->is_array())
        for (const json::value &item : items->get_array())
            if (const json::object *line = item.if_object())
                if (const json::object *product = productOf(state, *line))
                    cost += numberIn(*line, "quantity") * numberIn(*product, "cost_price");
    return cost;
}

// An empty string stands for a missing id, an unknown row or a nameless one, and callers use it
// either as a label or as a sign to try elsewhere.
QString nameOf(const State &state, std::string_view table, const json::value *id)
{
    const std::optional<double> key = numberOf(id);
    const json::object *row = key ? state.find(table, qint64(*key)) : nullptr;
    return row ? textOf(*row, "name") : QString();
}

// Cuts the rows to the asked page, then adds a summary beside them. The summary is computed by the
// caller over the whole result, so it stays the same from page to page.
Response pagedWithSummary(const std::vector<json::object> &rows, const ReportQuery &q, json::object summary)
{
    json::array all;
    for (const json::object &row : rows)
        all.push_back(row);
    Response response = Response::paged(all, q.page, q.perPage);
    // The paged response already holds serialized text, so it is parsed back to gain one more key.
    // This relies on the body being a JSON object; as_object throws on anything else.
    json::value envelope = json::parse(std::string_view(response.body.constData(), size_t(response.body.size())));
    envelope.as_object()["summary"] = std::move(summary);
    Response summed = Response::json(envelope, response.status);
    // An empty report counts its pages as the server's other lists do.
    summed.emptyList = response.emptyList;
    return summed;
}

// Sales or purchases grouped by day, product, category, cashier, customer or payment method.
Response groupedInvoices(const State &state, std::string_view type, const ReportQuery &q)
{
    struct Bucket
    {
        // Repeats the map key, because the sort below works on the values alone.
        QString label;
        double count = 0, quantity = 0, total = 0;
        // Set only when grouping by product or category, so that the other groupings leave
        // "quantity" out of their rows instead of showing 0.
        bool hasQuantity = false;
    };
    // The ordered map hands buckets over by label, and the stable sort later keeps that order
    // among equal values.
    QMap<QString, Bucket> buckets;
    const bool byItem = q.group == u"product" || q.group == u"category";
    // These run over whole invoices whatever the grouping, so the summary does not depend on how
    // the rows are split.
    double count = 0, total = 0, discount = 0, tax = 0, unpaid = 0;
    for (const json::object *invoice : invoicesOf(state, type, q)) {
        const double invoiceTotal = numberIn(*invoice, "total");
        count += 1;
        total += invoiceTotal;
        discount += numberIn(*invoice, "discount_total");
        tax += numberIn(*invoice, "tax_total");
        // Clamped per invoice, so an overpayment does not hide another customer's debt: totals of
        // 100 and 50 with 120 and 0 paid leave 50 unpaid, not 30.
        unpaid += std::max(0.0, invoiceTotal - numberIn(*invoice, "paid"));
        if (byItem) {
            const json::value *items = invoice->if_contains("items");
            // The invoice is already in the summary totals at this point; without items it merely
            // adds no row.
            if (!items || !items->is_array())
                continue;
            for (const json::value &item : items->get_array()) {
                const json::object *line = item.if_object();
                if (!line)
                    continue;
                QString label = textOf(*line, "name");
                // The line holds no category name, so it is reached through the product. Lines
                // with an unknown product or category gather under an empty label.
                if (q.group == u"category") {
                    const json::object *product = productOf(state, *line);
                    label = product ? nameOf(state, "categories", product->if_contains("category_id")) : QString();
                }
                // The first use of a label creates a zeroed bucket, and later lines add to it.
                Bucket &bucket = buckets[label];
                bucket.label = label;
                bucket.hasQuantity = true;
                // Counts invoice lines here, not invoices: one sale listing the same product twice
                // adds 2.
                bucket.count += 1;
                bucket.quantity += numberIn(*line, "quantity");
                bucket.total += numberIn(*line, "total");
            }
            continue;
        }
        QStringList labels;
        if (q.group == u"user") {
            const json::value *user = invoice->if_contains("user");
            labels << (user && user->is_object() ? textOf(user->get_object(), "name") : QString());
        } else if (q.group == u"contact") {
            const json::value *contact = invoice->if_contains("contact");
            labels << (contact && contact->is_object() ? textOf(contact->get_object(), "name") : QString());
        } else if (q.group == u"method") {
            // Each payment goes to its own method with its own amount. An invoice of 100 paid 60
            // in cash and 20 by card adds 60 and 20 to the rows, while the summary still counts
            // the full 100.
            if (const json::value *payments = invoice->if_contains("payments"); payments && payments->is_array())
                for (const json::value &payment : payments->get_array())
                    if (const json::object *map = payment.if_object()) {
                        Bucket &bucket = buckets[textOf(*map, "method")];
                        bucket.label = textOf(*map, "method");
                        bucket.count += 1;
                        bucket.total += numberIn(*map, "amount");
                    }
            // The buckets were filled above, so the shared step below, which adds the whole
            // invoice total, must be skipped.
            continue;
        } else {
            // Also the answer for any unrecognized group value. ISO days sort as text in date
            // order.
            labels << localDayOf(*invoice).toString(Qt::ISODate);
        }
        for (const QString &label : labels) {
            Bucket &bucket = buckets[label];
            bucket.label = label;
            bucket.count += 1;
            bucket.total += invoiceTotal;
        }
    }

    std::vector<Bucket> sorted(buckets.begin(), buckets.end());
    if (q.sort == u"label")
        std::stable_sort(sorted.begin(), sorted.end(), [](const Bucket &a, const Bucket &b) { return a.label < b.label; });
    else {
        // An unknown sort falls through to the total. Sorting by quantity where no quantities were
        // gathered compares zeros, which leaves the rows in label order.
        auto key = [&q](const Bucket &b) {
            if (q.sort == u"count")
                return b.count;
            if (q.sort == u"quantity")
                return b.quantity;
            return b.total;
        };
        std::stable_sort(sorted.begin(), sorted.end(), [&key](const Bucket &a, const Bucket &b) { return key(a) > key(b); });
    }
    std::vector<json::object> rows;
    for (const Bucket &bucket : sorted) {
        json::object row{{"label", jstr(bucket.label)}, {"count", bucket.count}};
        if (bucket.hasQuantity)
            row["quantity"] = bucket.quantity;
        // Purchase reports name this field "amount" and sales reports "total"; the summary below
        // makes the same switch, so the two must change together.
        row[type == kReportPurchase ? "amount" : "total"] = reportRound(bucket.total);
        rows.push_back(std::move(row));
    }
    json::object summary{{"count", count}, {type == kReportPurchase ? "amount" : "total", reportRound(total)},
                         {"discount", reportRound(discount)}, {"tax", reportRound(tax)}, {"unpaid", reportRound(unpaid)}};
    // The count check prevents a division by zero in an empty period.
    if (count > 0 && type == kReportSale)
        summary["average"] = reportRound(total / count);
    return pagedWithSummary(rows, q, std::move(summary));
}

// Only the period narrows this sum; the query's branch plays no part. An expense whose day cannot
// be parsed is left out.
double expensesIn(const State &state, const ReportQuery &q)
{
    double sum = 0;
    for (const json::value &row : state.rows("expenses"))
        if (const json::object *expense = row.if_object())
            if (q.inPeriod(QDate::fromString(expenseDayOf(*expense), Qt::ISODate)))
                sum += numberIn(*expense, "amount");
    return sum;
}

// Works without tax: sales of 114 with 14 tax give a revenue of 100; a goods cost of 60 leaves a
// gross profit of 40, and 15 of expenses leave 25 net. Costs and expenses are negative in "lines",
// so the list reads as a sum, but positive in the named fields.
Response profitReport(const State &state, const ReportQuery &q)
{
    double revenue = 0, cost = 0;
    for (const json::object *invoice : invoicesOf(state, kReportSale, q)) {
        revenue += numberIn(*invoice, "total") - numberIn(*invoice, "tax_total");
        cost += costOfItems(state, *invoice);
    }
    const double expenses = expensesIn(state, q);
    const double profit = revenue - cost;
    json::array lines{
        json::object{{"label", "Revenue"}, {"amount", reportRound(revenue)}},
        json::object{{"label", "Cost of goods sold"}, {"amount", reportRound(-cost)}},
        json::object{{"label", "Gross profit"}, {"amount", reportRound(profit)}},
        json::object{{"label", "Expenses"}, {"amount", reportRound(-expenses)}},
        json::object{{"label", "Net profit"}, {"amount", reportRound(profit - expenses)}},
    };
    return Response::ok(json::object{{"lines", std::move(lines)},
                                     {"revenue", reportRound(revenue)},
                                     {"cost", reportRound(cost)},
                                     {"profit", reportRound(profit)},
                                     {"expenses", reportRound(expenses)},
                                     {"net_profit", reportRound(profit - expenses)}});
}

// What each cash box took in (sale payments, purchase refunds) and paid out, by its payment
// method's key.
struct CashFlow
{
    double in = 0, out = 0;
};
QHash<QString, CashFlow> cashFlows(const State &state, const ReportQuery &q)
{
    // Methods appear here only once a payment uses them; readers fetch others through value(),
    // which gives a zero flow.
    QHash<QString, CashFlow> flows;
    for (const json::value &row : state.rows("invoices")) {
        const json::object *invoice = row.if_object();
        if (!invoice || !q.inPeriod(localDayOf(*invoice)) || !q.inBranch(*invoice))
            continue;
        const QString type = stringOf(*invoice, "type");
        // Money comes in on a sale and on goods returned to a supplier. Payments on any other
        // invoice type are counted as paid out.
        const bool incoming = type == u"sale" || type == u"purchase_return";
        if (const json::value *payments = invoice->if_contains("payments"); payments && payments->is_array())
            for (const json::value &payment : payments->get_array())
                if (const json::object *map = payment.if_object()) {
                    CashFlow &flow = flows[textOf(*map, "method")];
                    (incoming ? flow.in : flow.out) += numberIn(*map, "amount");
                }
    }
    return flows;
}

// A box without a system_key takes the cash payments, so this default has to match the method name
// that invoices record for cash.
QString cashKeyOf(const json::object &account)
{
    const QString key = textOf(account, "system_key");
    return key.isEmpty() ? QStringLiteral("cash") : key;
}

} // namespace

// Gives what each box holds now, by account id: its stored balance plus the invoice payments of
// its method. A stored 500 with 120 in and 20 out gives 600; a second box of that method with 50
// stays at 50. The default query leaves period and branch open, so payments on all dated invoices
// count.
QHash<qint64, double> FinanceControl::heldInBoxes(const State &state)
{
    const QHash<QString, CashFlow> flows = cashFlows(state, ReportQuery{});
    QHash<qint64, double> held;
    QSet<QString> counted;
    for (const json::value &row : cashBoxesOf(state))
        if (const json::object *account = row.if_object()) {
            const QString key = cashKeyOf(*account);
            // Two boxes of one method: the flow is counted once, on the first.
            const CashFlow flow = counted.contains(key) ? CashFlow{} : flows.value(key);
            // Must follow the lookup above: marking the key first would give even the first box an
            // empty flow.
            counted.insert(key);
            held.insert(qint64(numberIn(*account, "id")), reportRound(numberIn(*account, "balance") + flow.in - flow.out));
        }
    return held;
}

namespace {

// Shows movement within the period, so "balance" here is in less out and ignores the stored
// balance that heldInBoxes adds. Payments by a method that no box carries appear neither in the
// rows nor in the totals.
Response cashReport(const State &state, const ReportQuery &q)
{
    const QHash<QString, CashFlow> flows = cashFlows(state, q);
    std::vector<json::object> rows;
    double in = 0, out = 0;
    QSet<QString> counted;
    for (const json::value &row : cashBoxesOf(state)) {
        const json::object *account = row.if_object();
        if (!account)
            continue;
        const QString key = cashKeyOf(*account);
        // Two boxes of one method: the flow is counted once, on the first.
        const CashFlow flow = counted.contains(key) ? CashFlow{} : flows.value(key);
        // Marked after the flow is read, so that the first box of a method keeps it and later ones
        // show zero.
        counted.insert(key);
        in += flow.in;
        out += flow.out;
        rows.push_back(json::object{{"name", account->if_contains("name") ? account->at("name") : json::value("")},
                                    {"in", reportRound(flow.in)},
                                    {"out", reportRound(flow.out)},
                                    {"balance", reportRound(flow.in - flow.out)}});
    }
    return pagedWithSummary(rows, q, json::object{{"in", reportRound(in)}, {"out", reportRound(out)}, {"balance", reportRound(in - out)}});
}

// Builds each account as one signed balance, positive for debit and negative for credit. Sales of
// 1000 with 700 received, goods costing 400, and 600 of purchases paid in full give debits of 100
// cash, 300 customers, 200 stock and 400 cost, matching the 1000 credit for sales.
Response trialBalance(const State &state, const ReportQuery &q)
{
    double sales = 0, purchases = 0, receivable = 0, payable = 0, cogs = 0;
    for (const json::object *invoice : invoicesOf(state, kReportSale, q)) {
        // Taken with tax, unlike the profit report, so that it matches what customers have paid
        // plus what they still owe.
        sales += numberIn(*invoice, "total");
        // Clamped at zero, so an overpaid invoice does not reduce what other customers owe.
        receivable += std::max(0.0, numberIn(*invoice, "total") - numberIn(*invoice, "paid"));
        cogs += costOfItems(state, *invoice);
    }
    for (const json::object *invoice : invoicesOf(state, kReportPurchase, q)) {
        purchases += numberIn(*invoice, "total");
        payable += std::max(0.0, numberIn(*invoice, "total") - numberIn(*invoice, "paid"));
    }
    const QHash<QString, CashFlow> flows = cashFlows(state, q);
    double cashIn = 0, cashOut = 0;
    // Sums each method's flow directly rather than by box, so payments count even when no cash box
    // carries their method.
    for (const CashFlow &flow : flows) {
        cashIn += flow.in;
        cashOut += flow.out;
    }
    const double expenses = expensesIn(state, q);
    // Expenses are not invoices, so cashFlows does not see them. Taking them from cash here
    // offsets the debit that the expenses line shows below.
    cashOut += expenses;
    // Stock is bought (purchases) and sold at cost: what is left of it is an asset.
    const double stock = purchases - cogs;
    // Puts a positive balance in the debit column and a negative one in the credit column, with 0
    // in the other. That is why suppliers and sales are passed in with a minus sign.
    auto line = [](const char *code, const char *name, const char *type, double balance) {
        return json::object{{"code", code}, {"account", name}, {"type", type},
                            {"debit", reportRound(std::max(0.0, balance))}, {"credit", reportRound(std::max(0.0, -balance))}};
    };
    json::array lines{
        line("1100", "Cash and banks", "asset", cashIn - cashOut),
        line("1200", "Customers", "asset", receivable),
        line("1300", "Stock", "asset", stock),
        line("2100", "Suppliers", "liability", -payable),
        line("4100", "Sales", "revenue", -sales),
        line("5100", "Cost of goods sold", "expense", cogs),
        line("5200", "Expenses", "expense", expenses),
    };
    // Adds up the rounded figures of the lines, so the totals match the columns as shown.
    double debit = 0, credit = 0;
    for (const json::value &l : lines) {
        debit += numberIn(l.get_object(), "debit");
        credit += numberIn(l.get_object(), "credit");
    }
    // What the books above do not cover (opening balances, owner's money) balances as equity.
    const double equity = debit - credit;
    // Takes up the difference with the opposite sign: debits of 1200 against credits of 1000 give
    // an equity credit of 200.
    lines.push_back(line("3100", "Owner's equity", "equity", -equity));
    // The loop over the lines ran before the equity line was added, so its amount is put into the
    // totals by hand. In the case above credit rises to 1200 and equals debit.
    credit += std::max(0.0, equity);
    debit += std::max(0.0, -equity);
    return Response::ok(json::object{{"lines", std::move(lines)}, {"debit", reportRound(debit)}, {"credit", reportRound(credit)}});
}

// Groups the period's expenses by the first name that can be found for their type, then lists the
// largest sums first.
Response expensesReport(const State &state, const ReportQuery &q)
{
    QMap<QString, std::pair<double, double>> byAccount; // count, amount
    double total = 0;
    for (const json::value &row : state.rows("expenses")) {
        const json::object *expense = row.if_object();
        if (!expense || !q.inPeriod(QDate::fromString(expenseDayOf(*expense), Qt::ISODate)))
            continue;
        // The names are tried from the most direct to the least: the account embedded in the
        // expense, the account its expense_account_id points to, the older account_id, and last
        // the free description. Each step runs only while the label is still empty.
        QString label;
        if (const json::value *type = expense->if_contains("expense_account"); type && type->is_object())
            label = textOf(type->get_object(), "name");
        if (label.isEmpty())
            label = nameOf(state, "accounts", expense->if_contains("expense_account_id"));
        if (label.isEmpty())
            label = nameOf(state, "expense_accounts", expense->if_contains("account_id"));
        if (label.isEmpty())
            label = textOf(*expense, "description");
        // Binds to the stored pair by reference, so the additions below change the map itself; a
        // new label starts at zero.
        auto &[count, amount] = byAccount[label];
        count += 1;
        amount += numberIn(*expense, "amount");
        total += numberIn(*expense, "amount");
    }
    std::vector<json::object> rows;
    for (auto it = byAccount.cbegin(); it != byAccount.cend(); ++it)
        rows.push_back(json::object{{"label", jstr(it.key())}, {"count", it->first}, {"amount", reportRound(it->second)}});
    // Stable, so labels with equal amounts stay in the map's alphabetical order.
    std::stable_sort(rows.begin(), rows.end(), [](const json::object &a, const json::object &b) {
        return numberIn(a, "amount") > numberIn(b, "amount");
    });
    return pagedWithSummary(rows, q, json::object{{"amount", reportRound(total)}});
}

// Any side other than "creditors" gives the debtors. The period and branch are not used, since a
// contact's balance is a single current figure.
Response balancesReport(const State &state, const ReportQuery &q)
{
    // Debtors owe the store (a positive balance); creditors are owed by it (a negative one).
    const bool creditors = q.side == u"creditors";
    std::vector<json::object> rows;
    double total = 0;
    for (const json::value &row : state.rows("contacts")) {
        const json::object *contact = row.if_object();
        if (!contact)
            continue;
        const double balance = numberIn(*contact, "balance");
        // A settled contact, with a balance of 0, is left out on both sides.
        if (creditors ? balance >= 0 : balance <= 0)
            continue;
        total += std::abs(balance);
        // The sign is dropped once the side is chosen: a contact at -80 appears among the
        // creditors as 80.
        rows.push_back(json::object{{"id", contact->if_contains("id") ? contact->at("id") : json::value(nullptr)},
                                    {"name", jstr(textOf(*contact, "name"))},
                                    {"phone", jstr(textOf(*contact, "phone"))},
                                    {"type", jstr(textOf(*contact, "type"))},
                                    {"balance", reportRound(std::abs(balance))}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const json::object &a, const json::object &b) {
        return numberIn(a, "balance") > numberIn(b, "balance");
    });
    return pagedWithSummary(rows, q, json::object{{"balance", reportRound(total)}});
}

// A product may have several stock rows, and their quantities are added together: 4 and 6 give 10.
// A product without any has no entry and reads as 0 through value().
QHash<qint64, double> stockByProduct(const State &state)
{
    QHash<qint64, double> quantities;
    for (const json::value &row : state.rows("stock"))
        if (const json::object *stock = row.if_object())
            quantities[qint64(numberIn(*stock, "product_id"))] += numberIn(*stock, "quantity");
    return quantities;
}

// Values the stock on hand now, with no period or paging. Ten units that cost 4 and sell for 6
// give a cost value of 40, a sell value of 60 and an expected profit of 20.
Response stockValue(const State &state)
{
    const QHash<qint64, double> quantities = stockByProduct(state);
    QMap<QString, std::array<double, 3>> byCategory; // quantity, cost, sell
    for (const json::value &row : state.rows("products")) {
        const json::object *product = row.if_object();
        if (!product)
            continue;
        const double quantity = quantities.value(qint64(numberIn(*product, "id")));
        // Zero and negative quantities are skipped, so an oversold product does not lower its
        // category's value.
        if (quantity <= 0)
            continue;
        // Products without a known category are summed together under an empty name.
        auto &sums = byCategory[nameOf(state, "categories", product->if_contains("category_id"))];
        sums[0] += quantity;
        sums[1] += quantity * numberIn(*product, "cost_price");
        sums[2] += quantity * numberIn(*product, "sell_price");
    }
    json::array categories;
    double cost = 0, sell = 0;
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it) {
        // Unpacks in the order the array was filled above: quantity, cost, sell. Changing that
        // order in one place silently swaps the figures in the other.
        const auto &[quantity, costValue, sellValue] = *it;
        cost += costValue;
        sell += sellValue;
        categories.push_back(json::object{{"name", jstr(it.key())}, {"quantity", quantity},
                                          {"cost_value", reportRound(costValue)}, {"sell_value", reportRound(sellValue)},
                                          {"expected_profit", reportRound(sellValue - costValue)}});
    }
    return Response::ok(json::object{{"by_category", std::move(categories)}, {"cost_value", reportRound(cost)},
                                     {"sell_value", reportRound(sell)}, {"expected_profit", reportRound(sell - cost)}});
}

// Leaves the test to ProductBook instead of comparing quantity with level itself, so this list has
// the same members as the home screen's count. The query serves only for paging.
Response lowStock(const State &state, const ReportQuery &q)
{
    std::vector<json::object> rows;
    for (const json::value &row : state.rows("products")) {
        const json::object *product = row.if_object();
        if (!product || !ProductBook::runsLow(*product, state))
            continue;
        const double level = numberIn(*product, "reorder_level");
        const double quantity = ProductBook::onShelves(*product, state);
        // Reads the id with at(), which throws if it is absent, so a product row must carry one.
        rows.push_back(json::object{{"id", product->at("id")}, {"sku", jstr(textOf(*product, "sku"))},
                                    {"name", jstr(textOf(*product, "name"))}, {"quantity", quantity},
                                    {"reorder_level", level}});
    }
    // Counts the products on all pages, not just the one returned.
    return pagedWithSummary(rows, q, json::object{{"items", double(rows.size())}});
}

// Sold and received quantities per product in the period.
QHash<qint64, std::pair<double, double>> movementsByProduct(const State &state, const ReportQuery &q)
{
    QHash<qint64, std::pair<double, double>> moved; // in, out
    for (const json::value &row : state.rows("invoices")) {
        const json::object *invoice = row.if_object();
        if (!invoice || !q.inPeriod(localDayOf(*invoice)) || !q.inBranch(*invoice))
            continue;
        const QString type = stringOf(*invoice, "type");
        // Goods leave on a sale and on a return to a supplier; any other invoice type counts as
        // received.
        const bool out = type == u"sale" || type == u"purchase_return";
        if (const json::value *items = invoice->if_contains("items"); items && items->is_array())
            for (const json::value &item : items->get_array())
                if (const json::object *line = item.if_object()) {
                    // Lines without a product_id collect under 0 and stay out of the reports
                    // unless a product reads as id 0.
                    auto &pair = moved[qint64(numberIn(*line, "product_id"))];
                    (out ? pair.second : pair.first) += numberIn(*line, "quantity");
                }
    }
    return moved;
}

// Lists products that are in stock but of which nothing went out in the period. Receiving goods
// does not take a product off the list: 5 in and 0 out is still dead stock. With an open period it
// means nothing has gone out on any dated invoice.
Response deadStock(const State &state, const ReportQuery &q)
{
    const QHash<qint64, double> quantities = stockByProduct(state);
    const auto moved = movementsByProduct(state, q);
    std::vector<json::object> rows;
    double value = 0;
    for (const json::value &row : state.rows("products")) {
        const json::object *product = row.if_object();
        if (!product)
            continue;
        const qint64 id = qint64(numberIn(*product, "id"));
        const double quantity = quantities.value(id);
        // A product with no movement has no entry, and value() then gives a zero pair, which
        // counts as nothing sent out.
        if (quantity <= 0 || moved.value(id).second > 0)
            continue;
        const double cost = quantity * numberIn(*product, "cost_price");
        value += cost;
        rows.push_back(json::object{{"id", id}, {"sku", jstr(textOf(*product, "sku"))}, {"name", jstr(textOf(*product, "name"))},
                                    {"quantity", quantity}, {"cost_value", reportRound(cost)}});
    }
    // Puts the products that tie up the most money first.
    std::stable_sort(rows.begin(), rows.end(), [](const json::object &a, const json::object &b) {
        return numberIn(a, "cost_value") > numberIn(b, "cost_value");
    });
    return pagedWithSummary(rows, q, json::object{{"items", double(rows.size())}, {"cost_value", reportRound(value)}});
}

Response movementsReport(const State &state, const ReportQuery &q)
{
    const auto moved = movementsByProduct(state, q);
    std::vector<json::object> rows;
    double in = 0, out = 0;
    // Walking the products rather than the movements gives the rows the product table's order.
    // Movements of an id that is no longer a product are dropped from both the rows and the
    // totals.
    for (const json::value &row : state.rows("products")) {
        const json::object *product = row.if_object();
        if (!product)
            continue;
        const qint64 id = qint64(numberIn(*product, "id"));
        const auto it = moved.constFind(id);
        // Tests for an entry, not for a quantity, so a product is listed once any line names it in
        // the period, even if in and out cancel to a net of 0.
        if (it == moved.cend())
            continue;
        in += it->first;
        out += it->second;
        rows.push_back(json::object{{"product_id", id}, {"sku", jstr(textOf(*product, "sku"))},
                                    {"name", jstr(textOf(*product, "name"))}, {"in", it->first}, {"out", it->second},
                                    {"net", it->first - it->second}});
    }
    return pagedWithSummary(rows, q, json::object{{"in", in}, {"out", out}});
}

// Tallies attendance per employee, then writes one row for each employee, with zeros for those
// without a record in the period.
Response attendanceReport(const State &state, const ReportQuery &q)
{
    QMap<qint64, std::array<double, 5>> byEmployee; // present, late, absent, late minutes, leave
    for (const json::value &row : state.rows("attendance")) {
        const json::object *record = row.if_object();
        if (!record || !q.inPeriod(QDate::fromString(textOf(*record, "date").left(10), Qt::ISODate)))
            continue;
        auto &sums = byEmployee[qint64(numberIn(*record, "employee_id"))];
        const QString status = textOf(*record, "status");
        // Someone late did come to work, so the day counts under both headings. One day present,
        // one late by 15 minutes and one absent give present 2, late 1, absent 1 and 15 late
        // minutes.
        if (status == u"present" || status == u"late")
            sums[0] += 1;
        if (status == u"late")
            sums[1] += 1;
        if (status == u"absent")
            sums[2] += 1;
        if (status == u"leave")
            sums[4] += 1;
        // Added whatever the status; a record without the field adds 0.
        sums[3] += numberIn(*record, "late_minutes");
    }
    std::vector<json::object> rows;
    for (const json::value &row : state.rows("employees")) {
        const json::object *employee = row.if_object();
        if (!employee)
            continue;
        // Records of an employee id that is not in the table are tallied above but never shown.
        const auto sums = byEmployee.value(qint64(numberIn(*employee, "id")));
        rows.push_back(json::object{{"name", jstr(textOf(*employee, "name"))}, {"present", sums[0]}, {"late", sums[1]},
                                    {"absent", sums[2]}, {"late_minutes", sums[3]}, {"leave_days", sums[4]}});
    }
    return pagedWithSummary(rows, q, json::object{{"employees", double(rows.size())}});
}

// The payroll service keeps one row per employee and month; the report reads one line per month.
std::vector<json::object> payrollMonths(const State &state)
{
    std::vector<json::object> months;
    // Maps a period to its index in months. An index stays right when the vector grows, where a
    // pointer or reference to an element could be left dangling.
    std::map<QString, std::size_t> place;
    for (const json::value &row : state.rows("payrolls")) {
        const json::object *payroll = row.if_object();
        if (!payroll)
            continue;
        // A row without an employee is taken as already covering a whole month and is copied as it
        // stands.
        if (!payroll->contains("employee_id")) {
            months.push_back(*payroll);
            continue;
        }
        const QString period = textOf(*payroll, "period");
        // Offers the index the next element would get. If the period is already known, the offer
        // is ignored and the stored index comes back, with fresh false.
        auto [at, fresh] = place.try_emplace(period, months.size());
        // A new month starts as "paid", and the check below turns it to "draft" at the first
        // unpaid row. Two employees with nets of 3000 and 2500, one unpaid, give employees 2,
        // total 5500 and status "draft".
        if (fresh)
            months.push_back(json::object{{"period", jstr(period)}, {"employees", 0.0}, {"total", 0.0}, {"status", "paid"}});
        json::object &month = months[at->second];
        month["employees"] = numberIn(month, "employees") + 1;
        month["total"] = reportRound(numberIn(month, "total") + numberIn(*payroll, "net"));
        if (textOf(*payroll, "status") != u"paid")
            month["status"] = "draft";
    }
    return months;
}

// Lists the months that overlap the asked period, whole months at a time, so a period starting
// mid-month still shows that month's full payroll.
Response payrollReport(const State &state, const ReportQuery &q)
{
    std::vector<json::object> rows;
    double total = 0;
    const std::vector<json::object> months = payrollMonths(state);
    for (const json::object &line : months) {
        const json::object *payroll = &line;
        // Stands the month for its first day: "2024-03" becomes 2024-03-01.
        const QDate month = QDate::fromString(textOf(*payroll, "period").left(7) + QStringLiteral("-01"), Qt::ISODate);
        // From 15 March to 10 April, March stays because 1 April is after the start, and April
        // because it begins before the end; February and May are dropped. A period that cannot be
        // read as a month is kept whatever the dates.
        if (month.isValid() && ((q.to.isValid() && month > q.to) || (q.from.isValid() && month.addMonths(1) <= q.from)))
            continue;
        total += numberIn(*payroll, "total");
        rows.push_back(json::object{{"period", jstr(textOf(*payroll, "period"))}, {"employees", numberIn(*payroll, "employees")},
                                    {"total", numberIn(*payroll, "total")}, {"status", jstr(textOf(*payroll, "status"))}});
    }
    return pagedWithSummary(rows, q, json::object{{"total", reportRound(total)}});
}

struct ReportRoute
{
    const char *key;
    const char *permission;
    // A std::function, so that plain functions and the small adapting lambdas in the table fit
    // alike.
    std::function<Response(const State &, const ReportQuery &)> answer;
    // A second right that also opens the report, or null.
    const char *alsoPermission = nullptr;
};

// The table is built on the first call and kept for the program's life, so the returned reference
// stays valid. A new report needs only a row here, as answerReport finds it by key.
const std::vector<ReportRoute> &reportRoutes()
{
    static const std::vector<ReportRoute> routes = {
        {"sales", "reports.sales", [](const State &s, const ReportQuery &q) { return groupedInvoices(s, kReportSale, q); }},
        {"purchases", "reports.sales", [](const State &s, const ReportQuery &q) { return groupedInvoices(s, kReportPurchase, q); }},
        {"profit", "reports.profit", profitReport},
        {"trial_balance", "reports.finance", trialBalance},
        {"cash", "reports.finance", cashReport},
        {"expenses", "reports.finance", expensesReport},
        {"balances", "reports.finance", balancesReport},
        // The products page's cost cards read this figure for whoever may see costs.
        {"stock_value", "reports.inventory", [](const State &s, const ReportQuery &) { return stockValue(s); },
         "products.view_cost"},
        {"low_stock", "reports.inventory", lowStock},
        {"dead_stock", "reports.inventory", deadStock},
        {"movements", "reports.inventory", movementsReport},
        {"attendance", "reports.hr", attendanceReport},
        {"payroll", "reports.hr", payrollReport},
    };
    return routes;
}

// An unknown key gives 404, while a known one without the right gives 403. The rights are checked
// before the query is read or any figure is computed.
Response answerReport(const Request &request, State &state)
{
    const QString key = request.params.value(QStringLiteral("key"));
    for (const ReportRoute &route : reportRoutes()) {
        if (key != QLatin1String(route.key))
            continue;
        // Either right is enough: stock_value opens with reports.inventory or with
        // products.view_cost.
        if (!userCan(state, request.userId, route.permission)
            && !(route.alsoPermission && userCan(state, request.userId, route.alsoPermission)))
            return Response::error(403, QStringLiteral("This action is unauthorized."));
        return route.answer(state, ReportQuery::of(request));
    }
    return Response::error(404, QStringLiteral("Not found."));
}

// The figures of the home screen.
struct DashboardFigures
{
    double todaySales = 0, todayCount = 0, todayProfit = 0, monthSales = 0;
    double receivables = 0, payables = 0, lowStock = 0, expiringSoon = 0;
    // Ordered by day, so the chart comes out in date order. Days without sales have no entry
    // rather than a zero.
    QMap<QDate, double> byDay;
    json::array topProducts;
};

// Walks all dated sales once and sorts them into today, this month, the last 30 days and the last
// 7. The branch narrows these sales figures only; what contacts owe and the low-stock count cover
// the whole store.
DashboardFigures dashboardFigures(const State &state, const std::optional<qint64> &branchId)
{
    DashboardFigures f;
    const QDate today = QDate::currentDate();
    // The dates stay invalid, which leaves the period open; each window is tested on its own
    // below.
    ReportQuery all;
    all.branchId = branchId;
    QHash<QString, std::pair<double, double>> week; // name → quantity, total
    for (const json::object *invoice : invoicesOf(state, kReportSale, all)) {
        const QDate day = localDayOf(*invoice);
        const double net = numberIn(*invoice, "total");
        if (day == today) {
            f.todaySales += net;
            f.todayCount += 1;
            // Sales figures include tax, but profit does not: a total of 114 with 14 tax and goods
            // costing 60 adds 114 to sales and 40 to profit.
            f.todayProfit += net - numberIn(*invoice, "tax_total") - costOfItems(state, *invoice);
        }
        if (day.year() == today.year() && day.month() == today.month())
            f.monthSales += net;
        // The lower end is excluded and today included, which makes 30 days: on 30 June it runs
        // from 1 to 30 June. Sales dated in the future are left out.
        if (day > today.addDays(-30) && day <= today)
            f.byDay[day] += net;
        // Seven days with today, counted the same way: on 30 June it runs from 24 to 30 June.
        // Products are summed by the name on the line, so two that share a name become one.
        if (day > today.addDays(-7) && day <= today)
            if (const json::value *items = invoice->if_contains("items"); items && items->is_array())
                for (const json::value &item : items->get_array())
                    if (const json::object *line = item.if_object()) {
                        auto &sums = week[textOf(*line, "name")];
                        sums.first += numberIn(*line, "quantity");
                        sums.second += numberIn(*line, "total");
                    }
    }
    std::vector<std::pair<QString, std::pair<double, double>>> top;
    for (auto it = week.cbegin(); it != week.cend(); ++it)
        top.emplace_back(it.key(), it.value());
    // Orders by total, highest first, and by name for equal totals. Names are unique map keys, so
    // the order is fully settled without a stable sort.
    std::sort(top.begin(), top.end(), [](const auto &a, const auto &b) {
        return a.second.second != b.second.second ? a.second.second > b.second.second : a.first < b.first;
    });
    for (size_t i = 0; i < top.size() && i < 5; ++i)
        f.topProducts.push_back(json::object{{"name", jstr(top[i].first)}, {"quantity", top[i].second.first},
                                             {"total", reportRound(top[i].second.second)}});

    for (const json::value &row : state.rows("contacts"))
        if (const json::object *contact = row.if_object()) {
            // Positive balances are owed to the store and negative ones by it. A zero lands in
            // payables but adds nothing.
            const double balance = numberIn(*contact, "balance");
            (balance > 0 ? f.receivables : f.payables) += std::abs(balance);
        }
    for (const json::value &row : state.rows("products"))
        if (const json::object *product = row.if_object(); product && ProductBook::runsLow(*product, state))
            f.lowStock += 1;
    return f;
}

Response dashboard(const Request &request, State &state)
{
    // Only the branch is taken from the query; any dates in the request have no effect on the home
    // screen.
    std::optional<qint64> branchId = ReportQuery::of(request).branchId;
    const DashboardFigures f = dashboardFigures(state, branchId);
    json::array chart;
    for (auto it = f.byDay.cbegin(); it != f.byDay.cend(); ++it)
        chart.push_back(json::object{{"day", jstr(it.key().toString(Qt::ISODate))}, {"total", reportRound(it.value())}});
    // The same figures as the treasury's list of accounts.
    const QHash<qint64, double> held = FinanceControl::heldInBoxes(state);
    json::array cash;
    // Looks each box up by id in the balances worked out above and falls back to its stored
    // balance if the id is not there.
    for (const json::value &row : cashBoxesOf(state))
        if (const json::object *account = row.if_object())
            cash.push_back(json::object{{"name", account->if_contains("name") ? account->at("name") : json::value("")},
                                        {"balance", held.value(qint64(numberIn(*account, "id")),
                                                               reportRound(numberIn(*account, "balance")))}});
    json::object today{{"net_sales", reportRound(f.todaySales)}, {"count", f.todayCount}};
    // Without the right the key is left out entirely, so clients must cope with its absence rather
    // than expect 0.
    if (userCan(state, request.userId, "reports.profit"))
        today["gross_profit"] = reportRound(f.todayProfit);
    json::object data{{"today", std::move(today)}, {"month", json::object{{"net_sales", reportRound(f.monthSales)}}}};
    // Both debt figures follow the same rule: they are absent, not zero, for users who may not see
    // contacts.
    if (userCan(state, request.userId, "contacts.view")) {
        data["receivables"] = reportRound(f.receivables);
        data["payables"] = reportRound(f.payables);
    }
    data["low_stock"] = f.lowStock;
    data["expiring_soon"] = f.expiringSoon;
    data["chart"] = std::move(chart);
    data["top_products"] = f.topProducts;
    data["cash"] = std::move(cash);
    return Response::ok(std::move(data));
}

// The assistant answers from the store's own figures; it calls nothing outside this server.
Response assistant(const Request &request, State &state)
{
    if (!userCan(state, request.userId, "ai.use"))
        return Response::error(403, QStringLiteral("This action is unauthorized."));
    const json::object body = request.jsonObject();
    const QString message = textOf(body, "message").trimmed();
    if (message.isEmpty())
        return invalid("message", QStringLiteral("The message field is required."));
    // The history may be absent but must be a list if sent. It is checked for shape only and has
    // no influence on the reply.
    const json::value *history = body.if_contains("history");
    if (history && !history->is_array())
        return invalid("history", QStringLiteral("The history must be a list."));

    // No branch is passed, so the answers cover the whole store even when the dashboard shows a
    // single branch.
    const DashboardFigures f = dashboardFigures(state, std::nullopt);
    const bool english = Messages::wantsEnglish(request);
    // The words below are written in lower case, so "Profit" and "PROFIT" match too.
    const QString lower = message.toLower();
    // Finds a word anywhere in the message, even inside a longer one: "profits" matches "profit".
    auto asks = [&lower](std::initializer_list<const char *> words) {
        for (const char *word : words)
            if (lower.contains(QString::fromUtf8(word)))
                return true;
        return false;
    };
    const QString today = QString::number(reportRound(f.todaySales), 'f', 2);
    const QString month = QString::number(reportRound(f.monthSales), 'f', 2);
    QString reply;
    // The first group that matches decides the reply, so the order matters: "top profit" is
    // answered as a question about profit, not about best sellers.
    if (asks({"profit", "ربح", "أرباح", "مكسب"})) {
        const QString profit = QString::number(reportRound(f.todayProfit), 'f', 2);
        reply = english ? QStringLiteral("Today's gross profit is %1 from %2 in sales.").arg(profit, today)
                        : QStringLiteral("مجمل ربح النهارده %1 من مبيعات %2.").arg(profit, today);
    } else if (asks({"stock", "low", "مخزن", "مخزون", "نواقص", "خلص"})) {
        // Cast to a whole number, since the count is held as a double.
        const QString count = QString::number(qint64(f.lowStock));
        reply = english ? QStringLiteral("%1 products are at or below their alert level.").arg(count)
                        : QStringLiteral("فيه %1 صنف وصل لحد التنبيه أو أقل.").arg(count);
    } else if (asks({"top", "best", "الأكثر", "أكتر"})) {
        QStringList names;
        for (const json::value &row : f.topProducts)
            names << textOf(row.get_object(), "name");
        // With no product lines in the last seven days there is nothing to list, so a sentence
        // says so in place of an empty list.
        reply = names.isEmpty() ? (english ? QStringLiteral("No sales this week yet.") : QStringLiteral("مفيش مبيعات الأسبوع ده لسه."))
                                : (english ? QStringLiteral("This week's best sellers: %1.") : QStringLiteral("الأكثر مبيعاً الأسبوع ده: %1."))
                                      .arg(names.join(QStringLiteral(", ")));
    } else {
        // The reply for anything that matched no group: a short account of today and this month.
        reply = english ? QStringLiteral("Today's sales are %1 from %2 invoices; this month so far %3.")
                              .arg(today, QString::number(qint64(f.todayCount)), month)
                        : QStringLiteral("مبيعات النهارده %1 من %2 فاتورة، والشهر لحد دلوقتي %3.")
                              .arg(today, QString::number(qint64(f.todayCount)), month);
    }
    return Response::ok(json::object{{"reply", jstr(reply)}});
}

} // namespace

// The ":key" segment has to keep that name, because answerReport reads it from the request's
// parameters as "key".
void installReportRoutes(Server &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/dashboard"), dashboard);
    server.route(QStringLiteral("GET"), QStringLiteral("/reports/:key"), answerReport);
    server.route(QStringLiteral("POST"), QStringLiteral("/assistant"), assistant);
}

} // namespace FakeApi
