#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

// What the store profile screen shows and sends, without its widgets.
namespace StoreProfileForm {

// The tenant's own fields, in the order they are shown and sent.
inline constexpr std::array<std::string_view, 6> kTenantKeys{"name",    "phone",      "email",
                                                             "address", "tax_number", "commercial_register"};
// The settings edited as text, in the order of their fields.
inline constexpr std::array<std::string_view, 5> kTextSettings{"receipt_header", "receipt_footer", "return_policy",
                                                               "scale_barcode_prefix", "default_tax_rate"};
// The switches, each sent as a boolean.
inline constexpr std::array<std::string_view, 3> kFlags{"show_logo", "show_qr", "ask_supplier_ref"};

inline constexpr std::string_view kScaleMode = "scale_barcode_mode";
inline constexpr std::string_view kCashRounding = "cash_rounding";
inline constexpr std::string_view kTypeLocked = "business_type_locked";
inline constexpr const char *kWeightMode = "weight";
inline constexpr const char *kPriceMode = "price";
inline constexpr const char *kLogoField = "logo";
inline constexpr const char *kLogoFileName = "logo.png";
// A picked logo is scaled down to this width before it is sent.
inline constexpr int kLogoMaxWidth = 512;

// A switch as stored: off for false, 0, "0" and "false"; on otherwise, a missing key included.
bool on(const json::object &settings, std::string_view key);
// A field's first text: the stored value as text (a number in its plain form), empty when
// missing or null.
QString initialText(const json::object &map, std::string_view key);
QString scaleMode(const json::object &settings);
// The store type is final only when the setting is exactly boolean true.
bool typeLocked(const json::object &settings);

// The cash rounding steps offered, in currency units.
QList<double> roundingChoices();
// The stored rounding read as a number; 0 when missing or not a number.
double rounding(const json::object &settings);
// A step as it is stored and sent: "0", "0.25", "0.5", "1".
QString roundingText(double step);

struct Input
{
    json::object tenant;
    // The settings as the screen found them, and the copy the switches, mode and rounding write.
    json::object stored;
    json::object working;
    // The texts of kTenantKeys and of kTextSettings, in those orders.
    QStringList tenantTexts;
    QStringList settingTexts;
};

// The request's fields: the tenant keys trimmed (an emptied one sent empty), the tenant's
// business type unchanged, and the settings map. A text setting goes only when it holds text,
// or when the user emptied a stored value: then its empty text clears it on the service.
json::object body(const Input &input);

} // namespace StoreProfileForm
