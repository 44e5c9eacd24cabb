#include "screens/face.h"

#include "services/arithmetic.h"
#include "services/display.h"

namespace vingurkas {

namespace {

// The mouth hangs below its centres: from 4 to 5.4 radians, about 229 to 309 degrees.
constexpr float kMouthStartRadians = 4.0f;
constexpr float kMouthEndRadians = 5.4f;

CircleOptions WithAspect(float aspect) {
  CircleOptions options;
  options.aspect = aspect;
  return options;
}

CircleOptions Arc(float start_radians, float end_radians) {
  CircleOptions options = WithAspect(1.0f);
  options.start_angle = start_radians;
  options.end_angle = end_radians;
  return options;
}

}  // namespace

void DrawFace(Machine& machine, float x, float y, float color) {
  const CircleOptions round = WithAspect(1.0f);
  const CircleOptions flat = WithAspect(0.5f);
  const CircleOptions mouth = Arc(kMouthStartRadians, kMouthEndRadians);

  DrawCircle(machine, x + 21, y + 16, 10, RoundToInt(color), round);
  DrawCircle(machine, x + 17, y + 12, 3, RoundToInt(color), flat);
  DrawCircle(machine, x + 25, y + 12, 3, RoundToInt(color), flat);
  DrawCircle(machine, x + 21, y + 10, 10, RoundToInt(color), mouth);
  DrawCircle(machine, x + 21, y + 14, 10, RoundToInt(color), mouth);

  // Each tooth is three arcs of a tenth of a radian stacked between the mouth lines.
  // The single-precision counter reaches 1.5 after five teeth and stops.
  for (float o = 0; o <= 1.4f; o += 0.3f) {
    const CircleOptions tooth = Arc(o + kMouthStartRadians, o + 4.1f);
    for (float dy = 11; dy <= 13; dy += 1) {
      DrawCircle(machine, x + 21, y + dy, 10, RoundToInt(color), tooth);
    }
  }
}

}  // namespace vingurkas
