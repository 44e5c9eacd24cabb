#pragma once
// Pixel sets for the display tests: what a drawing left on a blank screen.
#include <utility>
#include <vector>

#include "services/display.h"

namespace vingurkas::testing {

using Pixel = std::pair<int, int>;  // (x, y)

// Every pixel that is not index 0, row by row.
inline std::vector<Pixel> LitPixels(const Display& display) {
  std::vector<Pixel> lit;
  for (int y = 0; y < display.height; ++y)
    for (int x = 0; x < display.width; ++x)
      if (display.At(x, y) != 0) lit.emplace_back(x, y);
  return lit;
}

// Offsets from a centre turned into screen pixels.
inline std::vector<Pixel> Around(int cx, int cy, const std::vector<Pixel>& offsets) {
  std::vector<Pixel> pixels;
  for (const auto& [dx, dy] : offsets) pixels.emplace_back(cx + dx, cy + dy);
  return pixels;
}

}  // namespace vingurkas::testing
