#pragma once

// Corner radii shared by every card, tile and control.
namespace Radii {
inline constexpr qreal controlR = 8;  // inputs, icon tiles, small controls
inline constexpr qreal cardR = 12;    // cards and tiles
} // namespace Radii
