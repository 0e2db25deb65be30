/*
 * Holds the fixed table of reports and answers from it which tiles the hub shows, which reports
 * may be opened and how columns and cells read. The report table and the heading map are each
 * built on first use and kept until the program ends, so callers can hold pointers to definitions.
 * Texts are passed in by the caller and never stored, which leaves the tables independent of the
 * language. An unknown column or group key falls back to itself, whereas an unknown report key
 * gives null and is refused.
 */
#include "features/reports/data/report_catalog.h"

#include "core/utils/fmt.h"
#include "features/reports/texts.h"

#include <QHash>

namespace {

// Glyphs of the icon font for the hub tiles.
constexpr char16_t kGlyphTrendingUp = 0xE8E5;
constexpr char16_t kGlyphLocalShipping = 0xE558;
constexpr char16_t kGlyphSavings = 0xE2EB;
constexpr char16_t kGlyphBalance = 0xEAF6;
constexpr char16_t kGlyphWallet = 0xE850;
constexpr char16_t kGlyphReceipt = 0xE8B0;
constexpr char16_t kGlyphPeople = 0xE7FB;
constexpr char16_t kGlyphInventory = 0xE1A1;
constexpr char16_t kGlyphQuantityLimits = 0xE1D1;
constexpr char16_t kGlyphHourglass = 0xE88B;
constexpr char16_t kGlyphSwapVert = 0xE8D5;
constexpr char16_t kGlyphFactCheck = 0xF0C5;
constexpr char16_t kGlyphPayments = 0xEF63;

// Each key here has a case in groupLabel; one added without a case there would appear in the menu
// as the raw key.
QStringList reportGroupKeys()
{
    return {QStringLiteral("day"), QStringLiteral("product"), QStringLiteral("category"),
            QStringLiteral("user"), QStringLiteral("contact"), QStringLiteral("method")};
}

std::vector<ReportDef> makeReportCatalog()
{
    const QStringList groups = reportGroupKeys();
    // The two flags in each row are dated, then chart. Titles are lambdas without captures, which
    // lets them convert to the plain function pointer that ReportDef stores.
    auto def = [](const char *key, const char *permission, char16_t icon,
                  QString (*title)(const ReportsTexts &), QStringList groupKeys, bool dated,
                  bool chart, QStringList quantityColumns = {}) {
        return ReportDef{QString::fromLatin1(key), QString::fromLatin1(permission), icon, title,
                         std::move(groupKeys), dated, chart, std::move(quantityColumns)};
    };
    // A row's permission decides both its hub group and who may open it, so purchases appear and
    // disappear together with sales. Movements and attendance name extra quantity columns because
    // "in", "out", "net" and "leave_days" would otherwise be formatted as money.
    return {
        def("sales", "reports.sales", kGlyphTrendingUp,
            [](const ReportsTexts &t) { return t.reportSales(); }, groups, true, true),
        def("purchases", "reports.sales", kGlyphLocalShipping,
            [](const ReportsTexts &t) { return t.reportPurchases(); }, groups, true, true),
        def("profit", "reports.profit", kGlyphSavings,
            [](const ReportsTexts &t) { return t.reportProfit(); }, {}, true, false),
        def("trial_balance", "reports.finance", kGlyphBalance,
            [](const ReportsTexts &t) { return t.reportTrialBalance(); }, {}, true, false),
        def("cash", "reports.finance", kGlyphWallet,
            [](const ReportsTexts &t) { return t.reportCash(); }, {}, true, false),
        def("expenses", "reports.finance", kGlyphReceipt,
            [](const ReportsTexts &t) { return t.reportExpenses(); }, {}, true, true),
        def("balances", "reports.finance", kGlyphPeople,
            [](const ReportsTexts &t) { return t.reportBalances(); }, {}, false, false),
        def("stock_value", "reports.inventory", kGlyphInventory,
            [](const ReportsTexts &t) { return t.reportStockValue(); }, {}, false, false),
        def("low_stock", "reports.inventory", kGlyphQuantityLimits,
            [](const ReportsTexts &t) { return t.reportLowStock(); }, {}, false, false),
        def("dead_stock", "reports.inventory", kGlyphHourglass,
            [](const ReportsTexts &t) { return t.reportDeadStock(); }, {}, true, false),
        def("movements", "reports.inventory", kGlyphSwapVert,
            [](const ReportsTexts &t) { return t.reportMovements(); }, {}, true, false,
            {QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("net")}),
        def("attendance", "reports.hr", kGlyphFactCheck,
            [](const ReportsTexts &t) { return t.reportAttendance(); }, {}, true, false,
            {QStringLiteral("leave_days")}),
        def("payroll", "reports.hr", kGlyphPayments,
            [](const ReportsTexts &t) { return t.reportPayroll(); }, {}, true, false),
    };
}

using ColumnTitle = QString (ReportsTexts::*)() const;

// Maps a column key to the member function that gives its heading, not to the text, so one map
// serves whichever texts object the caller passes.
const QHash<QString, ColumnTitle> &columnTitles()
{
    static const QHash<QString, ColumnTitle> titles = [] {
        QHash<QString, ColumnTitle> t;
        // Lets several keys share a heading, as "code" and "sku" do. A key listed twice would keep
        // only the later heading, because insert replaces the earlier value.
        auto put = [&t](std::initializer_list<const char *> keys, ColumnTitle title) {
            for (const char *key : keys)
                t.insert(QString::fromLatin1(key), title);
        };
        put({"label", "name", "account"}, &ReportsTexts::colName);
        put({"count", "items", "employees"}, &ReportsTexts::colCount);
        put({"total", "amount"}, &ReportsTexts::colTotal);
        put({"net"}, &ReportsTexts::colNet);
        put({"discount"}, &ReportsTexts::colDiscount);
        put({"tax"}, &ReportsTexts::colTax);
        put({"returns"}, &ReportsTexts::colReturns);
        put({"returns_count"}, &ReportsTexts::colReturnsCount);
        put({"unpaid"}, &ReportsTexts::colUnpaid);
        put({"average"}, &ReportsTexts::colAverage);
        put({"quantity"}, &ReportsTexts::colQuantity);
        put({"cost", "cost_value", "value"}, &ReportsTexts::colCost);
        put({"revenue"}, &ReportsTexts::colRevenue);
        put({"expenses"}, &ReportsTexts::colExpenses);
        put({"net_profit"}, &ReportsTexts::colNetProfit);
        put({"expected_profit"}, &ReportsTexts::colExpectedProfit);
        put({"leave_days"}, &ReportsTexts::colLeaveDays);
        put({"profit"}, &ReportsTexts::colProfit);
        put({"sell_value"}, &ReportsTexts::colSellValue);
        put({"balance"}, &ReportsTexts::colBalance);
        put({"debit"}, &ReportsTexts::colDebit);
        put({"credit"}, &ReportsTexts::colCredit);
        put({"in"}, &ReportsTexts::colIn);
        put({"out"}, &ReportsTexts::colOut);
        put({"code", "sku"}, &ReportsTexts::colCode);
        put({"type"}, &ReportsTexts::colType);
        put({"phone"}, &ReportsTexts::colPhone);
        put({"present"}, &ReportsTexts::colPresent);
        put({"late"}, &ReportsTexts::colLate);
        put({"absent"}, &ReportsTexts::colAbsent);
        put({"late_minutes"}, &ReportsTexts::colLateMinutes);
        put({"period"}, &ReportsTexts::colPeriod);
        put({"status"}, &ReportsTexts::colStatus);
        put({"reorder_level"}, &ReportsTexts::colReorderLevel);
        return t;
    }();
    return titles;
}

} // namespace

