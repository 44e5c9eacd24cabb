#include "icon_drawing.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "services/display.h"
#include "services/machine.h"

namespace vingurkas {

namespace {

// The play field's colors: the red runner, the small target's frame and a yellow fill.
constexpr ColorIndex kRunner = 12;
constexpr ColorIndex kFrame = 3;
constexpr ColorIndex kFill = 14;

}  // namespace

// Laid out on a grid of 16 x 16 cells, each size / 16 pixels wide. The circles have the
// radius of one cell and the frame is one cell thick, the strokes the game's one-pixel
// circles and four-pixel frames have at the size of its field; at 16 pixels that is the
// game's own look. The head has come up to the target's corner, about to hit it.
void DrawIcon(Machine& machine, int size) {
  if (size < 16 || size > 256) throw std::invalid_argument("an icon is 16 to 256 pixels");
  const float cell = static_cast<float>(size) / 16.0f;
  const auto edge = [cell](int cells) { return std::floor(static_cast<float>(cells) * cell); };
  const auto middle = [cell](int cells) { return std::floor((static_cast<float>(cells) + 0.5f) * cell); };

  // Cells 7 to 14 across, 1 to 7 down: the small target's proportions.
  const float left = edge(7), top = edge(1), right = edge(15) - 1.0f, bottom = edge(8) - 1.0f;
  FillBox(machine, left, top, right, bottom, kFill);
  for (int inset = 0; inset < std::max(1, size / 16); ++inset) {
    const auto in = static_cast<float>(inset);
    DrawBox(machine, left + in, top + in, right - in, bottom - in, kFrame);
  }

  // Rings from a cell's radius in to half of it, so a larger icon's circles are as bold.
  for (const int u : {2, 4, 6}) {
    for (float r = cell; r >= cell / 2.0f; r -= 1.0f) DrawCircle(machine, middle(u), middle(15 - u), r, kRunner);
  }
}

ShotImage IconImage(const Display& display, int size) {
  ShotImage image;
  image.width = size;
  image.height = size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) image.indices.push_back(display.At(x, y));
  }
  image.palette.assign(display.palette.begin(), display.palette.begin() + 16);
  return image;
}

}  // namespace vingurkas
