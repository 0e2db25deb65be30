#pragma once

#include "core/utils/json.h"

#include <QString>

#include <array>

// The receipt and label designs a store can choose. Stored by key; anything unknown reads as
// the first design, so an older or newer server value never breaks printing.
enum class ReceiptTemplate { classic, compact, elegant };
enum class LabelTemplate { standard, price, minimal };

namespace PrintTemplates {

inline constexpr std::array<std::pair<ReceiptTemplate, std::string_view>, 3> kReceiptKeys{
    {{ReceiptTemplate::classic, "classic"}, {ReceiptTemplate::compact, "compact"}, {ReceiptTemplate::elegant, "elegant"}}};
inline constexpr std::array<std::pair<LabelTemplate, std::string_view>, 3> kLabelKeys{
    {{LabelTemplate::standard, "standard"}, {LabelTemplate::price, "price"}, {LabelTemplate::minimal, "minimal"}}};

template<typename E, std::size_t N>
E of(const std::array<std::pair<E, std::string_view>, N> &keys, const json::value *stored)
{
    if (stored && stored->is_string())
        for (const auto &[value, key] : keys)
            if (stored->get_string() == json::string_view(key.data(), key.size()))
                return value;
    return keys.front().first;
}

template<typename E, std::size_t N>
std::string_view keyOf(const std::array<std::pair<E, std::string_view>, N> &keys, E value)
{
    for (const auto &[v, key] : keys)
        if (v == value)
            return key;
    return keys.front().second;
}

} // namespace PrintTemplates

inline ReceiptTemplate receiptTemplateOf(const json::value *stored)
{
    return PrintTemplates::of(PrintTemplates::kReceiptKeys, stored);
}
inline LabelTemplate labelTemplateOf(const json::value *stored)
{
    return PrintTemplates::of(PrintTemplates::kLabelKeys, stored);
}
inline std::string_view keyOf(ReceiptTemplate t) { return PrintTemplates::keyOf(PrintTemplates::kReceiptKeys, t); }
inline std::string_view keyOf(LabelTemplate t) { return PrintTemplates::keyOf(PrintTemplates::kLabelKeys, t); }
