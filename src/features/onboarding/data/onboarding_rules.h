#pragma once

#include "core/printing/print_settings.h"
#include "core/utils/json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct SystemPrinter;

// What the later set-up steps work out without any widget.
namespace OnboardingRules {

// The joint between the parts of a branch or person line.
inline constexpr const char *kLineJoint = "  \u2022  ";

// The printer a new store most likely prints receipts on, and whether its name asks for the
// narrow roll.
struct PrinterPick
{
    std::optional<QString> name;
    bool narrowPaper = false;
};

// Whether a printer's name reads like a receipt printer's (any letter case).
bool looksLikeReceiptPrinter(const QString &name);
// The first receipt-like printer in list order, else the first default, else none.
PrinterPick pickPrinter(const QList<SystemPrinter> &printers);

// Whether the device already prints through a receipt printer of its own that the printing
// page set up (USB, Bluetooth or network, with its name or address): the step offers to keep it.
bool hasOwnReceiptPrinter(const PrintSettings &settings);

// The device's settings with only what the step chooses changed. Choosing a printer of the
// system (or none) puts the device on the system path; keeping the device's own printer leaves
// its mode, name and address as they are. Every other choice made on the printing page (an
// address, copies, the drawer, margins) stays for when the owner goes back there. The paper's
// own width is taken again only when the paper changes.
PrintSettings withStepChoice(const PrintSettings &current, PaperSize paper, const std::optional<QString> &printerName,
                             bool keepOwnPrinter = false);

// The starter names offered for creation: every `category` of the reply (as text) that no
// existing category already carries, in reply order; repeats are kept as the server sent them.
QStringList suggestions(const QList<json::object> &categories, const json::array &starter);

// The suggestions still to create: those chosen, in the order offered, each name once, without
// the ones an earlier, interrupted run already created.
QStringList toCreate(const QStringList &offered, const QSet<QString> &chosen, const QStringList &created);

// Only the boolean true marks the main branch: 1 or "1" does not.
bool isMainBranch(const json::object &branch);
// Address and phone when given, then `cashBoxLabel` ": " and the balance as money.
QString branchLine(const json::object &branch, const QString &cashBoxLabel);

// The login's e-mail, then the names of the branches it may use (its `branch_ids`, else the
// person's own `branch_id`) as the session knows them; empty parts dropped.
QString personLine(const json::object &person, const QList<json::object> &sessionBranches);
// The name of the login's role; empty without one.
QString personRole(const json::object &person);
// The roles without the owner's (only a boolean true `is_owner` marks one).
QList<json::object> withoutOwnerRoles(const json::array &roles);

} // namespace OnboardingRules