// The shared keys are tried first, then the report's own. "in" is therefore a quantity when the
// movements report is given, but money for the cash report or when no report is given.
bool isQuantityColumn(const QString &key, const ReportDef *report)
{
    static const QStringList keys = {
        QStringLiteral("quantity"),     QStringLiteral("expected"),     QStringLiteral("counted"),
        QStringLiteral("count"),        QStringLiteral("items"),        QStringLiteral("employees"),
        QStringLiteral("returns_count"), QStringLiteral("present"),     QStringLiteral("late"),
        QStringLiteral("absent"),       QStringLiteral("late_minutes"), QStringLiteral("days_present"),
        QStringLiteral("days_absent"),  QStringLiteral("reorder_level")};
    return keys.contains(key) || (report && report->quantityColumns.contains(key));
}

// The vector must not change once built: reportByKey and the hub groups hand out pointers to its
// elements, which a reallocation would leave dangling.
const std::vector<ReportDef> &reportCatalog()
{
    static const std::vector<ReportDef> catalog = makeReportCatalog();
    return catalog;
}

// A linear search, which is enough for a table this short; the returned pointer belongs to the
// catalogue and must not be deleted.
const ReportDef *reportByKey(const QString &key)
{
    for (const ReportDef &def : reportCatalog())
        if (def.key == key)
            return &def;
    return nullptr;
}

