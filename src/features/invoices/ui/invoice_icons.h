#pragma once

// Glyphs of the icon font that only the invoice screens draw.
namespace InvoiceIcons {
inline constexpr char16_t share = 0xE80D;
inline constexpr char16_t document = 0xE873;
inline constexpr char16_t expand = 0xF1CE;
inline constexpr char16_t moreVert = 0xE5D4;
inline constexpr char16_t assignmentReturn = 0xE860;
} // namespace InvoiceIcons
