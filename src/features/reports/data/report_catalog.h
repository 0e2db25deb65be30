#pragma once

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ReportsTexts;

// One report the server computes and the client can show.
struct ReportDef
{
    QString key;
    QString permission;
    char16_t icon{}; // a glyph of the icon font
    QString (*title)(const ReportsTexts &texts) = nullptr;
    QStringList groups; // empty: neither a group nor a sort menu
    bool dated = false;
    bool chart = false;
    // Columns this report counts in (weights, pieces, days) under keys that other reports use
    // for money: the movements' "in" and "out" are stock, the cash boxes' are cash.
    QStringList quantityColumns{};
};

// The thirteen reports, in the order the hub shows them.
const std::vector<ReportDef> &reportCatalog();
// None for a key that names no report.
const ReportDef *reportByKey(const QString &key);

// A column key's heading; an unknown key is its own heading.
QString columnTitle(const ReportsTexts &texts, const QString &key);
// Whether a column holds quantities (weights, counts, days) rather than money: the keys every
// report counts in, and those `report` counts in of its own when it is given.
bool isQuantityColumn(const QString &key, const ReportDef *report = nullptr);
// A value as its cell text: numbers in the quantity or money pattern by the column, account
// types in a type column by their titles, anything else as sent.
QString reportCell(const QString &key, const json::value *value, const ReportsTexts &texts,
                   const ReportDef *report = nullptr);
QString reportCell(const QString &key, const json::value &value, const ReportsTexts &texts,
                   const ReportDef *report = nullptr);

// A group key's menu label; a key without one shows itself.
QString groupLabel(const ReportsTexts &texts, const QString &group);

// The hub's groups of tiles, in order, holding only what the user may open.
struct ReportHubGroup
{
    QString (*title)(const ReportsTexts &texts) = nullptr;
    std::vector<const ReportDef *> reports;
};
using PermissionCheck = std::function<bool(const QString &key)>;
// `can` answers whether the user holds a permission key; groups left empty are dropped.
std::vector<ReportHubGroup> reportHubGroups(const PermissionCheck &can);

// Whether the user may open `key` at all: a known report whose permission they hold, the
// same rule that shows its tile in the hub.
bool reportAllowed(const QString &key, const PermissionCheck &can);
