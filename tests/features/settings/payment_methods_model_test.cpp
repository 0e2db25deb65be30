/*
 * Checks the data behind the payment method settings: rules are built from the session's stored
 * map or from language defaults, turned back into a map to report, and their cards spread over
 * columns. The first two steps share an ordered list of key and rule, while the column layout
 * works on keys alone.
 */
#include "core/auth/session.h"
#include "features/settings/data/payment_methods_model.h"
#include "support/json_keys.h"

#include <gtest/gtest.h>

namespace {

namespace Model = PaymentMethodsModel;

// With nullopt the payment_methods key is left out altogether, which is what makes initialRules
// fall back to the language's defaults.
Session sessionWith(std::optional<json::object> methods)
{
    json::object settings;
    if (methods)
        settings["payment_methods"] = *methods;
    return Session(json::object{{"tenant", json::object{{"settings", settings}}}});
}

// "key:on/off:reference" for each rule, in order.
QStringList summary(const Model::Rules &rules)
{
    QStringList out;
    for (const Model::Entry &entry : rules)
        out << QStringLiteral("%1:%2:%3").arg(entry.key, entry.rule.enabled ? "on" : "off", entry.rule.reference);
    return out;
}

TEST(PaymentMethodsModel, InitialRulesFollowTheStoredMapElseTheLanguage)
{
    struct Case
    {
        const char *name;
        std::optional<json::object> stored;
        QString language;
        QStringList rules;
    };
    // Only the exact language "ar" starts with instapay and wallet on; "ar_SA" gets the same rules
    // as "en". In the stored case cash stays on despite enabled being false, the text "0" switches
    // card off, and instapay and wallet are on though the map lacks them.
    const Case cases[] = {
        {"nothing stored, Egyptian", std::nullopt, "ar",
         {"cash:on:none", "card:on:optional", "bank:on:optional", "instapay:on:optional", "wallet:on:optional"}},
        {"nothing stored, English", std::nullopt, "en",
         {"cash:on:none", "card:on:optional", "bank:on:optional", "instapay:off:optional", "wallet:off:optional"}},
        {"nothing stored, standard Arabic", std::nullopt, "ar_SA",
         {"cash:on:none", "card:on:optional", "bank:on:optional", "instapay:off:optional", "wallet:off:optional"}},
        // A stored map is read as the till reads it: no bank entry leaves bank off, a custom
        // method without "enabled" starts off, an unset reference is none.
        {"stored without bank", json::object{{"cash", json::object{{"enabled", false}}},
                                             {"card", json::object{{"enabled", "0"}, {"reference", "required"}}},
                                             {"m_x", json::object{{"name", "Fawry"}}}},
         "ar", {"cash:on:none", "card:off:required", "bank:off:none", "instapay:on:none", "wallet:on:none", "m_x:off:none"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(summary(Model::initialRules(sessionWith(c.stored), c.language)), c.rules) << c.name;
}

TEST(PaymentMethodsModel, TheReportedMapListsEveryMethodNamingOnlyCustomOnes)
{
    // The defaults begin with cash and card, so rules[1] below is the card rule.
    Model::Rules rules = Model::initialRules(sessionWith(std::nullopt), "en");
    MethodRule custom = Model::newMethodRule();
    custom.name = QStringLiteral("  Fawry ");
    custom.icon = QStringLiteral("qr");
    custom.accountId = 4;
    rules.append({QStringLiteral("m_1"), custom});
    // A switched-off method keeps its reference and caption in the map.
    rules[1].rule = rules[1].rule.copyWith({.enabled = false, .label = QStringLiteral("Last 4")});

    const json::object map = Model::reported(rules);
    EXPECT_EQ(jsonKeys(map), (QStringList{"cash", "card", "bank", "instapay", "wallet", "m_1"}));
    // The label, account_id and icon keys are present even when nothing is set for them; only a
    // custom method also has a name.
    EXPECT_EQ(jsonKeys(map.at("card").as_object()), (QStringList{"enabled", "reference", "label", "account_id", "icon"}));
    EXPECT_EQ(map.at("card").as_object().at("reference"), json::value("optional"));
    EXPECT_EQ(map.at("card").as_object().at("label"), json::value("Last 4"));
    const json::object &fawry = map.at("m_1").as_object();
    EXPECT_EQ(jsonKeys(fawry), (QStringList{"enabled", "reference", "label", "account_id", "name", "icon"}));
    EXPECT_EQ(fawry.at("name"), json::value("Fawry"));
    EXPECT_EQ(fawry.at("account_id"), json::value(4));
    // A rule straight from newMethodRule, with no name filled in, makes the reported map
    // incomplete.
    EXPECT_FALSE(paymentMethodsComplete(Model::reported({{QStringLiteral("m_2"), Model::newMethodRule()}})));
}

TEST(PaymentMethodsModel, CardsGoToTheLowestColumnCashFirst)
{
    const QStringList five{"cash", "card", "bank", "instapay", "wallet"};
    struct Case
    {
        // The width picks the number of columns: three from 900, two from 560 and one below that.
        int width;
        QList<QStringList> columns;
    };
    // Heights start at 58 for the add button; cash adds 80 and others 240.
    const Case cases[] = {
        {900, {{"cash", "instapay"}, {"card", "wallet"}, {"bank"}}},
        {899, {{"cash", "bank", "wallet"}, {"card", "instapay"}}},
        {560, {{"cash", "bank", "wallet"}, {"card", "instapay"}}},
        {559, {five}},
    };
    // The 58 counts in the first column only. At 899 cash makes the columns 138 and 0, card goes
    // right (240), bank left (378), instapay right (480) and wallet left.
    for (const Case &c : cases)
        EXPECT_EQ(Model::placeCards(five, Model::columnsFor(c.width)), c.columns) << c.width;

    // Cash goes first whatever its place in the list; a tie goes to the leftmost column.
    EXPECT_EQ(Model::placeCards({"m_a", "cash", "m_b"}, 2), (QList<QStringList>{{"cash", "m_b"}, {"m_a"}}));
    // Without cash the columns start at 58, 0 and 0, so m_a and m_b take the second and third, and
    // m_c goes to the first because 58 is below 240.
    EXPECT_EQ(Model::placeCards({"m_a", "m_b", "m_c"}, 3), (QList<QStringList>{{"m_c"}, {"m_a"}, {"m_b"}}));
}

} // namespace
