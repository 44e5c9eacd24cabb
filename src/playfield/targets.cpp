#include "playfield/targets.h"

#include "services/arithmetic.h"
#include "services/display.h"

namespace vingurkas {

namespace {

// Every corner is worked out in single precision from the unrounded corner and left to
// the display to round, so at a fractional place the four outlines round apart and
// leave columns of the frame unpainted.
float Right(const Target& target, int inset) {
  return target.x + static_cast<float>(target.width_pixels - 1 - inset);
}
float Bottom(const Target& target, int inset) {
  return target.y + static_cast<float>(target.height_pixels - 1 - inset);
}

// The interior reaches four pixels in from the outer edge.
constexpr int kFrameWidth = 4;

void FillInterior(Machine& machine, const Target& target) {
  FillBox(machine, target.x + kFrameWidth, target.y + kFrameWidth, Right(target, kFrameWidth),
          Bottom(target, kFrameWidth), RoundToInt(target.fill_color));
}

void DrawOutline(Machine& machine, const Target& target, int inset) {
  const auto in = static_cast<float>(inset);
  DrawBox(machine, target.x + in, target.y + in, Right(target, inset), Bottom(target, inset),
          target.frame_color);
}

struct PixelBox {
  int left, top, right, bottom;
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool OnOutline(int x, int y) const { return Contains(x, y) && (x == left || x == right || y == top || y == bottom); }
};

PixelBox Rounded(const Target& target, int inset) {
  const auto in = static_cast<float>(inset);
  return {RoundToInt(target.x + in), RoundToInt(target.y + in), RoundToInt(Right(target, inset)),
          RoundToInt(Bottom(target, inset))};
}

// Whether drawing the target sets the pixel: its interior or one of its four outlines.
// At a .5 place the outlines round apart, and the rows or columns between them keep
// what was there before.
bool Paints(const Target& target, int x, int y) {
  if (Rounded(target, kFrameWidth).Contains(x, y)) return true;
  for (int inset = 0; inset < kFrameWidth; ++inset) {
    if (Rounded(target, inset).OnOutline(x, y)) return true;
  }
  return false;
}

}  // namespace

void DrawTargets(Machine& machine, const PlayField& field) {
  const Target& small = field.small_target;
  FillInterior(machine, small);
  for (int inset : {1, 2, 3, 0}) DrawOutline(machine, small, inset);
  const Target& large = field.large_target;
  FillInterior(machine, large);
  for (int inset : {0, 1, 2, 3}) DrawOutline(machine, large, inset);
}

void WipeTarget(Machine& machine, const PlayField& field, const Target& target) {
  FillBox(machine, target.x, target.y, Right(target, 0), Bottom(target, 0), field.background);
}

bool InInterior(const PlayField& field, TargetId id, float x, float y) {
  const int px = RoundToInt(x);
  const int py = RoundToInt(y);
  if (!Rounded(TargetOf(field, id), kFrameWidth).Contains(px, py)) return false;
  return id == TargetId::Large || !Paints(field.large_target, px, py);
}

}  // namespace vingurkas
