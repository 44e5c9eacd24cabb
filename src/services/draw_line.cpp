#include <cstdint>
#include <cstdlib>
#include <utility>

#include "services/arithmetic.h"
#include "services/cost_table.h"
#include "services/display.h"
#include "services/draw_raster.h"
#include "services/machine.h"

namespace vingurkas {

namespace {

enum OutCode : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

unsigned OutCodeOf(const Display& display, int x, int y) {
  unsigned code = 0;
  if (x < 0) code |= kLeft;
  if (x > display.width - 1) code |= kRight;
  if (y < 0) code |= kTop;
  if (y > display.height - 1) code |= kBottom;
  return code;
}

// numerator / denominator to the nearest integer, halves away from zero, exactly.
int RoundQuotientAwayFromZero(std::int64_t numerator, std::int64_t denominator) {
  const bool negative = (numerator < 0) != (denominator < 0);
  const std::int64_t n = std::llabs(numerator);
  const std::int64_t d = std::llabs(denominator);
  const std::int64_t q = (2 * n + d) / (2 * d);
  return static_cast<int>(negative ? -q : q);
}

// Moves (x, y) along the segment to (x_other, y_other) onto the screen edge of its
// first outside condition, taken in the order left, right, top, bottom.
void MoveOntoEdge(const Display& display, unsigned code, int& x, int& y, int x_other, int y_other) {
  if (code & (kLeft | kRight)) {
    const int edge = (code & kLeft) ? 0 : display.width - 1;
    y += RoundQuotientAwayFromZero(std::int64_t{y_other - y} * (edge - x), x_other - x);
    x = edge;
  } else {
    const int edge = (code & kTop) ? 0 : display.height - 1;
    x += RoundQuotientAwayFromZero(std::int64_t{x_other - x} * (edge - y), y_other - y);
    y = edge;
  }
}

// One run along the major axis, `major` steps long, moving `minor` times across it.
// The minor coordinate steps once the exact line is a quarter of a pixel past the
// current row or column, not half a pixel as in the textbook rasteriser.
int RasterRun(Display& display, int x, int y, int major, int minor, int major_dx, int major_dy, int minor_dx,
              int minor_dy, std::uint8_t index) {
  int e = 4 * minor - major;
  for (int i = 0; i <= major; ++i) {
    PutPixel(display, x, y, index);
    if (e < 0) {
      e += 4 * minor;
    } else {
      e += 4 * (minor - major);
      x += minor_dx;
      y += minor_dy;
    }
    x += major_dx;
    y += major_dy;
  }
  return major + 1;
}

int RasterClipped(Display& display, int x0, int y0, int x1, int y1, std::uint8_t index) {
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int dx = x1 - x0;
  const int ady = std::abs(y1 - y0);
  const int sy = y1 < y0 ? -1 : 1;
  if (dx == 0) {
    const int top = y0 < y1 ? y0 : y1;
    for (int y = top; y <= top + ady; ++y) PutPixel(display, x0, y, index);
    return ady + 1;
  }
  if (ady < dx) return RasterRun(display, x0, y0, dx, ady, 1, 0, 0, sy, index);
  return RasterRun(display, x0, y0, ady, dx, 0, sy, 1, 0, index);
}

}  // namespace

int RasterLine(Display& display, int x1, int y1, int x2, int y2, std::uint8_t index) {
  unsigned code1 = OutCodeOf(display, x1, y1);
  unsigned code2 = OutCodeOf(display, x2, y2);
  while (code1 != 0 || code2 != 0) {
    if (code1 & code2) return 0;
    if (code1 != 0) {
      MoveOntoEdge(display, code1, x1, y1, x2, y2);
      code1 = OutCodeOf(display, x1, y1);
    } else {
      MoveOntoEdge(display, code2, x2, y2, x1, y1);
      code2 = OutCodeOf(display, x2, y2);
    }
  }
  const int drawn = RasterClipped(display, x1, y1, x2, y2, index);
  display.changed = true;
  return drawn;
}

void DrawLine(Machine& machine, float x1, float y1, float x2, float y2, ColorIndex color) {
  Display& display = machine.display;
  const int drawn =
      RasterLine(display, RoundToInt(x1), RoundToInt(y1), RoundToInt(x2), RoundToInt(y2), DrawnColor(display, color));
  machine.Charge(cost::kDrawCall + static_cast<VirtualTime>(drawn) * cost::kPlotPoint);
}

}  // namespace vingurkas
