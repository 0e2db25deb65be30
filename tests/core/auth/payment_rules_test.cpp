/*
 * Checks how the payment methods stored in a session's tenant settings become rules, lists of
 * methods and JSON. Most tests write the stored setting as JSON text, wrap it in a Session through
 * withMethods, and read it back through PaymentRules, so they cover the parsing and the defaults
 * together. The rest check MethodRule's copies and written form, the making of keys for new
 * methods, and the test for a complete edited set.
 */
#include "core/auth/payment_rules.h"
#include "core/auth/session.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

// The text is pasted in unchanged as the value of payment_methods, so it must be valid JSON by
// itself but need not be an object; the defaults test passes a list.
Session withMethods(const std::string &methods)
{
    return Session(Json::parseObject(QByteArray::fromStdString(
        R"({"tenant":{"settings":{"payment_methods":)" + methods + "}}}")));
}

} // namespace

TEST(PaymentRules, DefaultsWithoutStoredMethods)
{
    const QStringList builtins = {"cash", "card", "bank", "instapay", "wallet"};
    // No settings at all, a list in place of the object, and an entry that is text in place of an
    // object: each counts as nothing stored.
    for (const Session &s : {Session(), withMethods("[1,2]"), withMethods(R"({"card":"on"})")}) {
        EXPECT_EQ(PaymentRules::allMethods(s), builtins);
        // Bank is among the known methods but is off until a stored entry turns it on.
        EXPECT_EQ(PaymentRules::enabledMethods(s), (QStringList{"cash", "card", "instapay", "wallet"}));
        const MethodRule card = PaymentRules::ruleFor(s, QStringLiteral("card"));
        EXPECT_EQ(card, (MethodRule{.enabled = true}));
        EXPECT_FALSE(card.asksReference());
    }
    EXPECT_FALSE(PaymentRules::ruleFor(Session(), QStringLiteral("m_x")).enabled);
}

TEST(PaymentRules, EnabledSwitchReadsOnlyClearValues)
{
    // A value that is neither clearly on nor clearly off leaves the method at its default.
    struct Case { const char *stored; std::optional<bool> meaning; };
    // The number 1.0 counts as 1, but text must match exactly: "TRUE" is not "true", and 2 is not
    // on. So "yes" leaves card on and bank off, each at its own default.
    const Case cases[] = {
        {"true", true},  {"1", true},   {"1.0", true},   {R"("1")", true},   {R"("true")", true},
        {"false", false}, {"0", false}, {R"("0")", false}, {R"("false")", false},
        {R"("yes")", std::nullopt}, {R"("TRUE")", std::nullopt}, {"2", std::nullopt}, {"null", std::nullopt},
        {R"("")", std::nullopt}, {"[]", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::string entry = std::string(R"({"enabled":)") + c.stored + "}";
        // One entry is given to four methods with different defaults: card starts on, bank and the
        // custom m_1 start off, and cash stays on even when false is stored.
        const Session s = withMethods(R"({"cash":)" + entry + R"(,"card":)" + entry + R"(,"bank":)" + entry
                                      + R"(,"m_1":)" + entry + "}");
        EXPECT_TRUE(PaymentRules::ruleFor(s, QStringLiteral("cash")).enabled) << c.stored;
        EXPECT_EQ(PaymentRules::ruleFor(s, QStringLiteral("card")).enabled, c.meaning.value_or(true)) << c.stored;
        EXPECT_EQ(PaymentRules::ruleFor(s, QStringLiteral("bank")).enabled, c.meaning.value_or(false)) << c.stored;
        EXPECT_EQ(PaymentRules::ruleFor(s, QStringLiteral("m_1")).enabled, c.meaning.value_or(false)) << c.stored;
    }
}

TEST(PaymentRules, StoredMembersAndAccountIds)
{
    struct Case { const char *stored; std::optional<qint64> account; };
    // Whole numbers are taken as numbers or as text, with outer spaces ignored, so " 7 " gives 7.
    // A fraction is not cut down to 12; it gives no account, like any other unreadable value.
    const Case cases[] = {
        {"12", 12}, {R"("12")", 12}, {R"(" 7 ")", 7}, {R"("-3")", -3}, {R"("abc")", std::nullopt},
        {R"("12.5")", std::nullopt}, {"12.5", std::nullopt}, {"null", std::nullopt}, {"true", std::nullopt},
    };
    for (const Case &c : cases) {
        const Session s = withMethods(std::string(R"({"wallet":{"account_id":)") + c.stored + "}}");
        EXPECT_EQ(PaymentRules::ruleFor(s, QStringLiteral("wallet")).accountId, c.account) << c.stored;
    }

    const Session s = withMethods(R"({"m_k":{"enabled":"1","reference":"required","label":"Receipt no.",
        "name":"Valu","icon":"credit"},"instapay":{"reference":"optional","enabled":false}})");
    const MethodRule custom = PaymentRules::ruleFor(s, QStringLiteral("m_k"));
    EXPECT_EQ(custom, (MethodRule{.enabled = true, .reference = "required", .label = "Receipt no.",
                                  .name = "Valu", .icon = QStringLiteral("credit")}));
    EXPECT_TRUE(custom.asksReference());
    // A disabled method asks for nothing, whatever its reference mode says.
    EXPECT_FALSE(PaymentRules::ruleFor(s, QStringLiteral("instapay")).asksReference());
    EXPECT_FALSE(PaymentRules::ruleFor(s, QStringLiteral("instapay")).requiresReference());
}

