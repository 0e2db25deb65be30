/*
 * Reads a printed invoice's texts and figures out of a JSON map, with fallbacks for missing
 * entries, and derives the rest from them. Nothing is kept between calls: returns() feeds
 * returned() and refunded(), those feed netTotal() and netDue(), and due() and credit() are the
 * two sides of netDue(). Payments are grouped by method and line taxes by rate in separate passes.
 * sampleInvoice builds a map with the same keys for previews.
 */
#include "core/printing/invoice_print_data.h"

#include "core/auth/session.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/utils/money.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <iterator>

using Json::qstr;

namespace {

// Static, so that listAt can return a reference that stays valid when the key holds no list.
const json::array &emptyList()
{
    static const json::array empty;
    return empty;
}

const json::array &listAt(const json::object &map, std::string_view key)
{
    const json::array *list = Json::arrayAt(map, key);
    return list ? *list : emptyList();
}

// Lists hold maps; anything else in them is skipped rather than printed as an empty line.
template<typename T>
std::vector<T> mapsOf(const json::array &list)
{
    // InvoicePrintLine and InvoiceReturn keep a pointer to the map they are built from, so such
    // results are usable only while the list's elements stay in place. With T = json::object the
    // elements are copies.
    std::vector<T> out;
    for (const json::value &value : list)
        if (const json::object *map = value.if_object())
            out.emplace_back(*map);
    return out;
}

std::optional<QString> nameIn(const json::object &map, std::string_view holder, std::string_view key)
{
    const json::object *inner = Json::objectAt(map, holder);
    return inner ? Json::textOpt(*inner, key) : std::nullopt;
}

double amountOf(const json::object &map, std::string_view key) { return Fmt::toDouble(Json::find(map, key)); }

} // namespace

double InvoiceReturn::refunded() const { return amountOf(*m_map, "refunded"); }

std::vector<InvoicePrintLine> InvoiceReturn::items() const
{
    return mapsOf<InvoicePrintLine>(listAt(*m_map, InvoicePrintData::kItems));
}

double InvoicePrintData::amount(std::string_view key) const { return amountOf(*m_map, key); }

QString InvoicePrintData::documentName() const
{
    return QStringLiteral("invoice-") + number();
}

QString InvoicePrintData::number() const
{
    // The server's number wins, then the local one. An invoice holding just local_number "L-7" is
    // numbered "L-7", is called "invoice-L-7" and still counts as offline.
    if (std::optional<QString> own = Json::textOpt(*m_map, kNumber))
        return *own;
    if (std::optional<QString> local = Json::textOpt(*m_map, kLocalNumber))
        return *local;
    return QStringLiteral("-");
}

QString InvoicePrintData::type() const { return Json::textOpt(*m_map, kType).value_or(QStringLiteral("sale")); }

bool InvoicePrintData::cancelled() const
{
    // A missing status is an empty optional, which equals no text, so the invoice is not
    // cancelled.
    return Json::textOpt(*m_map, kStatus) == QStringLiteral("cancelled");
}

bool InvoicePrintData::offline() const
{
    const json::value *mark = Json::find(*m_map, kCreatedOffline);
    // Only a JSON true decides here. A false, or a mark of another type, falls through to the
    // number test, so an invoice marked false but without a number is still offline.
    if (mark && mark->is_bool() && mark->get_bool())
        return true;
    return !Json::textOpt(*m_map, kNumber).has_value();
}

QString InvoicePrintData::issuedAt() const { return Fmt::dateTime(Json::textOpt(*m_map, kIssuedAt)); }

QString InvoicePrintData::stamp() const
{
    std::optional<QDateTime> at = Fmt::parse(Json::textOpt(*m_map, kIssuedAt));
    if (!at)
        at = m_clock ? m_clock->now() : QDateTime::currentDateTime();
    // The C locale keeps the digits 0-9 whatever language the system or the application uses.
    return QLocale::c().toString(*at, QStringLiteral("dd/MM/yyyy  HH:mm"));
}

std::optional<QString> InvoicePrintData::cashier() const { return nameIn(*m_map, "user", "name"); }
std::optional<QString> InvoicePrintData::customer() const { return nameIn(*m_map, "contact", "name"); }
std::optional<QString> InvoicePrintData::customerPhone() const { return nameIn(*m_map, "contact", "phone"); }
std::optional<QString> InvoicePrintData::notes() const { return Json::textOpt(*m_map, "notes"); }

std::vector<InvoicePrintLine> InvoicePrintData::items() const
{
    return mapsOf<InvoicePrintLine>(listAt(*m_map, kItems));
}

std::vector<json::object> InvoicePrintData::payments() const { return mapsOf<json::object>(listAt(*m_map, kPayments)); }

std::vector<InvoiceReturn> InvoicePrintData::returns() const { return mapsOf<InvoiceReturn>(listAt(*m_map, kReturns)); }

double InvoicePrintData::subtotal() const { return amount("subtotal"); }
double InvoicePrintData::discount() const { return amount("discount_total"); }
double InvoicePrintData::tax() const { return amount("tax_total"); }
double InvoicePrintData::rounding() const { return amount("rounding"); }
double InvoicePrintData::total() const { return amount("total"); }
double InvoicePrintData::paid() const { return amount("paid"); }
double InvoicePrintData::change() const { return amount("change"); }

double InvoicePrintData::returned() const
{
    double sum = 0;
    for (const InvoiceReturn &entry : returns())
        sum += amountOf(entry.map(), "total");
    return sum;
}

