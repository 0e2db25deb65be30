/*
 * Turns stored JSON into the form's first values and the edited form back into one request body.
 * The readers fall back to defaults for missing keys, and body() uses the same readers, so a
 * default shown is also the value sent.
 */
#include "features/settings/data/store_profile_form.h"

#include "core/store/store_profile.h"

#include <cmath>

namespace StoreProfileForm {

bool on(const json::object &settings, std::string_view key)
{
    return Json::flag(settings, key, true);
}

QString initialText(const json::object &map, std::string_view key)
{
    const json::value *value = Json::find(map, key);
    return value ? Json::text(*value) : QString();
}

QString scaleMode(const json::object &settings)
{
    const QString mode = Json::textOpt(settings, kScaleMode).value_or(QString());
    return mode.isEmpty() ? QString::fromLatin1(kWeightMode) : mode;
}

bool typeLocked(const json::object &settings)
{
    const json::value *value = Json::find(settings, kTypeLocked);
    return value && value->is_bool() && value->get_bool();
}

QList<double> roundingChoices()
{
    return {0, 0.25, 0.5, 1};
}

double rounding(const json::object &settings)
{
    // Parsed from text, so the number 0.25 and the string "0.25" both give 0.25; "abc", an empty
    // text and an infinite value give 0.
    bool ok = false;
    const double step = initialText(settings, kCashRounding).trimmed().toDouble(&ok);
    return ok && std::isfinite(step) ? step : 0;
}

QString roundingText(double step)
{
    return QString::number(step, 'g', 12);
}

json::object body(const Input &input)
{
    json::object out;
    // The texts are matched to the keys by position; value() yields an empty string for an index
    // past the end of the list.
    for (std::size_t i = 0; i < kTenantKeys.size(); ++i)
        out[Json::jstr(QString::fromLatin1(kTenantKeys[i].data(), kTenantKeys[i].size()))] =
            Json::jstr(input.tenantTexts.value(qsizetype(i)).trimmed());
    const json::value *type = Json::find(input.tenant, StoreProfile::kBusinessType);
    out["business_type"] = type ? *type : json::value(nullptr);

    json::object settings;
    for (std::size_t i = 0; i < kTextSettings.size(); ++i) {
        const std::string_view key = kTextSettings[i];
        const QString text = input.settingTexts.value(qsizetype(i)).trimmed();
        // Compared with the stored settings: a stored "Thanks" emptied by the user goes as "",
        // while a key that was blank before and still is stays out.
        if (!text.isEmpty() || !initialText(input.stored, key).trimmed().isEmpty())
            settings[json::string_view(key.data(), key.size())] = Json::jstr(text);
    }
    for (const std::string_view key : kFlags)
        settings[json::string_view(key.data(), key.size())] = on(input.working, key);
    settings[json::string_view(kScaleMode.data(), kScaleMode.size())] = Json::jstr(scaleMode(input.working));
    // The step is sent as its text without being parsed; missing, null or empty becomes "0".
    const json::value *step = Json::find(input.working, kCashRounding);
    const QString stepText = step && !step->is_null() ? Json::text(*step) : QString();
    settings[json::string_view(kCashRounding.data(), kCashRounding.size())] =
        Json::jstr(stepText.isEmpty() ? QStringLiteral("0") : stepText);
    out["settings"] = std::move(settings);
    return out;
}

} // namespace StoreProfileForm
