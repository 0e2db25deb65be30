#pragma once

#include "core/auth/session.h"
#include "core/utils/json.h"

#include <QStringList>

// Sessions for tests that only read permissions and the onboarding flag.
namespace TestSessions {

inline Session withPermissions(const QStringList &keys, json::value needsOnboarding = false)
{
    json::array permissions;
    for (const QString &key : keys)
        permissions.emplace_back(Json::jstr(key));
    return Session(json::object{{"token", "t"},
                                {"user", json::object{{"id", 1}, {"name", "Test"}}},
                                {"tenant", json::object{{"id", 1}, {"name", "Shop"}}},
                                {"permissions", permissions},
                                {"needs_onboarding", needsOnboarding}});
}

// Every permission a store owner of the seed holds that the sections test.
inline QStringList everything()
{
    return {"sales.create",     "sales.view",      "purchases.view",  "purchases.create", "products.view",
            "products.import",  "inventory.view",  "contacts.view",   "employees.view",   "attendance.record",
            "attendance.view",  "payroll.manage",  "payments.view", "employees.manage",   "expenses.manage",  "accounts.view",
            "shifts.manage",    "reports.sales",   "reports.profit",  "reports.inventory", "reports.finance",
            "reports.hr",       "roles.manage",    "ai.use",          "settings.manage"};
}

} // namespace TestSessions
