/*
 * Pins what InvoicePrintData derives from a raw invoice map: number and QR payload, printed date,
 * tax per rate, payments per method and the amount still owed. Each test parses a small JSON text
 * into a named map, builds the view over it and compares its getters. The view reads the caller's
 * map when asked and not a snapshot, so the map has to live as long as the view. The last test
 * puts the built-in sample invoice through the same getters.
 */
#include "core/auth/session.h"
#include "core/printing/invoice_print_data.h"
#include "support/fake_clock.h"
#include "support/json_keys.h"

#include <gtest/gtest.h>

namespace {

json::object parsed(const char *text) { return Json::parseObject(QByteArray(text)); }

using Rates = std::vector<std::pair<double, double>>;
using Methods = std::vector<std::pair<QString, double>>;

TEST(InvoicePrintData, NumberAndOfflineMarks)
{
    struct Case
    {
        const char *map;
        const char *number;
        bool offline;
        const char *payload;
    };
    // The number is taken from "number", then "local_number", then "-". An invoice counts as
    // offline when "number" is absent or created_offline is true. The payload joins type and
    // number, with "sale" standing in for a missing type, and a numeric 42 is read as text.
    const Case cases[] = {
        {R"({"number":"S-7","type":"sale_return"})", "S-7", false, "TAVLINO:sale_return:S-7"},
        {R"({"local_number":"L-3"})", "L-3", true, "TAVLINO:sale:L-3"},
        {R"({})", "-", true, "TAVLINO:sale:-"},
        {R"({"number":42})", "42", false, "TAVLINO:sale:42"},
        // Made offline and synchronised since: still marked so on reprints.
        {R"({"number":"S-9","created_offline":true})", "S-9", true, "TAVLINO:sale:S-9"},
        {R"({"number":"S-9","created_offline":false})", "S-9", false, "TAVLINO:sale:S-9"},
    };
    for (const Case &c : cases) {
        const json::object map = parsed(c.map);
        const InvoicePrintData data(map);
        EXPECT_EQ(data.number(), QString::fromLatin1(c.number)) << c.map;
        EXPECT_EQ(data.offline(), c.offline) << c.map;
        EXPECT_EQ(data.qrPayload(), QString::fromLatin1(c.payload)) << c.map;
    }
}

TEST(InvoicePrintData, StampReadsTheIssueTimeElseTheClock)
{
    FakeClock clock;
    // Day, month, hour and minute are all below 10 and day and month differ, so both the padding
    // and the day-first order show in the result.
    clock.setNow(QDateTime(QDate(2026, 3, 5), QTime(7, 4)));
    const json::object dated = parsed(R"({"issued_at":"2026-01-02T13:45:00"})");
    EXPECT_EQ(InvoicePrintData(dated, &clock).stamp(), QStringLiteral("02/01/2026  13:45"));
    // A missing date and one that cannot be parsed are treated alike.
    for (const char *text : {R"({})", R"({"issued_at":"soon"})"}) {
        const json::object map = parsed(text);
        EXPECT_EQ(InvoicePrintData(map, &clock).stamp(), QStringLiteral("05/03/2026  07:04")) << text;
        // Unlike stamp, issuedAt does not borrow the clock: it shows a dash when the issue time is
        // unknown.
        EXPECT_EQ(InvoicePrintData(map, &clock).issuedAt(), QStringLiteral("—")) << text;
    }
}

TEST(InvoicePrintData, VatByRate)
{
    struct Case
    {
        const char *map;
        Rates rates;
    };
    // Line taxes are summed by rate, and "14" as text joins 14 as a number. If the sum differs
    // from tax_total by more than a cent, the amounts are scaled to it: 14 + 5 = 19 against 20
    // gives 14 × 20 / 19 = 14.74 and 5 × 20 / 19 = 5.26. Lines with no rate, or with a tax of 0 or
    // less, give no row even though tax_total is 3.
    const Case cases[] = {
        // The lines agree with the total: kept as they are.
        {R"({"tax_total":14.01,"items":[{"tax_rate":14,"tax_amount":7},{"tax_rate":"14","tax_amount":7.01}]})",
         {{14, 14.01}}},
        {R"({"tax_total":10,"items":[{"tax_rate":14,"tax_amount":7},{"tax_rate":14,"tax_amount":7.01}]})",
         {{14, 10.00}}},
        {R"({"tax_total":20,"items":[{"tax_rate":14,"tax_amount":14},{"tax_rate":5,"tax_amount":5}]})",
         {{14, 14.74}, {5, 5.26}}},
        // A cent apart is not rescaled.
        {R"({"tax_total":14,"items":[{"tax_rate":14,"tax_amount":14.01}]})", {{14, 14.01}}},
        {R"({"tax_total":3,"items":[{"tax_rate":14,"tax_amount":0},{"tax_rate":5,"tax_amount":-1},{"name":"x"}]})",
         {}},
    };
    for (const Case &c : cases) {
        const json::object map = parsed(c.map);
        const Rates got = InvoicePrintData(map).vatByRate();
        // The loop below indexes both lists, so the sizes have to match before it runs.
        ASSERT_EQ(got.size(), c.rates.size()) << c.map;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.rates[i].first) << c.map;
            EXPECT_NEAR(got[i].second, c.rates[i].second, 1e-9) << c.map;
        }
    }
}

