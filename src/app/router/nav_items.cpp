/*
 * Holds the one table of sections that the navigation offers, and answers questions about it:
 * which section a location belongs to, and which number a section has for a session. Numbers are
 * worked out from the session's permissions at each call, so they are not fixed to a section.
 * Results point into the table, which lives until the program ends.
 */
#include "app/router/nav_items.h"

#include "app/router/texts.h"
#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/paths.h"

namespace {

// Glyphs of the round icon font.
constexpr char16_t kDashboard = 0xE871;
constexpr char16_t kPointOfSale = 0xF17E;
constexpr char16_t kReceiptLong = 0xEF6E;
constexpr char16_t kInventory = 0xE1A1;
constexpr char16_t kLocalShipping = 0xE558;
constexpr char16_t kWarehouse = 0xEBB8;
constexpr char16_t kContacts = 0xE0BA;
constexpr char16_t kBadge = 0xEA67;
constexpr char16_t kWallet = 0xE850;
constexpr char16_t kInsights = 0xF092;
constexpr char16_t kAdminShield = 0xEF3D;
constexpr char16_t kSparkles = 0xE65F;
constexpr char16_t kGear = 0xE8B8;

QList<NavItem> makeItems()
{
    using L = RouterTexts;
    // Keeps a pointer to the text's method, not the text, so each call reads it from the
    // localizations passed in.
    const auto label = [](QString (L::*text)() const) {
        return [text](const AppLocalizations &l10n) { return (L(l10n).*text)(); };
    };
    const auto keys = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *key : list)
            out << QString::fromLatin1(key);
        return out;
    };
    return {
        {Paths::of(Paths::kHome), kDashboard, label(&L::navHome), {}, true},
        {Paths::of(Paths::kPos), kPointOfSale, label(&L::navPos), keys({"sales.create"}), true},
        {Paths::of(Paths::kInvoices), kReceiptLong, label(&L::navInvoices), keys({"sales.view", "purchases.view"}), true},
        {Paths::of(Paths::kProducts), kInventory, label(&L::navProducts), keys({"products.view"}), true},
        {Paths::of(Paths::kPurchases), kLocalShipping, label(&L::navPurchases), keys({"purchases.create"}), true},
        {Paths::of(Paths::kInventory), kWarehouse, label(&L::navInventory), keys({"inventory.view"}), true},
        {Paths::of(Paths::kContacts), kContacts, label(&L::navContacts), keys({"contacts.view"}), true},
        {Paths::of(Paths::kHr), kBadge, label(&L::navHr),
         keys({"employees.view", "attendance.record", "attendance.view", "payroll.manage"}), true},
        {Paths::of(Paths::kFinance), kWallet, label(&L::navFinance),
         keys({"payments.view", "expenses.manage", "accounts.view", "shifts.manage"}), true},
        {Paths::of(Paths::kReports), kInsights, label(&L::navReports),
         keys({"reports.sales", "reports.profit", "reports.inventory", "reports.finance", "reports.hr"}), true},
        {Paths::of(Paths::kStaff), kAdminShield, label(&L::navStaff), keys({"roles.manage"}), false},
        {Paths::of(Paths::kAssistant), kSparkles, label(&L::navAssistant), keys({"ai.use"}), false},
        {Paths::of(Paths::kSettings), kGear, label(&L::navSettings), {}, false},
    };
}

} // namespace

bool NavItem::allowed(const Session &session) const
{
    return permissions.isEmpty() || session.canAny(permissions);
}

const QList<NavItem> &navItems()
{
    // Built on the first call and not changed afterwards, which is what keeps the item pointers
    // handed out by the functions below valid.
    static const QList<NavItem> items = makeItems();
    return items;
}

const NavItem *navItemFor(const QString &location)
{
    for (const NavItem &item : navItems())
        if (Paths::isUnder(location, item.path))
            return &item;
    return nullptr;
}

namespace NavSections {

// Sections the session may not open leave no gap. With products.view alone, home is 1 and products
// is 2; with every permission, products is 4.
QList<const NavItem *> numbered(const Session &session)
{
    QList<const NavItem *> sections;
    for (const NavItem &item : navItems())
        if (item.primary && item.allowed(session))
            sections << &item;
    return sections;
}

std::optional<QString> shortcutHint(int number)
{
    // Ten sections are primary, so a session that may open them all has reports as number 10,
    // which gets no hint.
    if (number < 1 || number > kMaxDigit)
        return std::nullopt;
    return QStringLiteral("Ctrl %1").arg(number);
}

const NavItem *forDigit(const Session &session, int digit)
{
    if (digit < 1 || digit > kMaxDigit)
        return nullptr;
    const QList<const NavItem *> sections = numbered(session);
    // Digits count from 1 and the list from 0. With two sections open, digit 2 gives the second
    // and digit 3 gives none.
    return digit <= sections.size() ? sections.at(digit - 1) : nullptr;
}

} // namespace NavSections
