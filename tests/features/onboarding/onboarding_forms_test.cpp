/*
 * Checks the set-up wizard's data rules as plain functions from JSON to values, with no window or
 * server. They follow the order of the wizard: the lock in the settings decides which steps are
 * shown, the tenant's type gives the starting choice, the chosen type becomes the settings to
 * save, and the store details are read from the tenant and settings and written back as one
 * request body. Most tests run a table of cases, where the case's text is printed on failure. Key
 * order is checked as well as content, so reordering insertions in the tested code fails here.
 */
#include "core/store/store_profile.h"
#include "features/onboarding/data/onboarding_flow.h"
#include "features/onboarding/data/onboarding_forms.h"

#include <gtest/gtest.h>

namespace {

using Step = OnboardingFlow::Step;

// Only the JSON boolean true counts as a lock. The text "true", the number 1 and null are treated
// like an absent key, so the question is asked again instead of being skipped on a malformed
// value.
TEST(OnboardingFlow, OnlyABooleanTrueLockSkipsTheTypeStep)
{
    const struct
    {
        const char *what;
        json::object settings;
        bool asks;
    } cases[] = {
        {"boolean true", {{"business_type_locked", true}}, false},
        {"absent", {}, true},
        {"false", {{"business_type_locked", false}}, true},
        {"the text true", {{"business_type_locked", "true"}}, true},
        {"the number 1", {{"business_type_locked", 1}}, true},
        {"null", {{"business_type_locked", nullptr}}, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OnboardingFlow::askType(c.settings), c.asks) << c.what;
        // The answer of askType() is fed straight into steps(): asked gives 7 steps starting at
        // the type, not asked gives 6 starting at the store, and both end at the staff step.
        const QList<Step> steps = OnboardingFlow::steps(OnboardingFlow::askType(c.settings));
        EXPECT_EQ(steps.size(), c.asks ? 7 : 6) << c.what;
        EXPECT_EQ(steps.first(), c.asks ? Step::type : Step::store) << c.what;
        EXPECT_EQ(steps.last(), Step::staff) << c.what;
    }
}

TEST(OnboardingForms, TheTypeStepStartsOnAKnownProfile)
{
    // An absent type, a null one and an unknown one all fall back to "retail"; only a known key
    // such as "grocery" comes through unchanged.
    const struct
    {
        json::object tenant;
        const char *key;
    } cases[] = {
        {{{"business_type", "grocery"}}, "grocery"},
        {{}, "retail"},
        {{{"business_type", nullptr}}, "retail"},
        // A type this client does not know is shown, and would be saved, as the type the whole
        // application already treats it as, never locked in as an unknown key.
        {{{"business_type", "spaceship"}}, "retail"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingForms::initialTypeKey(c.tenant), c.key) << c.key;
}

TEST(OnboardingForms, ChoosingATypeLocksItWithItsReceiptDesignAndEveryBlockOn)
{
    const json::object sent = OnboardingForms::typeSettings(StoreProfile::of(QStringLiteral("grocery")));
    ASSERT_EQ(sent.size(), 3u);
    // Walks the object in insertion order, so the three keys must be added in this order. The
    // count of 3 asserted above keeps the iterator within the object.
    auto it = sent.begin();
    EXPECT_EQ(it++->key(), "business_type_locked");
    EXPECT_EQ(it++->key(), "receipt_template");
    EXPECT_EQ(it->key(), "receipt_blocks");
    // Compared with a JSON boolean on purpose: askType() accepts nothing else as a lock, so a text
    // or a number sent here would bring the type step back.
    EXPECT_EQ(sent.at("business_type_locked"), json::value(true));
    EXPECT_EQ(sent.at("receipt_template"), json::value("compact"));
    const json::object &blocks = sent.at("receipt_blocks").as_object();
    QStringList keys;
    for (const auto &block : blocks) {
        keys << QString::fromUtf8(block.key().data(), qsizetype(block.key().size()));
        // Each block must be present and switched on with a real boolean. The list of names below
        // also fixes their number and order, so a new block has to be added here too.
        EXPECT_EQ(block.value(), json::value(true));
    }
    EXPECT_EQ(keys, (QStringList{"logo", "address", "phone", "tax", "header", "cashier", "customer", "method", "policy",
                                 "qr", "footer", "signature"}));
}

TEST(OnboardingForms, StoreDetailsKeepWhatTheStoreHoldsAndDefaultTheRest)
{
    // The address is absent and the tax number is null; both must come out as empty text.
    const json::object fresh{{"name", "Corner"}, {"business_type", "retail"}, {"phone", "0100"}, {"tax_number", nullptr}};
    // The last argument picks the language of the default wording: false gives the English text,
    // true the Arabic one checked below.
    const OnboardingForms::StoreDetails blank = OnboardingForms::storeDetails(fresh, {}, false);
    EXPECT_EQ(blank.name, "Corner");
    EXPECT_EQ(blank.phone, "0100");
    EXPECT_EQ(blank.address, "");
    EXPECT_EQ(blank.taxNumber, "");
    EXPECT_EQ(blank.footer, "Thank you for shopping with us 🌟");
    EXPECT_EQ(blank.policy, "Returns or exchanges within 14 days with the receipt");
    EXPECT_TRUE(blank.askSupplierRef);
    EXPECT_EQ(OnboardingForms::storeDetails(fresh, {}, true).policy, "الاسترجاع أو الاستبدال خلال 14 يوم بالفاتورة");

    // A re-run: the stored tax number, wording and switch come back instead of the defaults.
    const json::object tenant{{"name", "Corner"}, {"tax_number", "312-456"}, {"address", "12 Talaat Harb"}};
    // Three kinds of stored value: real text is kept, a policy of only spaces counts as missing
    // and gets the default, and a stored false must survive although the default for that switch
    // is true.
    const json::object settings{{"receipt_footer", "See you soon"}, {"return_policy", "   "}, {"ask_supplier_ref", false},
                                {"show_logo", false}};
    const OnboardingForms::StoreDetails again = OnboardingForms::storeDetails(tenant, settings, false);
    EXPECT_EQ(again.taxNumber, "312-456");
    EXPECT_EQ(again.footer, "See you soon");
    EXPECT_EQ(again.policy, "Returns or exchanges within 14 days with the receipt") << "only spaces stored";
    EXPECT_FALSE(again.askSupplierRef);
}

TEST(OnboardingForms, TheStoreDetailsRequestSwitchesLogoAndQrOnOnlyWhenNeverSet)
{
    OnboardingForms::StoreDetails details;
    // The spaces around the name and the tax number are there to be trimmed: "  Corner " is sent
    // as "Corner" and " 1 " as "1".
    details.name = QStringLiteral("  Corner ");
    details.taxNumber = QStringLiteral(" 1 ");
    details.footer = QStringLiteral("Thanks");
    details.policy = QStringLiteral("14 days");
    const struct
    {
        const char *what;
        json::object tenant;
        json::object settings;
        // Both lists are compared whole and in order, so an unexpected extra key fails just as a
        // missing one does.
        QStringList keys;
        QStringList settingKeys;
    } cases[] = {
        {"a new store", {{"business_type", "retail"}}, {},
         {"name", "business_type", "phone", "address", "tax_number", "settings"},
         {"receipt_footer", "return_policy", "show_logo", "show_qr", "ask_supplier_ref"}},
        {"both switched off before, no type", {}, {{"show_logo", false}, {"show_qr", false}},
         {"name", "phone", "address", "tax_number", "settings"},
         {"receipt_footer", "return_policy", "ask_supplier_ref"}},
        {"one stored as null", {}, {{"show_logo", true}, {"show_qr", nullptr}},
         {"name", "phone", "address", "tax_number", "settings"},
         {"receipt_footer", "return_policy", "show_qr", "ask_supplier_ref"}},
    };
    for (const auto &c : cases) {
        const json::object body = OnboardingForms::storeDetailsBody(details, c.tenant, c.settings);
        QStringList keys, settingKeys;
        for (const auto &entry : body)
            keys << QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
        for (const auto &entry : body.at("settings").as_object())
            settingKeys << QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
        EXPECT_EQ(keys, c.keys) << c.what;
        EXPECT_EQ(settingKeys, c.settingKeys) << c.what;
        EXPECT_EQ(body.at("name"), json::value("Corner")) << c.what;
        EXPECT_EQ(body.at("tax_number"), json::value("1")) << c.what;
    }
}

} // namespace
