/*
 * Draws box outlines and filled boxes between two opposite corners given in any order. Both round
 * the corners to pixels first, then clip in different ways: the outline leaves it to RasterLine
 * for each side, while the fill clamps the rectangle once and writes whole rows. The machine is
 * charged at the end for the pixels actually set, plus a set-up cost that is due even when nothing
 * is visible.
 */
#include <algorithm>
#include <cstring>

#include "services/arithmetic.h"
#include "services/cost_table.h"
#include "services/display.h"
#include "services/draw_raster.h"
#include "services/machine.h"

namespace vingurkas {

namespace {

// The two opposite corners as pixels, in the order given.
struct Corners {
  int ax;
  int ay;
  int bx;
  int by;
};

Corners RoundCorners(float x1, float y1, float x2, float y2) {
  return {RoundToInt(x1), RoundToInt(y1), RoundToInt(x2), RoundToInt(y2)};
}

}  // namespace

void DrawBox(Machine& machine, float x1, float y1, float x2, float y2, ColorIndex color) {
  Display& display = machine.display;
  const auto [ax, ay, bx, by] = RoundCorners(x1, y1, x2, y2);
  const std::uint8_t index = DrawnColor(display, color);
  // Four lines, each clipped by itself; the corners are set twice.
  const int drawn = RasterLine(display, ax, by, bx, by, index) + RasterLine(display, ax, ay, bx, ay, index) +
                    RasterLine(display, bx, ay, bx, by, index) + RasterLine(display, ax, ay, ax, by, index);
  // Corners count twice here as well: a box from (0, 0) to (2, 2) has four sides of 3 points, so
  // 12 are charged although only 8 different pixels are set.
  machine.Charge(4 * cost::kDrawCall + static_cast<VirtualTime>(drawn) * cost::kPlotPoint);
}

void FillBox(Machine& machine, float x1, float y1, float x2, float y2, ColorIndex color) {
  Display& display = machine.display;
  const auto [ax, ay, bx, by] = RoundCorners(x1, y1, x2, y2);
  // Sorting each pair and clamping it to the screen gives inclusive bounds: x from 3 to -5 becomes
  // left 0 and right 3, a span of 4.
  const int left = std::max(std::min(ax, bx), 0);
  const int right = std::min(std::max(ax, bx), display.width - 1);
  const int top = std::max(std::min(ay, by), 0);
  const int bottom = std::min(std::max(ay, by), display.height - 1);
  VirtualTime filled = 0;
  // A box wholly off the screen ends up with crossed bounds, for example left 700 and right 639.
  // Skipping it keeps the span from being computed out of a negative width.
  if (left <= right && top <= bottom) {
    const std::uint8_t index = DrawnColor(display, color);
    const auto span = static_cast<std::size_t>(right - left + 1);
    for (int y = top; y <= bottom; ++y) {
      std::memset(&display.pixels[static_cast<std::size_t>(y) * display.width + left], index, span);
    }
    filled = static_cast<VirtualTime>(span) * static_cast<VirtualTime>(bottom - top + 1);
    display.changed = true;
  }
  machine.Charge(cost::kDrawCall + filled * cost::kFillPixel);
}

}  // namespace vingurkas