TEST(InvoicePrintData, PaidByMethod)
{
    // Cash adds up to 100 - 100 + 12.5 = 12.5: an entry without a method counts as cash, and one
    // without a direction as money in. The amount "many" reads as 0, which drops wallet, and the
    // method 7 becomes the text "7".
    const json::object map = parsed(R"({"payments":[
        {"method":"cash","amount":100},
        {"method":"cash","amount":100,"direction":"out"},
        {"method":"card","amount":50,"direction":"in"},
        {"amount":"12.5"},
        {"method":"wallet","amount":"many"},
        {"method":7,"amount":1}]})");
    // Cash keeps its place from its first payment: only a sum of 0 at the end drops a method.
    const Methods expected{{QStringLiteral("cash"), 12.5}, {QStringLiteral("card"), 50}, {QStringLiteral("7"), 1}};
    EXPECT_EQ(InvoicePrintData(map).paidByMethod(), expected);
}

TEST(InvoicePrintData, DueAndCredit)
{
    struct Case
    {
        const char *map;
        double netDue;
        double due;
        double credit;
    };
    // Without a net_due, or with a null one, the figure is total less returns less what was kept:
    // 100 - 30 - (100 - 10) = -20. A negative result becomes the credit and a positive one the
    // due, while the other stays 0.
    const Case cases[] = {
        // The server's own figure wins, even when the rest would say otherwise.
        {R"({"net_due":0,"total":100,"paid":10})", 0, 0, 0},
        {R"({"total":100,"paid":150})", -50, 0, 50},
        {R"({"total":100,"paid":40})", 60, 60, 0},
        {R"({"net_due":null,"total":100,"paid":100,"returns":[{"total":30,"refunded":10}]})", -20, 0, 20},
    };
    for (const Case &c : cases) {
        const json::object map = parsed(c.map);
        const InvoicePrintData data(map);
        EXPECT_DOUBLE_EQ(data.netDue(), c.netDue) << c.map;
        EXPECT_DOUBLE_EQ(data.due(), c.due) << c.map;
        EXPECT_DOUBLE_EQ(data.credit(), c.credit) << c.map;
        EXPECT_FALSE(data.due() > 0 && data.credit() > 0) << c.map;
    }
}

TEST(InvoicePrintData, ReadsTheMapAsItIsNow)
{
    json::object map = parsed(R"({"total":10,"returns":[{"total":4,"refunded":"4"}]})");
    const InvoicePrintData data(map);
    EXPECT_DOUBLE_EQ(data.netTotal(), 6);
    EXPECT_DOUBLE_EQ(data.refunded(), 4);
    // The view was built before this change, yet netTotal follows it: 25 - 4 = 21.
    map["total"] = 25;
    EXPECT_DOUBLE_EQ(data.netTotal(), 21);
}

TEST(InvoicePrintData, SampleInvoiceKeysInOrder)
{
    const Session session(json::object{{"user", json::object{{"name", "Mona"}}}});
    const QDateTime now(QDate(2026, 5, 1), QTime(10, 0));
    const json::object sample = sampleInvoice(session, true, now);
    // The comparison covers the order of the keys as well as their names, so moving a key in the
    // sample fails it.
    EXPECT_EQ(jsonKeys(sample).join(QLatin1Char(',')),
              QStringLiteral("number,type,issued_at,user,contact,items,subtotal,total,paid,payments"));
    const InvoicePrintData data(sample);
    EXPECT_EQ(data.cashier(), QStringLiteral("Mona"));
    EXPECT_EQ(data.customerPhone()->size(), 11);
    EXPECT_EQ(Json::text(data.items().front().map(), "name"), QStringLiteral("قميص جينز نص كم"));
    const Methods methods{{QStringLiteral("cash"), 450}, {QStringLiteral("instapay"), 1000}};
    EXPECT_EQ(data.paidByMethod(), methods);
    // Neither figure is negative, so a sum of 0 means both are 0: the sample is paid exactly.
    EXPECT_DOUBLE_EQ(data.due() + data.credit(), 0);
    // The flag picks the language of the sample goods: true gave the Arabic name above, false
    // gives English ones.
    EXPECT_EQ(Json::text(sampleInvoice(session, false, now).at("items").as_array().back().as_object(), "name"),
              QStringLiteral("Cotton T-shirt"));
}

} // namespace
