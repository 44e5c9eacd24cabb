#pragma once
// The two bitmap fonts of the PC character set (code page 437), all 256 codes each.
#include <cstdint>

namespace vingurkas {

inline constexpr int kGlyphWidth = 8;

// One byte per pixel row, top row first; the high bit is the leftmost pixel.
const std::uint8_t* Glyph8x16(std::uint8_t code);  // 16 rows, for the 80 x 30 grid
const std::uint8_t* Glyph8x8(std::uint8_t code);   // 8 rows, for the 80 x 60 and 40 x 25 grids

}  // namespace vingurkas