TEST(PaymentRules, MethodOrderBuiltinsFirstThenStoredOrder)
{
    // The custom keys are stored as m_b, m_a, m_c, so a sorted result would show. Card is stored
    // between them yet keeps its built-in place.
    const Session s = withMethods(R"({"m_b":{"enabled":true,"name":"B"},"card":{"enabled":false},
        "m_a":{"name":"A"},"bank":{"enabled":"true"},"m_c":{"enabled":1,"name":"C"}})");
    EXPECT_EQ(PaymentRules::allMethods(s),
              (QStringList{"cash", "card", "bank", "instapay", "wallet", "m_b", "m_a", "m_c"}));
    // The same order with the disabled ones taken out: card is switched off, and m_a has no
    // enabled value, which for a custom method means off.
    EXPECT_EQ(PaymentRules::enabledMethods(s), (QStringList{"cash", "bank", "instapay", "wallet", "m_b", "m_c"}));
}

TEST(MethodRule, JsonFormAndCopies)
{
    const MethodRule rule{.enabled = true, .reference = "optional", .label = "", .accountId = 4,
                          .name = "  Valu  ", .icon = std::nullopt};
    // The name is left out unless toJson is passed true, and an absent icon is written as null,
    // not dropped.
    EXPECT_EQ(Json::write(rule.toJson()),
              R"({"enabled":true,"reference":"optional","label":"","account_id":4,"icon":null})");
    // A member not given to copyWith keeps its old value, so clearing the account needs the
    // explicit noAccount(). The name loses its outer spaces only on writing; the copy below still
    // holds them.
    EXPECT_EQ(Json::write(rule.copyWith({.accountId = MethodRule::noAccount(), .icon = "tag"}).toJson(true)),
              R"({"enabled":true,"reference":"optional","label":"","account_id":null,"name":"Valu","icon":"tag"})");

    const MethodRule kept = rule.copyWith({.label = "Code"});
    EXPECT_EQ(kept.accountId, 4);
    EXPECT_EQ(kept.label, "Code");
    EXPECT_EQ(kept.name, "  Valu  ");
    EXPECT_EQ(rule.copyWith({}), rule);
    EXPECT_EQ(rule.copyWith({.enabled = false, .accountId = 9}).accountId, 9);

    // What the editor writes reads back as the same rule.
    const Session s = withMethods(std::string(R"({"m_q":)")
                                  + Json::writeStd(rule.copyWith({.name = "Valu"}).toJson(true)) + "}");
    // The name is set without spaces first, because the written form is trimmed and "  Valu  "
    // would not come back equal.
    EXPECT_EQ(PaymentRules::ruleFor(s, QStringLiteral("m_q")), rule.copyWith({.name = "Valu"}));
}

TEST(PaymentRules, NewKeysAreBase36TimeAndNeverCollide)
{
    const qint64 now = 1718000000123;
    FakeClock clock;
    clock.setNow(QDateTime::fromMSecsSinceEpoch(now));
    const QString first = newMethodKey({}, clock);
    EXPECT_EQ(first, QStringLiteral("m_") + QString::number(now, 36));
    // The literal pins the digits and their lower case, which the line above, built by the same
    // conversion, could not do alone.
    EXPECT_EQ(first, QStringLiteral("m_lx8kuc1n"));

    // When the key for the current millisecond is taken, the next number is tried until one is
    // free: with now and now + 1 in use, the result is now + 2.
    const QString second = newMethodKey({QStringLiteral("cash"), first}, clock);
    EXPECT_EQ(second, QStringLiteral("m_") + QString::number(now + 1, 36));
    EXPECT_EQ(newMethodKey({first, second}, clock), QStringLiteral("m_") + QString::number(now + 2, 36));
    EXPECT_TRUE(newMethodKey({}, *Clock::makeSystem()).startsWith(QStringLiteral("m_")));
}

TEST(PaymentRules, EditedSetIsCompleteWhenEveryCustomMethodIsNamed)
{
    struct Case { const char *methods; bool complete; };
    // Built-in methods need no name, and even a list as their entry passes. A custom one needs an
    // object whose name is more than spaces, so "m_1":"Valu" fails although it holds text.
    const Case cases[] = {
        {"{}", true},
        {R"({"cash":{},"card":{"name":""},"wallet":[]})", true},
        {R"({"m_1":{"name":"Valu"},"m_2":{"name":" x "}})", true},
        {R"({"m_1":{"name":"Valu"},"m_2":{"name":"   "}})", false},
        {R"({"m_1":{"enabled":true}})", false},
        {R"({"m_1":"Valu"})", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(paymentMethodsComplete(Json::parseObject(QByteArray(c.methods))), c.complete) << c.methods;
}
