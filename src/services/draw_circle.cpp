#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "services/arithmetic.h"
#include "services/cost_table.h"
#include "services/display.h"
#include "services/draw_raster.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas {

namespace {

constexpr float kLargestAngle = 6.2831855f;  // the single nearest to 2 pi
constexpr float kInverseSqrt2 = 0.70710677f;
constexpr float kOctantsPerRadian = 1.2732395f;  // 4 / pi
constexpr int kModeTwelveScale = 256;
constexpr int kModeThirteenScale = 213;  // squares up the circle on a 4:3 screen of 320 x 200

// The 8.8 fixed-point factor applied to one axis of the outline.
struct AxisScale {
  int factor = 256;
  bool scales_x = true;
  int Of(int v) const { return (factor * v + 128) >> 8; }
};

AxisScale ScaleFor(const Display& display, const std::optional<float>& aspect) {
  if (!aspect) {
    if (display.mode == ScreenMode::Vga320x200) return {kModeThirteenScale, false};
    return {kModeTwelveScale, true};
  }
  const float a = *aspect;
  if (a > 1.0f) return {RoundToInt(256.0f / a), true};
  return {RoundToInt(256.0f * a), false};
}

// Where along the outline an angle falls, counted from the right-hand end of the
// horizontal axis counter-clockwise, in steps of the midpoint rule; 8 * eighth is the
// whole way round.
int PositionOfAngle(float angle, int radius, int eighth) {
  const float theta = angle < 0.0f ? -angle : angle;
  const int octant = static_cast<int>(std::floor(theta * kOctantsPerRadian));
  const bool uses_cosine = octant % 4 == 1 || octant % 4 == 2;
  const double trig = uses_cosine ? Cosine(theta) : Sine(theta);
  const float along = static_cast<float>(radius) * static_cast<float>(std::abs(trig));
  const float base = static_cast<float>(2 * eighth * ((octant + 1) / 2));
  return static_cast<int>(std::nearbyint(octant % 2 == 1 ? base - along : base + along));
}

// Which positions of the outline a call sets, and which ends become spokes to the centre.
struct Arc {
  bool whole = true;
  int start = 0;
  int end = 65535;
  bool spoke_at_start = false;
  bool spoke_at_end = false;

  bool Contains(int p) const {
    if (end >= start) return start <= p && p <= end;
    return p <= end || p >= start;
  }
};

Arc ArcFor(const CircleOptions& options, int radius, int eighth) {
  Arc arc;
  if (!options.start_angle && !options.end_angle) return arc;
  arc.whole = false;
  if (options.start_angle) {
    arc.start = PositionOfAngle(*options.start_angle, radius, eighth);
    arc.spoke_at_start = *options.start_angle < 0.0f;
  }
  if (options.end_angle) {
    arc.end = PositionOfAngle(*options.end_angle, radius, eighth);
    arc.spoke_at_end = *options.end_angle < 0.0f;
  }
  if (arc.start == arc.end && (arc.spoke_at_start || arc.spoke_at_end)) {
    arc.spoke_at_start = arc.spoke_at_end = true;
  }
  return arc;
}

bool IsBadAngle(const std::optional<float>& angle) { return angle && !(std::abs(*angle) <= kLargestAngle); }

// The plotting of one call: every point goes through Plot, which skips points off the
// arc or off the screen and turns the first point at each spoked end into a spoke.
// The picture's size and address are copied in: a byte store may alias anything, so
// reading them through the display would reload them after every pixel.
struct OutlinePlotter {
  Display& display;
  std::uint8_t* pixels;
  int width;
  int height;
  int cx;
  int cy;
  std::uint8_t index;
  Arc arc;
  int spoke_pixels = 0;
  int spokes = 0;

  template <bool kArc>
  void Plot(int x, int y, int p) {
    if constexpr (kArc) {
      if (!OnArc(x, y, p)) return;
    }
    if (static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(height)) {
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = index;
    }
  }

