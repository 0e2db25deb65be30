/*
 * Holds the decisions of the later set-up steps as functions of their arguments, with no state
 * between calls. For printing, pickPrinter() proposes a printer and withStepChoice() applies the
 * user's answer to the device's settings. For the catalog, suggestions() filters the starter names
 * and toCreate() narrows them to what still has to be posted. The rest turns branches, people and
 * roles from JSON into display lines and lists.
 */
#include "features/onboarding/data/onboarding_rules.h"

#include "core/platform/printing.h"
#include "core/utils/fmt.h"
#include "features/settings/data/print_settings_edit.h"

#include <QRegularExpression>

namespace OnboardingRules {

namespace {

bool onboardingIsTrue(const json::object &map, std::string_view key)
{
    const json::value *value = Json::find(map, key);
    return value && value->is_bool() && value->get_bool();
}

// Empty parts go before joining, so a branch without a phone does not show two joints in a row.
QString onboardingJoin(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(QString::fromUtf8(kLineJoint));
}

} // namespace

bool looksLikeReceiptPrinter(const QString &name)
{
    // The words match anywhere in the name, so "POS-80" and "Front receipt" both count. The
    // pattern is static, so it is built once and not per printer.
    static const QRegularExpression receiptWords(QStringLiteral("pos|receipt|thermal|xprinter|xp-|tm-|rongta|80|58"),
                                                 QRegularExpression::CaseInsensitiveOption);
    return receiptWords.match(name).hasMatch();
}

// A receipt-like name outranks the default mark: with "Office" as default followed by "POS-58",
// the second is picked and the paper is narrow. The default is looked for only when no name
// matched.
PrinterPick pickPrinter(const QList<SystemPrinter> &printers)
{
    const SystemPrinter *picked = nullptr;
    for (const SystemPrinter &printer : printers)
        if (looksLikeReceiptPrinter(printer.name)) {
            picked = &printer;
            break;
        }
    if (!picked)
        for (const SystemPrinter &printer : printers)
            if (printer.isDefault) {
                picked = &printer;
                break;
            }
    if (!picked)
        return {};
    return {picked->name, picked->name.contains(QStringLiteral("58"))};
}

bool hasOwnReceiptPrinter(const PrintSettings &settings)
{
    return settings.mode != PrinterMode::system && settings.hasPrinter();
}

PrintSettings withStepChoice(const PrintSettings &current, PaperSize paper, const std::optional<QString> &printerName,
                             bool keepOwnPrinter)
{
    PrintSettingsChange change;
    if (!keepOwnPrinter)
        change.mode = PrinterMode::system;
    // The paper goes into the change only when it differs, so choosing the same size again leaves
    // a width adjusted by hand alone.
    if (paper != current.paper)
        change.paper = paper;
    PrintSettings next = PrintSettingsEdit::merge(current, change);
    // Assigned after the merge, so that choosing no printer really clears the stored name.
    if (!keepOwnPrinter)
        next.printerName = printerName;
    return next;
}

QStringList suggestions(const QList<json::object> &categories, const json::array &starter)
{
    QStringList existing;
    for (const json::object &category : categories)
        existing.append(Json::text(category, "name"));
    QStringList offered;
    for (const json::value &item : starter) {
        if (!item.is_object())
            continue;
        const QString name = Json::text(item.get_object(), "category");
        // Names are compared exactly, letter case included, so an existing "drinks" does not hide
        // "Drinks".
        if (!existing.contains(name))
            offered.append(name);
    }
    return offered;
}

// Offered A, B, A, C with A and B chosen and B already created leaves just A.
QStringList toCreate(const QStringList &offered, const QSet<QString> &chosen, const QStringList &created)
{
    QStringList left;
    for (const QString &name : offered) {
        // A name the server repeats is one category: a second post would make a duplicate.
        if (!chosen.contains(name) || created.contains(name) || left.contains(name))
            continue;
        left.append(name);
    }
    return left;
}

bool isMainBranch(const json::object &branch)
{
    return onboardingIsTrue(branch, "is_main");
}

QString branchLine(const json::object &branch, const QString &cashBoxLabel)
{
    return onboardingJoin({Json::text(branch, "address").trimmed(), Json::text(branch, "phone").trimmed(),
                           cashBoxLabel + QStringLiteral(": ") + Fmt::money(Json::num(branch, "cash_balance"))});
}

QString personLine(const json::object &person, const QList<json::object> &sessionBranches)
{
    const json::object *login = Json::objectAt(person, "login");
    QStringList parts;
    parts.append(login ? Json::text(*login, "email") : QString());
    QList<std::optional<qint64>> ids;
    // A `branch_ids` list that is present but empty still wins, and the person's own `branch_id`
    // is then not used.
    if (const json::array *listed = login ? Json::arrayAt(*login, "branch_ids") : nullptr)
        for (const json::value &id : *listed)
            ids.append(Json::intOpt(&id));
    else
        ids.append(Json::intOpt(person, "branch_id"));
    for (const std::optional<qint64> &id : ids) {
        QString name;
        // Without this test an unreadable id would equal the missing id of a branch and borrow its
        // name. An id the session does not know leaves the name empty, and the join drops it.
        if (id)
            for (const json::object &branch : sessionBranches)
                if (Json::intOpt(branch, "id") == id) {
                    name = Json::text(branch, "name");
                    break;
                }
        parts.append(name);
    }
    return onboardingJoin(parts);
}

// A person without a login, or a login without a role, gives an empty text.
QString personRole(const json::object &person)
{
    const json::object *login = Json::objectAt(person, "login");
    const json::object *role = login ? Json::objectAt(*login, "role") : nullptr;
    return role ? Json::text(*role, "name") : QString();
}

// Entries that are not objects are dropped too, and the order of the rest is kept.
QList<json::object> withoutOwnerRoles(const json::array &roles)
{
    QList<json::object> kept;
    for (const json::value &role : roles)
        if (role.is_object() && !onboardingIsTrue(role.get_object(), "is_owner"))
            kept.append(role.get_object());
    return kept;
}

} // namespace OnboardingRules