QString columnTitle(const ReportsTexts &texts, const QString &key)
{
    const auto found = columnTitles().constFind(key);
    // The stored member pointer is called on the caller's texts, so "sku" gives the result of
    // colCode, while a key missing from the map comes back unchanged.
    return found == columnTitles().cend() ? key : (texts.*(found.value()))();
}

QString reportCell(const QString &key, const json::value *value, const ReportsTexts &texts, const ReportDef *report)
{
    // A null pointer stands for a value that is absent from the row and gives an empty cell.
    if (!value)
        return {};
    // The JSON type decides, not the look of the text: a number sent as a string skips this branch
    // and is not given a number pattern. With the number 3, "count" goes through the quantity
    // pattern and "total" through the money one.
    if (value->is_number())
        return isQuantityColumn(key, report) ? Fmt::qty(Json::num(*value)) : Fmt::money(Json::num(*value));
    const QString text = Json::text(*value);
    // Only the "type" column is translated, so the word "expense" in another column stays as sent.
    // A type that matches none of these cases also falls through to its own text.
    if (key == u"type") {
        if (text == u"asset")
            return texts.typeAsset();
        if (text == u"liability")
            return texts.typeLiability();
        if (text == u"equity")
            return texts.typeEquity();
        if (text == u"revenue")
            return texts.typeRevenue();
        if (text == u"expense")
            return texts.typeExpense();
    }
    return text;
}

QString reportCell(const QString &key, const json::value &value, const ReportsTexts &texts, const ReportDef *report)
{
    // Forwards to the pointer form, so both overloads share one set of formatting rules.
    return reportCell(key, &value, texts, report);
}

QString groupLabel(const ReportsTexts &texts, const QString &group)
{
    if (group == u"day")
        return texts.groupDay();
    if (group == u"product")
        return texts.groupProduct();
    if (group == u"category")
        return texts.groupCategory();
    if (group == u"user")
        return texts.groupUser();
    if (group == u"contact")
        return texts.groupContact();
    if (group == u"method")
        return texts.groupMethod();
    return group;
}

// Gathers the permitted reports under fixed headings. The tiles point into the catalogue and keep
// its order within a group, whatever order the permissions are listed in.
std::vector<ReportHubGroup> reportHubGroups(const PermissionCheck &can)
{
    struct GroupDef
    {
        QString (*title)(const ReportsTexts &);
        QStringList permissions;
    };
    // A group is defined by permissions, not by report keys, so a new report joins by its
    // permission alone; one with a permission listed nowhere here would get no tile. The first
    // group takes two, so a user holding only "reports.profit" sees it with the profit tile alone.
    const GroupDef defs[] = {
        {[](const ReportsTexts &t) { return t.hubSales(); },
         {QStringLiteral("reports.sales"), QStringLiteral("reports.profit")}},
        {[](const ReportsTexts &t) { return t.hubTreasury(); }, {QStringLiteral("reports.finance")}},
        {[](const ReportsTexts &t) { return t.hubInventory(); }, {QStringLiteral("reports.inventory")}},
        {[](const ReportsTexts &t) { return t.hubHr(); }, {QStringLiteral("reports.hr")}},
    };
    std::vector<ReportHubGroup> groups;
    for (const GroupDef &def : defs) {
        ReportHubGroup group{def.title, {}};
        // Membership is tested first, so the permission check is asked only about reports that
        // belong to this group.
        for (const ReportDef &report : reportCatalog())
            if (def.permissions.contains(report.permission) && can(report.permission))
                group.reports.push_back(&report);
        if (!group.reports.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}

bool reportAllowed(const QString &key, const PermissionCheck &can)
{
    const ReportDef *def = reportByKey(key);
    // An unknown key is refused before the permission check is called, which also keeps the null
    // definition from being read.
    return def && can(def->permission);
}
