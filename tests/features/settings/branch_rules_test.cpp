/*
 * Checks the functions that decide which menu a branch offers, how its stored flags and cash are
 * read, and what is sent when it is created or edited. They are called directly with JSON objects,
 * permission sets and text, so no page or service is set up.
 */
#include "features/settings/data/branch_rules.h"
#include "support/json_keys.h"

#include <gtest/gtest.h>

namespace {

using BranchRules::MenuEntry;

TEST(BranchRules, TheMenuFollowsPermissionsAndTheMainBranch)
{
    const json::object main{{"id", 1}, {"is_main", true}};
    // The string "true" must not count as the main branch: this branch is expected to offer
    // remove, which the real main branch lacks.
    const json::object other{{"id", 2}, {"is_main", "true"}};
    struct Case
    {
        const char *name;
        QSet<QString> permissions;
        QList<MenuEntry> onMain, onOther;
        bool mayCreate;
    };
    // Edit, remove and creating depend on branches.manage, the warehouse entry on
    // warehouses.manage. With both, the main branch gets two entries and the other one three.
    const Case cases[] = {
        {"both", {"branches.manage", "warehouses.manage"}, {MenuEntry::edit, MenuEntry::warehouse},
         {MenuEntry::edit, MenuEntry::warehouse, MenuEntry::remove}, true},
        {"branches only", {"branches.manage"}, {MenuEntry::edit}, {MenuEntry::edit, MenuEntry::remove}, true},
        {"warehouses only", {"warehouses.manage"}, {MenuEntry::warehouse}, {MenuEntry::warehouse}, false},
        {"neither", {"settings.manage"}, {}, {}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BranchRules::menuFor(c.permissions, main), c.onMain) << c.name;
        EXPECT_EQ(BranchRules::menuFor(c.permissions, other), c.onOther) << c.name;
        EXPECT_EQ(BranchRules::mayCreate(c.permissions), c.mayCreate) << c.name;
    }
}

TEST(BranchRules, ABranchReadsItsFlagsAndCashLeniently)
{
    struct Case
    {
        json::object branch;
        bool main, active;
        QString cashText;
    };
    // The defaults differ: a missing is_main means false, a missing is_active means true, and only
    // a JSON false switches a branch off, so "false" and 0 leave it active. Cash may be a number
    // or numeric text; "1500.50" shows as "1500.5", while zero or unreadable text shows as
    // nothing.
    const Case cases[] = {
        {{}, false, true, ""},
        {{{"is_main", true}, {"is_active", false}, {"cash_balance", 1500}}, true, false, "1500"},
        {{{"is_active", "false"}, {"cash_balance", "1500.50"}}, false, true, "1500.5"},
        {{{"is_active", 0}, {"cash_balance", 0}}, false, true, ""},
        {{{"cash_balance", "many"}}, false, true, ""},
        {{{"cash_balance", 0.25}}, false, true, "0.25"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BranchRules::isMain(c.branch), c.main) << Json::write(c.branch).toStdString();
        EXPECT_EQ(BranchRules::isActive(c.branch), c.active) << Json::write(c.branch).toStdString();
        EXPECT_EQ(BranchRules::cashText(c.branch), c.cashText) << Json::write(c.branch).toStdString();
    }
}

TEST(BranchRules, OpeningCashGoesOnlyWhenItMatters)
{
    // Creating: only an amount above 0 opens the box with money.
    for (const QString &text : {QString(), QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("abc")})
        EXPECT_EQ(jsonKeys(BranchRules::createBody(" Maadi ", "", "", text)), (QStringList{"name", "phone", "address"}))
            << text.toStdString();
    // The three texts arrive trimmed, and Arabic-Indic digits are read as the number 250.
    const json::object created = BranchRules::createBody(" Maadi ", " 0100 ", " St 9 ", QStringLiteral("٢٥٠"));
    EXPECT_EQ(jsonKeys(created), (QStringList{"name", "phone", "address", "opening_cash"}));
    EXPECT_EQ(created.at("name"), json::value("Maadi"));
    EXPECT_EQ(Json::num(created, "opening_cash"), 250);

    const json::object edited = BranchRules::editBody("A", "B", "C", false);
    EXPECT_EQ(jsonKeys(edited), (QStringList{"name", "phone", "address", "is_active"}));
    EXPECT_EQ(edited.at("is_active"), json::value(false));

    // Editing: the amount goes only when the trimmed text changed.
    EXPECT_EQ(BranchRules::openingCashChange("1500", "1500"), std::nullopt);
    EXPECT_EQ(BranchRules::openingCashChange("1500", " 1500 "), std::nullopt);
    // The comparison is on text, so "1500.00" is sent although the amount is equal. An emptied
    // field gives 0, which differs from nullopt, meaning no change.
    EXPECT_EQ(BranchRules::openingCashChange("1500", "1500.00"), 1500);
    EXPECT_EQ(BranchRules::openingCashChange("1500", ""), 0);
    EXPECT_EQ(BranchRules::openingCashChange("", "20.5"), 20.5);

    for (const char *good : {"", "  ", "0", "12.50", "٣"})
        EXPECT_TRUE(BranchRules::validCashText(QString::fromUtf8(good))) << good;
    for (const char *bad : {"-1", "abc", "1e", "."})
        EXPECT_FALSE(BranchRules::validCashText(QString::fromUtf8(bad))) << bad;
}

} // namespace
