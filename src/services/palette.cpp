/*
 * Builds the default 256-color palette at compile time and changes single entries of a machine's
 * palette at run time. Color components run from 0 to 63 in both. The default table is laid out as
 * 16 fixed colors, 16 greys, nine rings of 24 hues and a black tail.
 */
#include <cstdint>

#include "services/cost_table.h"
#include "services/display.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas {

namespace {

constexpr PaletteEntry Grey(std::uint8_t level) { return {level, level, level}; }

// The five levels s0 < s1 < s2 < s3 < s4 of each of the nine hue rings: three
// brightnesses, each at full, pastel and greyish saturation.
constexpr std::uint8_t kRingLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// Which level red, green and blue take at each step round a ring: blue, through
// magenta, red, yellow, green and cyan, back towards blue.
constexpr std::uint8_t kRingSteps[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

constexpr Palette BuildDefaultPalette() {
  Palette palette{};
  constexpr PaletteEntry kSixteen[16] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63},  {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
  };
  constexpr std::uint8_t kGreyRamp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) {
    palette[i] = kSixteen[i];
    palette[16 + i] = Grey(kGreyRamp[i]);
  }
  for (int ring = 0; ring < 9; ++ring) {
    for (int step = 0; step < 24; ++step) {
      const std::uint8_t* levels = kRingLevels[ring];
      const std::uint8_t* pick = kRingSteps[step];
      // Each step picks a level index for red, green and blue. Ring 0, step 4 picks {4, 0, 4},
      // which makes entry 36 {63, 0, 63}; ring 8, step 23 fills the last one, entry 247.
      palette[32 + 24 * ring + step] = {levels[pick[0]], levels[pick[1]], levels[pick[2]]};
    }
  }
  return palette;  // 248..255 stay black
}

constexpr Palette kDefaultPalette = BuildDefaultPalette();

}  // namespace

const Palette& DefaultPalette() { return kDefaultPalette; }

// The value packs red in its low byte, green in the next and blue above: 0x3F1500 is red 0, green
// 21, blue 63. A value of -1 leaves the entry alone and costs no time. The checks come before the
// write, so a refused call changes nothing.
void SetPaletteEntry(Machine& machine, int attribute, std::int32_t value) {
  if (value == -1) return;
  if (value < 0) throw ArgumentError{};
  const auto red = static_cast<std::uint32_t>(value) & 0xFF;
  const auto green = (static_cast<std::uint32_t>(value) >> 8) & 0xFF;
  // Not masked, so stray bits above the blue byte make it exceed 63 and the value is refused.
  const auto blue = static_cast<std::uint32_t>(value) >> 16;
  if (red > 63 || green > 63 || blue > 63) throw ArgumentError{};
  Display& display = machine.display;
  // In Vga320x200 the attribute wraps to 0..255, so 256 means entry 0; other modes accept only 0
  // to 15.
  int entry = attribute & 0xFF;
  if (display.mode != ScreenMode::Vga320x200) {
    if (attribute < 0 || attribute > 15) throw ArgumentError{};
    entry = attribute;
  }
  display.palette[entry] = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                            static_cast<std::uint8_t>(blue)};
  display.changed = true;
  // Charging may call the host's Sync, which then already finds the new color and the changed
  // mark.
  machine.Charge(cost::kPaletteWrite);
}

}  // namespace vingurkas
