/*
 * Links the receipt and label template choices to their stored keys and to their display names.
 * Reading a stored value and producing a key go through the same table, while the display name
 * comes from the localized texts.
 */
#include "core/printing/print_templates.h"

#include "core/l10n/app_localizations.h"
#include "core/printing/stored_settings.h"
#include "core/printing/texts.h"

namespace {

constexpr std::array<std::pair<ReceiptTemplate::Value, std::string_view>, 3> kReceiptKeys{
    {{ReceiptTemplate::classic, "classic"}, {ReceiptTemplate::compact, "compact"}, {ReceiptTemplate::elegant, "elegant"}}};
constexpr std::array<std::pair<LabelTemplate::Value, std::string_view>, 3> kLabelKeys{
    {{LabelTemplate::standard, "standard"}, {LabelTemplate::price, "price"}, {LabelTemplate::minimal, "minimal"}}};

} // namespace

// An unmatched value falls back to classic. The returned enumerator becomes a ReceiptTemplate
// through implicit conversion, so that constructor can't be made explicit.
ReceiptTemplate ReceiptTemplate::of(const json::value *stored)
{
    return StoredSettings::match(kReceiptKeys, stored).value_or(classic);
}

std::string_view ReceiptTemplate::key() const
{
    return StoredSettings::keyOf(kReceiptKeys, m_value);
}

QString ReceiptTemplate::label(const AppLocalizations &l10n) const
{
    const PrintingTexts texts(l10n);
    switch (m_value) {
    case classic: return texts.receiptTemplateClassic();
    case compact: return texts.receiptTemplateCompact();
    case elegant: return texts.receiptTemplateElegant();
    }
    // Reached only if m_value holds none of the enumerators; it gives the same template that of
    // falls back to.
    return texts.receiptTemplateClassic();
}

LabelTemplate LabelTemplate::of(const json::value *stored)
{
    return StoredSettings::match(kLabelKeys, stored).value_or(standard);
}

// The view points at a string literal in the table, so it stays valid after this object is gone.
std::string_view LabelTemplate::key() const
{
    return StoredSettings::keyOf(kLabelKeys, m_value);
}

QString LabelTemplate::label(const AppLocalizations &l10n) const
{
    // Built on each call, so the name follows the localization passed in.
    const PrintingTexts texts(l10n);
    switch (m_value) {
    case standard: return texts.labelTemplateStandard();
    case price: return texts.labelTemplatePrice();
    case minimal: return texts.labelTemplateMinimal();
    }
    return texts.labelTemplateStandard();
}
