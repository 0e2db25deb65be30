/*
 * Asks for the starter categories of nine shop kinds and one unknown kind, and compares the names
 * with the categories already on the server. Every list must hold one existing name and one
 * repeat.
 */
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <gtest/gtest.h>

#include <QSet>

using TestSupport::await;

TEST_F(FakeApiTest, StarterCategoriesHoldAKnownNameAndARepeatForEveryKind)
{
    signIn();
    QStringList existing;
    for (const json::value &row : await(client->get(QStringLiteral("/categories"))).at("data").as_array())
        existing.append(Json::text(row.as_object(), "name"));

    for (const char *type : {"retail", "grocery", "pharmacy", "clothing", "electronics", "cosmetics", "hardware",
                             "bookstore", "restaurant", "unknown-kind"}) {
        const json::object reply =
            await(client->get(QStringLiteral("/onboarding/starter"), json::object{{"type", type}}));
        QStringList names;
        for (const json::value &item : reply.at("data").as_array())
            names.append(Json::text(item.as_object(), "category"));
        ASSERT_FALSE(names.isEmpty()) << type;
        // Counts rows, not distinct names, so the repeated name cannot be the existing one: that
        // would give 2.
        int alreadyThere = 0;
        for (const QString &name : names)
            alreadyThere += existing.contains(name) ? 1 : 0;
        EXPECT_EQ(alreadyThere, 1) << type;
        // Five names with four distinct ones would give 5 - 4 = 1.
        EXPECT_EQ(names.size() - QSet<QString>(names.begin(), names.end()).size(), 1) << type << " has one repeat";
    }
}
