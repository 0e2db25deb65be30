/*
 * Translates between the stored tenant and settings and the first set-up steps. storeDetails()
 * reads both into plain fields, with default receipt texts where nothing is stored, and
 * storeDetailsBody() turns the edited fields back into a request. The type step has its own pair:
 * one function finds the starting type, the other lists the settings a choice sends.
 */
#include "features/onboarding/data/onboarding_forms.h"

#include "core/printing/receipt_options.h"
#include "core/store/store_profile.h"
#include "features/settings/data/store_profile_form.h"

namespace OnboardingForms {

namespace {

// Text of spaces alone counts as not stored and gives the fallback. Anything else comes back
// untrimmed.
QString onboardingStoredOr(const json::object &map, std::string_view key, const QString &fallback)
{
    const QString stored = StoreProfileForm::initialText(map, key);
    return stored.trimmed().isEmpty() ? fallback : stored;
}

// A stored null is the same as a missing key, but a stored false is a choice and counts as set.
bool onboardingUnset(const json::object &settings, std::string_view key)
{
    const json::value *value = settings.if_contains(key);
    return !value || value->is_null();
}

} // namespace

QString initialTypeKey(const json::object &tenant)
{
    return StoreProfile::of(Json::textOpt(tenant, StoreProfile::kBusinessType)).key;
}

json::object typeSettings(const StoreProfile &profile)
{
    json::object blocks;
    // Every known block is named with true, so the request does not depend on what a missing block
    // would mean.
    for (const ReceiptBlock &block : ReceiptOptions::blocks())
        blocks[block.key] = true;
    json::object settings;
    settings[StoreProfileForm::kTypeLocked] = true;
    settings[ReceiptOptions::kTemplateKey] = profile.receiptTemplate.key();
    settings[ReceiptOptions::kBlocksKey] = std::move(blocks);
    return settings;
}

StoreDetails storeDetails(const json::object &tenant, const json::object &settings, bool arabic)
{
    StoreDetails details;
    details.name = StoreProfileForm::initialText(tenant, "name");
    details.phone = StoreProfileForm::initialText(tenant, "phone");
    details.taxNumber = StoreProfileForm::initialText(tenant, "tax_number");
    details.address = StoreProfileForm::initialText(tenant, "address");
    // The language matters only for the defaults: a stored footer or policy is shown as it is, in
    // whichever language it was written.
    details.footer = onboardingStoredOr(settings, ReceiptOptions::kFooterKey,
                              arabic ? QStringLiteral("شكراً لزيارتكم، في انتظاركم دايماً 🌟")
                                     : QStringLiteral("Thank you for shopping with us 🌟"));
    details.policy = onboardingStoredOr(settings, ReceiptOptions::kPolicyKey,
                              arabic ? QStringLiteral("الاسترجاع أو الاستبدال خلال 14 يوم بالفاتورة")
                                     : QStringLiteral("Returns or exchanges within 14 days with the receipt"));
    details.askSupplierRef = StoreProfileForm::on(settings, "ask_supplier_ref");
    return details;
}

json::object storeDetailsBody(const StoreDetails &details, const json::object &tenant, const json::object &settings)
{
    json::object body;
    body["name"] = Json::jstr(details.name.trimmed());
    // This step does not edit the type, so the stored one is sent back unchanged, and left out
    // when the store has none.
    if (const std::optional<QString> type = Json::textOpt(tenant, StoreProfile::kBusinessType))
        body[StoreProfile::kBusinessType] = Json::jstr(*type);
    body["phone"] = Json::jstr(details.phone.trimmed());
    body["address"] = Json::jstr(details.address.trimmed());
    body["tax_number"] = Json::jstr(details.taxNumber.trimmed());
    json::object sent;
    sent[ReceiptOptions::kFooterKey] = Json::jstr(details.footer.trimmed());
    sent[ReceiptOptions::kPolicyKey] = Json::jstr(details.policy.trimmed());
    // A switch the owner turned off is not sent at all, so running the step again does not turn it
    // back on.
    if (onboardingUnset(settings, ReceiptOptions::kShowLogoKey))
        sent[ReceiptOptions::kShowLogoKey] = true;
    if (onboardingUnset(settings, ReceiptOptions::kShowQrKey))
        sent[ReceiptOptions::kShowQrKey] = true;
    sent["ask_supplier_ref"] = details.askSupplierRef;
    body["settings"] = std::move(sent);
    return body;
}

} // namespace OnboardingForms
