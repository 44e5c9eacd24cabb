#pragma once
// What the drawing operations share: the color a call actually writes, and the line
// rasteriser that DrawLine, DrawBox and the spokes of DrawCircle all go through.
#include <cstdint>

#include "services/display.h"

namespace vingurkas {

// Mode 13 writes a color as given; mode 12 has only 16 indices and draws any higher
// one as 15. A color outside 0..255 keeps its low byte first.
inline std::uint8_t DrawnColor(const Display& display, ColorIndex color) {
  const auto index = static_cast<std::uint8_t>(color);
  if (display.mode != ScreenMode::Vga320x200 && index > 15) return 15;
  return index;
}

inline void PutPixel(Display& display, int x, int y, std::uint8_t index) {
  display.pixels[static_cast<std::size_t>(y) * display.width + x] = index;
}

// Clips the segment between two pixel points to the screen and sets its pixels.
// Returns how many it set (0 when the segment lies off the screen); charges nothing.
int RasterLine(Display& display, int x1, int y1, int x2, int y2, std::uint8_t index);

}  // namespace vingurkas
