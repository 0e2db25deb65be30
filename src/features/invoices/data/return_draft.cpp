/*
 * Tracks how much of each source invoice line is coming back and turns that into limits, a refund
 * and a request body. Quantity changes go through choose(), which clamps the value and stores it
 * by line id; refundTotal() and body() later read those stored quantities together with the source
 * JSON. body() does not consult refusal(), so it builds a body for a refused source too.
 */
#include "features/invoices/data/return_draft.h"

#include "core/utils/fmt.h"

#include <cmath>

namespace {

double returnRound3(double x)
{
    return std::round(x * 1000) / 1000;
}

// Cents, halves away from zero after a millionth's nudge toward the value's sign.
double returnCents(double x)
{
    // 1.005 * 100 is held as 100.49999999999999, which alone would round down to 1.00; with the
    // nudge it gives 1.01.
    const double rounded = std::round(x * 100 + (x >= 0 ? 1e-6 : -1e-6)) / 100;
    // A negative zero compares equal to 0 and is replaced by a plain one.
    return rounded == 0 ? 0.0 : rounded;
}

double returnNumber(const json::object &object, std::string_view key)
{
    return Fmt::toDouble(Json::find(object, key));
}

} // namespace

ReturnDraft::ReturnDraft(json::object source) : m_source(std::move(source))
{
}

json::array ReturnDraft::lines() const
{
    const json::array *items = Json::arrayAt(m_source, "items");
    return items ? *items : json::array();
}

qint64 ReturnDraft::lineId(const json::object &line)
{
    return Json::integer(line, "id");
}

double ReturnDraft::returnable(const json::object &line)
{
    return returnRound3(returnNumber(line, "quantity") - returnNumber(line, "returned_quantity"));
}

double ReturnDraft::chosen(qint64 id) const
{
    for (const auto &[line, quantity] : m_chosen)
        if (line == id)
            return quantity;
    return 0;
}

double ReturnDraft::clampFor(const json::object &line, double quantity) const
{
    if (quantity <= 0)
        return 0;
    const double left = returnable(line);
    if (quantity >= left)
        return left;
    return returnRound3(quantity);
}

bool ReturnDraft::canLower(const json::object &line) const
{
    return chosen(lineId(line)) > 0;
}

bool ReturnDraft::canRaise(const json::object &line) const
{
    // Quantities are kept to 3 decimals, so a gap under half a thousandth is floating-point noise,
    // not something left to return.
    return chosen(lineId(line)) < returnable(line) - 0.0005;
}

void ReturnDraft::lower(const json::object &line)
{
    choose(line, chosen(lineId(line)) - 1);
}

void ReturnDraft::raise(const json::object &line)
{
    // The step may overshoot, and choose() trims it: with 2.5 left and 2 chosen, 3 is asked for
    // and 2.5 is stored.
    choose(line, chosen(lineId(line)) + 1);
}

// Overwrites an existing entry in place, so a line id appears at most once; chosen() relies on
// this, as it stops at the first match.
void ReturnDraft::choose(const json::object &line, double quantity)
{
    const qint64 id = lineId(line);
    const double value = clampFor(line, quantity);
    for (auto &entry : m_chosen)
        if (entry.first == id) {
            entry.second = value;
            return;
        }
    m_chosen.append({id, value});
}

bool ReturnDraft::hasContact() const
{
    const json::value *contact = Json::find(m_source, "contact");
    return contact && !contact->is_null();
}

// The type is tested first, so a cancelled invoice of another type reports notReturnableType. Any
// status but "completed" counts as cancelled.
ReturnDraft::Refusal ReturnDraft::refusal() const
{
    const QString type = Json::text(m_source, "type");
    if (type != QLatin1String("sale") && type != QLatin1String("purchase"))
        return Refusal::notReturnableType;
    if (Json::text(m_source, "status") != QLatin1String("completed"))
        return Refusal::cancelled;
    return Refusal::none;
}

QString ReturnDraft::permission() const
{
    return Json::text(m_source, "type") == QLatin1String("sale") ? QStringLiteral("sales.return")
                                                                 : QStringLiteral("purchases.return");
}

// Example: subtotal 200 and discount 20 give a ratio of 0.1. A line of 4 with total 44 and tax 4
// has a net unit price of 10, so returning 2 refunds 10 * 0.9 * 2 = 18 plus tax 2, 20 in all.
double ReturnDraft::refundTotal() const
{
    const double subtotal = returnNumber(m_source, "subtotal");
    const double ratio = subtotal > 0 ? returnNumber(m_source, "discount_total") / subtotal : 0;
    double sum = 0;
    for (const json::value &entry : lines()) {
        if (!entry.is_object())
            continue;
        const json::object &line = entry.get_object();
        const double c = chosen(lineId(line));
        const double q = returnNumber(line, "quantity");
        if (!(c > 0) || !(q > 0))
            continue;
        const double t = returnNumber(line, "tax_amount");
        const double g = returnNumber(line, "total");
        // Net and tax are rounded to cents separately before they are added; rounding their sum
        // once could differ by a cent. The invoice discount reduces the net part only.
        sum += returnCents(((g - t) / q) * (1 - ratio) * c) + returnCents((t / q) * c);
    }
    return returnCents(sum);
}

json::object ReturnDraft::body(const QString &uuid, std::optional<qint64> accountId) const
{
    json::object body;
    body["uuid"] = Json::jstr(uuid);
    body["type"] = Json::text(m_source, "type") == QLatin1String("sale") ? "sale_return" : "purchase_return";
    body["original_invoice_id"] = Json::integer(m_source, "id");
    if (paysOut())
        body["refund_in_full"] = true;
    json::array items;
    for (const auto &[line, quantity] : m_chosen)
        if (quantity > 0)
            items.push_back(json::object{{"original_item_id", line}, {"quantity", quantity}});
    body["items"] = std::move(items);
    const double refund = refundTotal();
    if (paysOut() && refund > 0)
        body["payments"] = json::array{json::object{{"account_id", accountId ? json::value(*accountId) : json::value(nullptr)},
                                                    {"method", "cash"},
                                                    {"amount", refund}}};
    return body;
}
