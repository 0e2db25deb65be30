// What each screen reads from its location, through the application's own route table: a
// location is matched as the router matches it, and the screen's reader gets the result.
#include "app/router/feature_routes.h"
#include "core/routing/paths.h"
#include "features/contacts/ui/contacts_routes.h"
#include "features/hr/ui/hr_routes.h"
#include "features/inventory/ui/inventory_routes.h"
#include "features/invoices/ui/invoices_routes.h"
#include "features/products/ui/products_routes.h"
#include "features/reports/ui/reports_routes.h"

#include <gtest/gtest.h>

namespace {

// The state the router would hand the page `location` opens; fails the test when no route
// (or another pattern than `pattern`) matches.
RouteState at(const char *pattern, const char *location, std::any extra = {})
{
    static const QList<RouteDef> sections = FeatureRoutes::sections();
    // Only the path takes part in matching; the query stays in the parsed location for the reader.
    const Location parsed = Location::parse(QString::fromLatin1(location));
    const QList<MatchedPage> chain = matchRoutes(sections, parsed.path());
    EXPECT_FALSE(chain.isEmpty()) << location;
    // An ASSERT cannot be used in a function that returns a value, so the empty chain is handled
    // by hand before last() is called on it. The caller still gets a state without parameters.
    if (chain.isEmpty())
        return {parsed, {}, std::move(extra)};
    // The last entry of the chain is the page the location opens. A wrong pattern is reported, but
    // the state is still returned, so the reader's own check runs as well.
    EXPECT_EQ(chain.last().route->path, QString::fromLatin1(pattern)) << location;
    return {parsed, chain.last().params, std::move(extra)};
}

TEST(RouteArguments, ProductForm)
{
    using ProductsRoutes::FormArgs;
    // In FormArgs the product's id comes first and the parent's second; {} means neither. A parent
    // that is empty or not a number counts as no parent.
    const struct
    {
        const char *location;
        FormArgs expected;
    } newCases[] = {
        {"/products/new", {}},
        {"/products/new?parent=7", {std::nullopt, 7}},
        {"/products/new?parent=abc", {}},
        {"/products/new?parent=", {}},
    };
    // The pattern check matters here: "/products/abc" below matches the pattern with an id, so
    // "new" could be taken for an id as well if the routes were tried in another order.
    for (const auto &c : newCases)
        EXPECT_EQ(ProductsRoutes::newFormArgs(at(Paths::kProductNew, c.location)), c.expected) << c.location;

    // A path id that is not a number still matches the route, so the reader has to cope with it
    // and gives empty arguments.
    const struct
    {
        const char *location;
        FormArgs expected;
    } editCases[] = {
        {"/products/12", {12, std::nullopt}},
        // The query names no parent of a product being edited.
        {"/products/12?parent=3", {12, std::nullopt}},
        {"/products/abc", {}},
    };
    for (const auto &c : editCases)
        EXPECT_EQ(ProductsRoutes::editFormArgs(at(Paths::kProduct, c.location)), c.expected) << c.location;
}

TEST(RouteArguments, InvoiceFinderAndIds)
{
    using InvoicesRoutes::FinderArgs;
    // The code is percent-decoded, so S%2F12 becomes S/12. A missing code is nullopt, while
    // "code=" gives an empty string, and the comparison tells the two apart.
    const struct
    {
        const char *location;
        FinderArgs expected;
    } finderCases[] = {
        {"/invoices/find", {std::nullopt, false}},
        {"/invoices/find?code=S%2F12&return=1", {QStringLiteral("S/12"), true}},
        {"/invoices/find?return=1", {std::nullopt, true}},
        // Only exactly "1" opens it for a return.
        {"/invoices/find?return=true", {std::nullopt, false}},
        {"/invoices/find?return=01", {std::nullopt, false}},
        {"/invoices/find?code=", {QString(), false}},
        // A repeated key: the first one counts.
        {"/invoices/find?code=A&code=B", {QStringLiteral("A"), false}},
    };
    for (const auto &c : finderCases)
        EXPECT_EQ(InvoicesRoutes::finderArgs(at(Paths::kInvoiceFinder, c.location)), c.expected) << c.location;

    // One reader serves both the invoice and its return, so each row names the pattern it expects.
    // The whole segment must be a number: 1x gives nothing, not 1. The last id, 99999999999, does
    // not fit in 32 bits and must come through whole.
    const struct
    {
        const char *pattern;
        const char *location;
        std::optional<qint64> expected;
    } idCases[] = {
        {Paths::kInvoice, "/invoices/5", 5},
        {Paths::kInvoiceReturn, "/invoices/5/return", 5},
        {Paths::kInvoice, "/invoices/abc", std::nullopt},
        {Paths::kInvoiceReturn, "/invoices/1x/return", std::nullopt},
        {Paths::kInvoice, "/invoices/99999999999", 99999999999},
    };
    for (const auto &c : idCases)
        EXPECT_EQ(InvoicesRoutes::invoiceId(at(c.pattern, c.location)), c.expected) << c.location;
}

TEST(RouteArguments, KindsWithTheirDefaults)
{
    // Without a type in the query the import is for customers. The type read from the location is
    // then passed to importSpec, so the two steps are checked together.
    const struct
    {
        const char *location;
        QString type;
        QString spec;
    } imports[] = {
        {"/contacts/import", QStringLiteral("customer"), QStringLiteral("customer")},
        {"/contacts/import?type=supplier", QStringLiteral("supplier"), QStringLiteral("supplier")},
    };
    for (const auto &c : imports) {
        const QString type = ContactsRoutes::importType(at(Paths::kContactImport, c.location));
        EXPECT_EQ(type, c.type) << c.location;
        EXPECT_EQ(ContactsRoutes::importSpec(type).type, c.spec) << c.location;
        // The name is the only required column for both kinds.
        EXPECT_EQ(ContactsRoutes::importSpec(type).required, QStringList{QStringLiteral("name")}) << c.location;
    }

    // Without a type the stock document is an adjustment.
    const struct
    {
        const char *location;
        QString type;
    } documents[] = {
        {"/inventory/document", QStringLiteral("adjustment")},
        {"/inventory/document?type=transfer", QStringLiteral("transfer")},
    };
    for (const auto &c : documents)
        EXPECT_EQ(InventoryRoutes::documentType(at(Paths::kStockDocument, c.location)), c.type) << c.location;

    EXPECT_EQ(ReportsRoutes::reportKey(at(Paths::kReport, "/reports/sales-by-day")), "sales-by-day");
    // The key arrives decoded, so %20 in the path is a space for the reader.
    EXPECT_EQ(ReportsRoutes::reportKey(at(Paths::kReport, "/reports/a%20b")), "a b");
    EXPECT_TRUE(ProductsRoutes::importSpec().isProducts());
}

TEST(RouteArguments, PeopleByIdAndTheEmployeeToEdit)
{
    EXPECT_EQ(ContactsRoutes::contactId(at(Paths::kContact, "/contacts/9")), 9);
    EXPECT_EQ(ContactsRoutes::contactId(at(Paths::kContact, "/contacts/x")), std::nullopt);
    EXPECT_EQ(HrRoutes::employeeId(at(Paths::kEmployee, "/hr/employees/4")), 4);
    // "new4" fills the id's place in the pattern but is not a number, so there is no employee id.
    EXPECT_EQ(HrRoutes::employeeId(at(Paths::kEmployee, "/hr/employees/new4")), std::nullopt);

    const json::object mona{{"id", 4}, {"name", "Mona"}};
    // The employee comes from the object handed over with the navigation and is returned
    // unchanged; the id in the path is not used to find one.
    EXPECT_EQ(HrRoutes::employeeToEdit(at(Paths::kEmployeeEdit, "/hr/employees/4/edit", mona)), mona);
    // Without the object the form opens empty, whatever the path's id.
    EXPECT_EQ(HrRoutes::employeeToEdit(at(Paths::kEmployeeEdit, "/hr/employees/4/edit")), std::nullopt);
    // Something else handed over is not an employee.
    EXPECT_EQ(HrRoutes::employeeToEdit(at(Paths::kEmployeeEdit, "/hr/employees/4/edit", QStringLiteral("x"))),
              std::nullopt);
}

TEST(RoutePaths, FillAndUnder)
{
    EXPECT_EQ(Paths::fill(Paths::kInvoice, {{QStringLiteral("id"), QStringLiteral("5")}}), "/invoices/5");
    // The value is percent-encoded, slash included, so "a/b c" stays one path segment.
    EXPECT_EQ(Paths::fill(Paths::kReport, {{QStringLiteral("key"), QStringLiteral("a/b c")}}), "/reports/a%2Fb%20c");
    // A placeholder without a value is left as it stands; no error is raised.
    EXPECT_EQ(Paths::fill(Paths::kInvoiceReturn, {}), "/invoices/:id/return");
    // What is filled in matches the pattern it was filled from.
    const QString filled = Paths::fill(Paths::kEmployeeEdit, {{QStringLiteral("id"), QStringLiteral("7")}});
    // The temporary byte array lives until the end of this full expression, so the pointer stays
    // valid while at() reads it.
    EXPECT_EQ(HrRoutes::employeeId(at(Paths::kEmployeeEdit, filled.toLatin1().constData())), 7);

    // A path counts as under itself.
    EXPECT_TRUE(Paths::isUnder(QStringLiteral("/products"), Paths::kProducts));
    EXPECT_TRUE(Paths::isUnder(QStringLiteral("/products/12"), Paths::kProducts));
    // The match must end at a segment boundary, the same rule the navigation items keep for
    // "/productsx".
    EXPECT_FALSE(Paths::isUnder(QStringLiteral("/productsx"), Paths::kProducts));
    EXPECT_FALSE(Paths::isUnder(QStringLiteral("/"), Paths::kProducts));
}

} // namespace
