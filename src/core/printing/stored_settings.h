#pragma once

#include "core/utils/json.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

// Readers of the device's stored printer records. A missing or null entry is "not set"; an entry
// of the wrong type throws DataFormatError naming the record and the key, and is never repaired:
// a record that another build wrote differently must not be silently turned into defaults.
namespace StoredSettings {

std::optional<QString> textAt(const json::object &map, const char *key, const char *record);
bool flagAt(const json::object &map, const char *key, bool fallback, const char *record);
// Any number, truncated toward zero (2.7 reads as 2).
std::optional<int> wholeAt(const json::object &map, const char *key, const char *record);

json::value optionalText(const std::optional<QString> &text);

// Enumerations are stored by a key: the first value whose key equals the stored text. A
// non-text value matches nothing, and an unknown key (a newer build's value) is no failure:
// the caller falls back to its default.
template<typename V, std::size_t N>
std::optional<V> match(const std::array<std::pair<V, std::string_view>, N> &keys, const json::value *stored)
{
    if (stored && stored->is_string())
        for (const auto &[value, key] : keys)
            if (stored->get_string() == json::string_view(key.data(), key.size()))
                return value;
    return std::nullopt;
}

template<typename V, std::size_t N>
std::string_view keyOf(const std::array<std::pair<V, std::string_view>, N> &keys, V value)
{
    for (const auto &[v, key] : keys)
        if (v == value)
            return key;
    return keys.front().second;
}

} // namespace StoredSettings
