#include "screens/title_screen.h"

#include <cstdint>
#include <string_view>

#include "screens/screen_kit.h"
#include "services/arithmetic.h"
#include "services/clock.h"
#include "services/display.h"
#include "services/keyboard.h"
#include "services/random.h"
#include "services/text.h"

namespace vingurkas {

namespace {

// The title box in code page 437: a light top-left corner, a double right side and a
// double bottom edge. The top line keeps its trailing blank.
constexpr std::string_view kTitleTop =
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB7 ";
constexpr std::string_view kTitleMiddle = "\xB3 V I N G U R K A S \xBA";
constexpr std::string_view kTitleBottom =
    "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC";
constexpr std::string_view kVersionLine = "    2-a versija";

constexpr ColorIndex kVersionColor = 2;
constexpr int kFirstCycledAttribute = 80;
constexpr int kLastCycledAttribute = 125;

void DrawPlaid(Machine& machine) {
  // Lines past the right and bottom edges are drawn too; the clipping swallows them.
  for (float x = 1; x <= 330; x += 10) DrawLine(machine, x, 0, x, 200, RandomColor(machine, 1, 21));
  for (float y = 1; y <= 220; y += 5) DrawLine(machine, 0, y, 320, y, RandomColor(machine, 1, 21));
}

void DrawPanel(Machine& machine) {
  FillBox(machine, 52, 52, 260, 140, 0);
  for (float a = 1; a <= 8; a += 1) {
    DrawBox(machine, 52 + a, 52 + a, 260 - a, 140 - a, RandomColor(machine, 1, 15));
  }
}

void PrintTitle(Machine& machine) {
  // The box takes whatever text color the mode switch left; the wash repaints it.
  PrintLineAt(machine, 9, 10, kTitleTop);
  PrintLineAt(machine, 10, 10, kTitleMiddle);
  PrintLineAt(machine, 11, 10, kTitleBottom);
  SetTextColor(machine, kVersionColor);
  PrintLineAt(machine, 15, 10, kVersionLine);
}

// A diagonal gradient over everything drawn in the title box; black stays black.
void WashTitle(Machine& machine) {
  for (float x = 70; x <= 240; x += 1) {
    for (float y = 60; y <= 90; y += 1) {
      if (ReadPixel(machine, x, y) != 0) {
        SetPixel(machine, x, y, static_cast<ColorIndex>(Floor((x + y) / 4 + 45)));
      }
    }
  }
}

void CycleColorsUntilKey(Machine& machine) {
  std::int16_t blue = 0;
  std::int16_t green = 0;
  std::int16_t red = 0;
  for (;;) {
    for (int attribute = kFirstCycledAttribute; attribute <= kLastCycledAttribute; ++attribute) {
      SetPaletteEntry(machine, attribute, std::int32_t{65536} * blue + 256 * green + red);
      blue += 3;
      green += 5;
      red += blue;
      if (blue > 60) blue = 10;
      if (green > 60) green = 10;
      if (red > 60) red = 10;
      if (!ReadKeyNoWait(machine).empty()) return;
    }
  }
}

}  // namespace

void ShowTitleScreen(Machine& machine) {
  SetScreenMode(machine, 13);
  SeedRandom(machine, SecondsSinceMidnight(machine));
  DrawPlaid(machine);
  DrawPanel(machine);
  PrintTitle(machine);
  WashTitle(machine);
  CycleColorsUntilKey(machine);
}

}  // namespace vingurkas
