/*
 * Selects the graphics mode and text grid, blanks the picture, and writes or reads single pixels.
 * All of it works on the one Display inside the machine, and each operation that runs to its end
 * charges its cost last. A mode has to be selected before pixels can be reached, because width and
 * height start at 0 and every position then counts as off the screen.
 */
#include "services/display.h"

#include <algorithm>

#include "services/arithmetic.h"
#include "services/cost_table.h"
#include "services/draw_raster.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas {

namespace {

void BlankPicture(Display& display) {
  // Only the part of the buffer the mode uses is cleared, 64000 bytes at 320 x 200, so width and
  // height must already be those of the new mode.
  std::fill_n(display.pixels.begin(), static_cast<std::size_t>(display.width) * display.height, std::uint8_t{0});
  display.cursor = TextCursor{};
  display.changed = true;
}

// Both a new mode and a new grid set the adapter up from scratch: a blank picture and
// the default colors.
void ResetPicture(Display& display, const TextGrid& grid) {
  display.grid = grid;
  display.palette = DefaultPalette();
  BlankPicture(display);
}

}  // namespace

void SetScreenMode(Machine& machine, int mode) {
  if (mode != 12 && mode != 13) throw ArgumentError{};
  Display& display = machine.display;
  const auto wanted = static_cast<ScreenMode>(mode);
  // The dialogues drawn over the play field select its mode again and rely on keeping it.
  if (display.mode == wanted) return;
  display.mode = wanted;
  if (wanted == ScreenMode::Vga640x480) {
    display.width = 640;
    display.height = 480;
    ResetPicture(display, TextGrid{80, 30, 16});
  } else {
    display.width = 320;
    display.height = 200;
    ResetPicture(display, TextGrid{40, 25, 8});
  }
  // The text color goes back to 15 only on a real mode change; a new grid or a cleared screen
  // keeps it.
  display.text_color = 15;
  machine.Charge(cost::kModeSwitch);
}

void SetTextGrid(Machine& machine, int columns, int rows) {
  Display& display = machine.display;
  const bool same = display.grid.columns == columns && display.grid.rows == rows;
  // At 320 x 200 the 40 x 25 grid is the only one accepted, as a request that changes nothing and
  // costs nothing; any other falls through to the error below.
  if (display.mode == ScreenMode::Vga320x200 && same) return;
  if (display.mode != ScreenMode::Vga640x480) throw ArgumentError{};
  if (columns != 80 || (rows != 30 && rows != 60)) throw ArgumentError{};
  if (same) return;
  // The cell height keeps rows times height at 480: 60 x 8 or 30 x 16.
  ResetPicture(display, TextGrid{80, rows, rows == 60 ? 8 : 16});
  machine.Charge(cost::kModeSwitch);
}

void ClearScreen(Machine& machine) {
  BlankPicture(machine.display);
  machine.Charge(cost::kClearScreen);
}

void SetPixel(Machine& machine, float x, float y, ColorIndex color) {
  Display& display = machine.display;
  const int px = RoundToInt(x);
  const int py = RoundToInt(y);
  if (display.OnScreen(px, py)) {
    PutPixel(display, px, py, DrawnColor(display, color));
    display.changed = true;
  }
  // A point off the screen costs as much as one that is drawn.
  machine.Charge(cost::kPlotPoint);
}

int ReadPixel(Machine& machine, float x, float y) {
  const Display& display = machine.display;
  const int px = RoundToInt(x);
  const int py = RoundToInt(y);
  // -1 marks a position off the screen, which no stored index can equal.
  const int index = display.OnScreen(px, py) ? display.At(px, py) : -1;
  machine.Charge(cost::kPlotPoint);
  return index;
}

}  // namespace vingurkas
