#pragma once

// How the catalogue's compact products write their values (see FlatProduct): shared by the
// product form itself and the readers that write it straight from stored text.

#include <cstdint>
#include <string>
#include <string_view>

namespace FlatEncoding {

// Each value is a tag byte and what follows it: nothing for null and the booleans, a zigzag
// varint for a signed integer, a varint for an unsigned one, eight bytes for a double, a varint
// length and the UTF-8 for a text, a varint count and the elements for a list, a varint count
// and (key as a text, value) pairs for a map.
enum class Tag : unsigned char { null, no, yes, integer, unsignedInteger, real, text, list, map };

inline void putCount(std::string &out, std::uint64_t n)
{
    while (n >= 0x80) {
        out.push_back(char((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.push_back(char(n));
}

// The text whose length begins at `at` in `bytes`, as putCount and the text after it wrote it.
inline std::string_view textAt(std::string_view bytes, std::size_t at)
{
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        length |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    return bytes.substr(at, std::size_t(length));
}

inline std::uint64_t zigzag(std::int64_t n)
{
    return (std::uint64_t(n) << 1) ^ std::uint64_t(n >> 63);
}

} // namespace FlatEncoding
