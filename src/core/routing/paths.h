#pragma once

#include <QHash>
#include <QString>

// Every location of the application, written once. Routes, navigation items, the side
// navigation, the shell and the screens all name a place through these. A ":name" segment is
// a path parameter (fill it with `Paths::fill`); a route under a section is written in full.
namespace Paths {

inline constexpr const char *kRoot = "/";

// Outside the shell.
inline constexpr const char *kSplash = "/splash";
inline constexpr const char *kSwitching = "/switching";
inline constexpr const char *kLanguage = "/language";
inline constexpr const char *kLogin = "/login";
inline constexpr const char *kRegister = "/register";
inline constexpr const char *kForgot = "/forgot";
inline constexpr const char *kOnboarding = "/onboarding";
inline constexpr const char *kOnboardingImport = "/onboarding/import";
inline constexpr const char *kOnboardingEmployee = "/onboarding/employee";

// The sections and the pages over them.
inline constexpr const char *kHome = "/home";

inline constexpr const char *kPos = "/pos";

inline constexpr const char *kPurchases = "/purchases";

inline constexpr const char *kProducts = "/products";
inline constexpr const char *kProductNew = "/products/new";
inline constexpr const char *kProductImport = "/products/import";
inline constexpr const char *kProductLookups = "/products/lookups";
inline constexpr const char *kProduct = "/products/:id";

inline constexpr const char *kInvoices = "/invoices";
inline constexpr const char *kInvoiceFinder = "/invoices/find";
inline constexpr const char *kInvoice = "/invoices/:id";
inline constexpr const char *kInvoiceReturn = "/invoices/:id/return";

inline constexpr const char *kContacts = "/contacts";
inline constexpr const char *kContactImport = "/contacts/import";
inline constexpr const char *kContact = "/contacts/:id";

inline constexpr const char *kInventory = "/inventory";
inline constexpr const char *kStockDocument = "/inventory/document";

inline constexpr const char *kFinance = "/finance";

inline constexpr const char *kHr = "/hr";
inline constexpr const char *kKiosk = "/hr/kiosk";
inline constexpr const char *kEmployeeNew = "/hr/employees/new";
inline constexpr const char *kEmployee = "/hr/employees/:id";
inline constexpr const char *kEmployeeEdit = "/hr/employees/:id/edit";

inline constexpr const char *kReports = "/reports";
inline constexpr const char *kReport = "/reports/:key";

inline constexpr const char *kStaff = "/staff";
// Over whichever screen asked for it: the employee form and the first-run wizard make roles too.
inline constexpr const char *kRoleEditor = "/role-editor";

inline constexpr const char *kAssistant = "/assistant";

inline constexpr const char *kSettings = "/settings";
inline constexpr const char *kAccount = "/settings/account";
inline constexpr const char *kPrinting = "/settings/printing";
inline constexpr const char *kReceiptDesign = "/settings/receipt-design";
inline constexpr const char *kLabels = "/settings/labels";
inline constexpr const char *kSyncCenter = "/settings/sync";
inline constexpr const char *kStoreProfile = "/settings/store";
inline constexpr const char *kPaymentMethods = "/settings/payment-methods";
inline constexpr const char *kBranches = "/settings/branches";
inline constexpr const char *kSupport = "/settings/support";
inline constexpr const char *kAudit = "/settings/audit";

// Query parameters.
// /switching: the location to come back to.
inline constexpr const char *kSwitchingTo = "to";
// /products/new: the product the new one is a variant of.
inline constexpr const char *kParentQuery = "parent";
// /invoices/find: the receipt code to look up, and "1" to find it for a return.
inline constexpr const char *kCodeQuery = "code";
inline constexpr const char *kReturnQuery = "return";
// /contacts/import and /inventory/document: which kind.
inline constexpr const char *kTypeQuery = "type";

// The path as a QString.
inline QString of(const char *path)
{
    return QString::fromLatin1(path);
}

// `pattern` with each ":name" segment replaced by its value, percent-encoded
// (fill(kInvoice, {{"id", "5"}}) is "/invoices/5"). A parameter without a value stays as written.
QString fill(const char *pattern, const QHash<QString, QString> &values);

// Whether `path` is `base` or a page under it (/products/12 is under /products, /productsx is not).
bool isUnder(const QString &path, const QString &base);
inline bool isUnder(const QString &path, const char *base)
{
    return isUnder(path, of(base));
}

} // namespace Paths