double InvoicePrintData::refunded() const
{
    double sum = 0;
    for (const InvoiceReturn &entry : returns())
        sum += entry.refunded();
    return sum;
}

double InvoicePrintData::netTotal() const { return roundCents(total() - returned()); }

double InvoicePrintData::netDue() const
{
    // A stored net_due wins even when it is 0; only an absent or null one is worked out. Example:
    // total 1000, returned 200, paid 1000 and refunded 150 give 800 - 850 = -50, so due() is 0 and
    // credit() is 50.
    const json::value *given = Json::find(*m_map, kNetDue);
    if (given && !given->is_null())
        return Fmt::toDouble(*given);
    return roundCents(total() - returned() - (paid() - refunded()));
}

double InvoicePrintData::due() const { return std::max(0.0, netDue()); }

// Written as 0 - x so that a zero net due gives +0, never -0.
double InvoicePrintData::credit() const { return std::max(0.0, 0.0 - netDue()); }

std::vector<std::pair<QString, double>> InvoicePrintData::paidByMethod() const
{
    // A vector searched linearly, not a map, because the order of first payment has to survive.
    std::vector<std::pair<QString, double>> sums;
    for (const json::object &payment : payments()) {
        const json::value *method = Json::find(payment, "method");
        // A payment without a method counts as cash.
        const QString key = method && !method->is_null() ? Json::text(*method) : QStringLiteral("cash");
        const double amount = amountOf(payment, "amount");
        // Only "out" subtracts; a missing or different direction adds.
        const bool out = Json::textOpt(payment, "direction") == QStringLiteral("out");
        auto entry = std::find_if(sums.begin(), sums.end(), [&](const auto &sum) { return sum.first == key; });
        if (entry == sums.end()) {
            sums.emplace_back(key, 0.0);
            entry = std::prev(sums.end());
        }
        // Rounding after each step lets opposite payments meet at exactly 0, which the removal
        // below tests for. Paying in 0.10 and 0.20 and out 0.30 would otherwise leave about
        // 5.6e-17 and keep the method listed.
        entry->second = roundCents(entry->second + (out ? -amount : amount));
    }
    std::erase_if(sums, [](const auto &sum) { return sum.second == 0; });
    return sums;
}

std::vector<std::pair<double, double>> InvoicePrintData::vatByRate() const
{
    std::vector<std::pair<double, double>> rates;
    double sum = 0;
    for (const InvoicePrintLine &line : items()) {
        const double amount = amountOf(line.map(), "tax_amount");
        // Written as a negation so that NaN is skipped along with zero and negative tax.
        if (!(amount > 0))
            continue;
        const double rate = amountOf(line.map(), "tax_rate");
        // Rates are compared exactly: two lines share an entry only if their rates read as the
        // same double.
        auto entry = std::find_if(rates.begin(), rates.end(), [&](const auto &r) { return r.first == rate; });
        if (entry == rates.end())
            rates.emplace_back(rate, amount);
        else
            entry->second += amount;
        sum += amount;
    }
    // Without taxed lines the list is empty, even if the invoice has a tax total, and the division
    // by sum below is never reached with zero.
    if (!(sum > 0))
        return rates;
    // Beyond a cent of difference each rate is scaled by total / sum. Lines of 10 at 14% and 5 at
    // 5% against a tax total of 12 become 8 and 4. Each share is rounded on its own, so the shares
    // may miss the total by a cent or so. Within a cent the sums are returned unrounded.
    const double total = tax();
    // Compared in cents so that 14.01 against 14 (a difference of 0.0100000001 in doubles) is
    // not taken for more than a cent.
    if (std::abs(roundCents(sum - total)) > 0.01 + 1e-9)
        for (auto &entry : rates)
            entry.second = roundCents(entry.second * total / sum);
    return rates;
}

QString InvoicePrintData::qrPayload() const
{
    // Uses the same fallbacks as the printed text: type "sale" when none is stored, and "-" when
    // the invoice has neither number.
    return QStringLiteral("TAVLINO:") + type() + QLatin1Char(':') + number();
}

// The figures are literals that must agree: 1 x 750 + 2 x 350 = 1450, paid as 450 + 1000. Changing
// a price means changing subtotal, total, paid and the payments too, or the preview shows a
// balance.
json::object sampleInvoice(const Session &session, bool arabic, const QDateTime &now)
{
    auto item = [](const char16_t *name, double quantity, double price) {
        return json::object{{"name", Json::jstr(QString::fromUtf16(name))},
                            {"quantity", quantity},
                            {"unit_price", price},
                            {"total", quantity * price}};
    };
    json::object invoice;
    invoice["number"] = "EST-1";
    invoice["type"] = "sale";
    invoice["issued_at"] = Json::jstr(now.toString(Qt::ISODate));
    invoice["user"] = json::object{{"name", Json::jstr(session.userName())}};
    invoice["contact"] = json::object{
        {"name", Json::jstr(arabic ? QStringLiteral("محمد أحمد") : QStringLiteral("Mohamed Ahmed"))},
        {"phone", "01012345678"}};
    invoice["items"] = json::array{
        item(arabic ? u"قميص جينز نص كم" : u"Denim shirt", 1, 750),
        item(arabic ? u"تيشيرت قطن" : u"Cotton T-shirt", 2, 350),
    };
    invoice["subtotal"] = 1450;
    invoice["total"] = 1450;
    invoice["paid"] = 1450;
    invoice["payments"] = json::array{
        json::object{{"method", "cash"}, {"amount", 450}, {"direction", "in"}},
        json::object{{"method", "instapay"}, {"amount", 1000}, {"direction", "in"}},
    };
    return invoice;
}
