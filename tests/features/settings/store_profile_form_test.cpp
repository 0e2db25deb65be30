/*
 * Checks the functions that turn the store profile's inputs into a request body and read stored
 * settings back as form values. The body tests build the input an untouched form would hold, apply
 * an edit and compare the result. The reading tests feed stored values of mixed JSON types and
 * check the text, number or flag that comes out. No server or widget is involved.
 */
#include "features/settings/data/store_profile_form.h"
#include "support/json_keys.h"

#include <gtest/gtest.h>

namespace {

namespace Form = StoreProfileForm;

// Leaves out email, address and the tax fields on purpose, so their inputs start as empty text.
const json::object kTenant{{"name", "Nile"}, {"phone", "0100"}, {"business_type", "pharmacy"}};

// Builds the input of a form nobody has touched: the working copy equals the stored settings, and
// the texts follow the order of the two key lists. Edits below rely on those positions: tenant
// text 0 is the name and 1 the phone, setting text 0 is the receipt header and 3 the scale barcode
// prefix.
Form::Input inputFor(json::object stored)
{
    Form::Input input;
    input.tenant = kTenant;
    input.stored = stored;
    input.working = stored;
    for (const std::string_view key : Form::kTenantKeys)
        input.tenantTexts << Form::initialText(kTenant, key);
    for (const std::string_view key : Form::kTextSettings)
        input.settingTexts << Form::initialText(stored, key);
    return input;
}

TEST(StoreProfileForm, TheBodyCarriesTheTenantAndTheChangedSettings)
{
    struct Case
    {
        const char *name;
        json::object stored;
        std::function<void(Form::Input &)> edit;
        json::object settings;
    };
    // With nothing stored the body still sends five defaults: three switches on, "weight" and a
    // rounding of "0". Stored flags may be text or numbers, so "0", "false" and 0 all count as
    // off, yet they leave as real booleans. A numeric tax rate of 14 leaves as the text "14".
    const Case cases[] = {
        {"nothing stored", {}, [](Form::Input &) {},
         {{"show_logo", true}, {"show_qr", true}, {"ask_supplier_ref", true}, {"scale_barcode_mode", "weight"}, {"cash_rounding", "0"}}},
        {"flags stored off as text", {{"show_logo", "0"}, {"show_qr", "false"}, {"ask_supplier_ref", 0}}, [](Form::Input &) {},
         {{"show_logo", false}, {"show_qr", false}, {"ask_supplier_ref", false}, {"scale_barcode_mode", "weight"}, {"cash_rounding", "0"}}},
        {"stored rounding and numbers kept", {{"cash_rounding", "0.5"}, {"default_tax_rate", 14}, {"scale_barcode_mode", "price"}},
         [](Form::Input &) {},
         {{"default_tax_rate", "14"}, {"show_logo", true}, {"show_qr", true}, {"ask_supplier_ref", true},
          {"scale_barcode_mode", "price"}, {"cash_rounding", "0.5"}}},
        {"texts trimmed", {}, [](Form::Input &input) { input.settingTexts[0] = "  Welcome "; input.settingTexts[3] = "2"; },
         {{"receipt_header", "Welcome"}, {"scale_barcode_prefix", "2"}, {"show_logo", true}, {"show_qr", true},
          {"ask_supplier_ref", true}, {"scale_barcode_mode", "weight"}, {"cash_rounding", "0"}}},
        // An emptied stored text is sent empty so the service clears it; an empty field that
        // held nothing stays unsent.
        {"cleared stored texts", {{"receipt_header", "Hi"}, {"receipt_footer", "Bye"}, {"return_policy", "14 days"},
                                  {"scale_barcode_prefix", "2"}, {"default_tax_rate", 14}},
         [](Form::Input &input) { input.settingTexts = QStringList(5, QStringLiteral("  ")); },
         {{"receipt_header", ""}, {"receipt_footer", ""}, {"return_policy", ""}, {"scale_barcode_prefix", ""},
          {"default_tax_rate", ""}, {"show_logo", true}, {"show_qr", true}, {"ask_supplier_ref", true},
          {"scale_barcode_mode", "weight"}, {"cash_rounding", "0"}}},
        {"switches and rounding from the working copy", {{"show_qr", true}},
         [](Form::Input &input) {
             // The stored flag stays true here, so the expected false can only come from the
             // working copy.
             input.working["show_qr"] = false;
             input.working["cash_rounding"] = Json::jstr(Form::roundingText(0.25));
         },
         {{"show_logo", true}, {"show_qr", false}, {"ask_supplier_ref", true}, {"scale_barcode_mode", "weight"}, {"cash_rounding", "0.25"}}},
    };
    for (const Case &c : cases) {
        Form::Input input = inputFor(c.stored);
        c.edit(input);
        const json::object body = Form::body(input);
        // The body has the same eight keys in the same order in each case, even for tenant values
        // that were never set.
        EXPECT_EQ(jsonKeys(body), (QStringList{"name", "phone", "email", "address", "tax_number", "commercial_register",
                                               "business_type", "settings"}))
            << c.name;
        // Object equality ignores the order of keys, so the next line compares the key lists to
        // pin the order as well.
        EXPECT_EQ(body.at("settings").as_object(), c.settings) << c.name;
        EXPECT_EQ(jsonKeys(body.at("settings").as_object()), jsonKeys(c.settings)) << c.name;
        EXPECT_EQ(body.at("business_type"), json::value("pharmacy")) << c.name;
    }
}

TEST(StoreProfileForm, AClearedMobileIsSentEmpty)
{
    Form::Input input = inputFor({});
    // Tenant texts follow another rule than setting texts. The blanks are trimmed and the phone is
    // sent as "", and the email is sent empty although the tenant never had one, whereas an empty
    // setting that was never stored is left out.
    input.tenantTexts[1] = QStringLiteral("   ");
    input.tenantTexts[0] = QStringLiteral(" Nile Corner ");
    const json::object body = Form::body(input);
    EXPECT_EQ(body.at("phone"), json::value(""));
    EXPECT_EQ(body.at("name"), json::value("Nile Corner"));
    EXPECT_EQ(body.at("email"), json::value(""));
}

TEST(StoreProfileForm, StoredValuesReadLeniently)
{
    // Numbers become their shortest text, so 14 gives "14" with no decimals, 12.5 keeps its
    // fraction and null reads as empty.
    EXPECT_EQ(Form::initialText({{"default_tax_rate", 14}}, "default_tax_rate"), "14");
    EXPECT_EQ(Form::initialText({{"default_tax_rate", 12.5}}, "default_tax_rate"), "12.5");
    EXPECT_EQ(Form::initialText({{"receipt_header", nullptr}}, "receipt_header"), "");

    struct Rounding
    {
        json::value stored;
        double step;
    };
    // A step is accepted as text or as a number. Text that is no number, null and a missing key
    // all fall back to 0.
    for (const Rounding &r : {Rounding{"0.5", 0.5}, Rounding{0.25, 0.25}, Rounding{"abc", 0}, Rounding{nullptr, 0}})
        EXPECT_EQ(Form::rounding({{"cash_rounding", r.stored}}), r.step) << Json::write(r.stored).toStdString();
    EXPECT_EQ(Form::rounding({}), 0);
    QStringList texts;
    for (double step : Form::roundingChoices())
        texts << Form::roundingText(step);
    EXPECT_EQ(texts, (QStringList{"0", "0.25", "0.5", "1"}));

    struct Lock
    {
        json::value stored;
        bool locked;
    };
    // Only a JSON true locks the type. The text "true" and the number 1 do not, unlike the
    // switches above, which accept text and numbers.
    for (const Lock &l : {Lock{true, true}, Lock{"true", false}, Lock{1, false}, Lock{false, false}})
        EXPECT_EQ(Form::typeLocked({{"business_type_locked", l.stored}}), l.locked) << Json::write(l.stored).toStdString();
    EXPECT_FALSE(Form::typeLocked({}));
    // An empty mode falls back to "weight", just as a missing one does in the body.
    EXPECT_EQ(Form::scaleMode({{"scale_barcode_mode", ""}}), "weight");
}

} // namespace
