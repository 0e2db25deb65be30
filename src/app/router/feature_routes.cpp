#include "app/router/feature_routes.h"

#include "app/router/placeholder_page.h"
#include "core/utils/json.h"

namespace FeatureRoutes {

namespace {

QString text(const char *literal)
{
    return QString::fromLatin1(literal);
}

QString shown(const std::optional<QString> &value)
{
    return value.value_or(PlaceholderPage::none());
}

QString shown(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : PlaceholderPage::none();
}

// A screen given nothing.
RouteDef plain(const char *path, const char *screen, QList<RouteDef> routes = {})
{
    return {text(path), text(screen),
            [screen](const RouteState &s) -> QWidget * { return new PlaceholderPage(text(screen), s.location.toString()); },
            std::move(routes)};
}

// A screen given what `given` reads from the location; `given` answers none when the screen
// cannot be shown for it.
RouteDef page(const char *path, const char *screen,
              std::function<std::optional<PlaceholderPage::Given>(const RouteState &)> given)
{
    return {text(path), text(screen), [screen, given](const RouteState &s) -> QWidget * {
                std::optional<PlaceholderPage::Given> values = given(s);
                if (!values)
                    return nullptr;
                return new PlaceholderPage(text(screen), s.location.toString(), std::move(*values));
            }};
}

// The screens that need a whole-number id in the path.
RouteDef idPage(const char *path, const char *screen, const char *param, const char *name)
{
    return page(path, screen, [param, name](const RouteState &s) -> std::optional<PlaceholderPage::Given> {
        const std::optional<qint64> id = RouteState::parseId(s.param(text(param)));
        if (!id)
            return std::nullopt;
        return PlaceholderPage::Given{{text(name), QString::number(*id)}};
    });
}

QList<RouteDef> makeRoutes()
{
    using Given = PlaceholderPage::Given;
    const QString id = QStringLiteral("id");

    return {
        plain("/home", "HomePage"),
        plain("/pos", "PosPage"),
        plain("/purchases", "PurchasePage"),
        plain("/products", "ProductsPage",
              {
                  page("new", "ProductFormPage",
                       [id](const RouteState &s) -> std::optional<Given> {
                           return Given{{id, PlaceholderPage::none()},
                                        {QStringLiteral("parentId"), shown(RouteState::parseId(s.query(text(kParentQuery))))}};
                       }),
                  page("import", "ImportWizardPage",
                       [](const RouteState &) -> std::optional<Given> {
                           return Given{{QStringLiteral("spec"), productImportSpec()}};
                       }),
                  plain("lookups", "LookupsPage"),
                  page(":id", "ProductFormPage",
                       [id](const RouteState &s) -> std::optional<Given> {
                           return Given{{id, shown(RouteState::parseId(s.param(id)))},
                                        {QStringLiteral("parentId"), PlaceholderPage::none()}};
                       }),
              }),
        plain("/invoices", "InvoicesPage",
              {
                  page("find", "FindInvoicePage",
                       [](const RouteState &s) -> std::optional<Given> {
                           const bool forReturn = s.query(text(kReturnQuery)) == text(kReturnOn);
                           return Given{{QStringLiteral("code"), shown(s.query(text(kCodeQuery)))},
                                        {QStringLiteral("returnMode"), forReturn ? QStringLiteral("true") : QStringLiteral("false")}};
                       }),
                  idPage(":id", "InvoiceDetailsPage", "id", "invoiceId"),
                  idPage(":id/return", "ReturnPage", "id", "invoiceId"),
              }),
        plain("/contacts", "ContactsPage",
              {
                  page("import", "ImportWizardPage",
                       [](const RouteState &s) -> std::optional<Given> {
                           return Given{{QStringLiteral("spec"),
                                         contactImportSpec(s.query(text(kTypeQuery)).value_or(text(kDefaultContactType)))}};
                       }),
                  idPage(":id", "ContactProfilePage", "id", "contactId"),
              }),
        plain("/inventory", "InventoryPage",
              {
                  page("document", "StockDocumentPage",
                       [](const RouteState &s) -> std::optional<Given> {
                           return Given{{QStringLiteral("type"), s.query(text(kTypeQuery)).value_or(text(kDefaultDocumentType))}};
                       }),
              }),
        plain("/finance", "FinancePage"),
        plain("/hr", "HrPage",
              {
                  plain("kiosk", "KioskPage"),
                  page("employees/new", "EmployeeFormPage",
                       [](const RouteState &) -> std::optional<Given> {
                           return Given{{QStringLiteral("employee"), PlaceholderPage::none()},
                                        {QStringLiteral("loginEnabled"), QStringLiteral("false")}};
                       }),
                  idPage("employees/:id", "PersonProfilePage", "id", "employeeId"),
                  page("employees/:id/edit", "EmployeeFormPage",
                       [](const RouteState &s) -> std::optional<Given> {
                           // The employee comes as the navigation's extra object; the path's id
                           // is not read, and without a map the form opens empty.
                           const json::object *employee = std::any_cast<json::object>(&s.extra);
                           return Given{{QStringLiteral("employee"),
                                         employee ? QString::fromUtf8(Json::write(*employee)) : PlaceholderPage::none()},
                                        {QStringLiteral("loginEnabled"), QStringLiteral("false")}};
                       }),
              }),
        plain("/reports", "ReportsHubPage",
              {
                  page(":key", "ReportPage",
                       [](const RouteState &s) -> std::optional<Given> {
                           return Given{{QStringLiteral("key"), s.param(QStringLiteral("key")).value_or(QString())}};
                       }),
              }),
        plain("/staff", "StaffPage"),
        plain("/assistant", "AssistantPage"),
        plain("/settings", "SettingsPage",
              {
                  plain("account", "AccountPage"),
                  plain("printing", "PrintingPage"),
                  plain("receipt-design", "ReceiptDesignPage"),
                  plain("labels", "LabelSettingsPage"),
                  plain("sync", "SyncCenterPage"),
                  plain("store", "StoreProfilePage"),
                  plain("payment-methods", "PaymentMethodsPage"),
                  plain("branches", "BranchesPage"),
                  plain("support", "SupportPage"),
                  plain("audit", "AuditPage"),
              }),
    };
}

} // namespace

const QList<RouteDef> &featureRoutes()
{
    static const QList<RouteDef> routes = makeRoutes();
    return routes;
}

QString productImportSpec()
{
    return QStringLiteral("products");
}

QString contactImportSpec(const QString &type)
{
    return QStringLiteral("contactSpec(%1)").arg(type);
}

} // namespace FeatureRoutes