  // Whether a point of an arc is still to be set; a spoke takes the place of a point.
  bool OnArc(int x, int y, int p) {
    if (!arc.Contains(p)) return false;
    bool spoked = false;
    if (arc.spoke_at_start && p == arc.start) {
      arc.spoke_at_start = false;
      spoked = true;
      Spoke(x, y);
    }
    if (arc.spoke_at_end && p == arc.end) {
      arc.spoke_at_end = false;
      spoked = true;
      Spoke(x, y);
    }
    return !spoked;
  }

  void Spoke(int x, int y) {
    spoke_pixels += RasterLine(display, cx, cy, x, y, index);
    ++spokes;
  }
};

// The midpoint rule from (0, r) round to the first x >= y, each step giving eight
// points of the outline; returns how many points it generated.
template <bool kArc>
int TraceOutline(OutlinePlotter& plotter, int r, int eighth, const AxisScale& scale) {
  const int cx = plotter.cx;
  const int cy = plotter.cy;
  const int quarter = 2 * eighth;
  int points = 0;
  int u = 0;
  int v = r;
  int d = 1 - r;
  for (;;) {
    // (ha, va) offsets the points nearest the horizontal axis, (hb, vb) those nearest
    // the vertical one; the scaled axis takes S of its offset.
    const int ha = scale.scales_x ? scale.Of(v) : v;
    const int va = scale.scales_x ? u : scale.Of(u);
    const int hb = scale.scales_x ? scale.Of(u) : u;
    const int vb = scale.scales_x ? v : scale.Of(v);
    plotter.Plot<kArc>(cx + ha, cy - va, u);
    plotter.Plot<kArc>(cx + hb, cy - vb, quarter - u);
    plotter.Plot<kArc>(cx - hb, cy - vb, quarter + u);
    plotter.Plot<kArc>(cx - ha, cy - va, 2 * quarter - u);
    plotter.Plot<kArc>(cx - ha, cy + va, 2 * quarter + u);
    plotter.Plot<kArc>(cx - hb, cy + vb, 3 * quarter - u);
    plotter.Plot<kArc>(cx + hb, cy + vb, 3 * quarter + u);
    plotter.Plot<kArc>(cx + ha, cy + va, 4 * quarter - u);
    points += 8;
    if (u >= v) return points;
    if (d < 0) {
      d += 2 * u + 3;
    } else {
      d += 2 * (u - v) + 5;
      --v;
    }
    ++u;
  }
}

}  // namespace

void DrawCircle(Machine& machine, float x, float y, float radius, ColorIndex color, const CircleOptions& options) {
  if (radius < 0.0f || color < -1) throw ArgumentError{};
  if (IsBadAngle(options.start_angle) || IsBadAngle(options.end_angle)) throw ArgumentError{};
  Display& display = machine.display;
  const int r = RoundToInt(radius);
  const int cx = RoundToInt(x);
  const int cy = RoundToInt(y);
  const AxisScale scale = ScaleFor(display, options.aspect);
  const int eighth = static_cast<int>(std::nearbyint(static_cast<float>(r) * kInverseSqrt2));

  OutlinePlotter plotter{display, display.pixels.data(), display.width, display.height,
                         cx,      cy,                    DrawnColor(display, color), ArcFor(options, r, eighth)};
  const int points = plotter.arc.whole ? TraceOutline<false>(plotter, r, eighth, scale)
                                       : TraceOutline<true>(plotter, r, eighth, scale);
  display.changed = true;
  machine.Charge(cost::kCircleCall + static_cast<VirtualTime>(points) * cost::kPlotPoint +
                 static_cast<VirtualTime>(plotter.spokes) * cost::kDrawCall +
                 static_cast<VirtualTime>(plotter.spoke_pixels) * cost::kPlotPoint);
}

}  // namespace vingurkas
