#include "screens/tile_wipe.h"

#include <array>

#include "screens/screen_kit.h"
#include "services/clock.h"
#include "services/display.h"
#include "services/random.h"

namespace vingurkas {

namespace {

// Every tile is erased again this many tiles after it was drawn, so a band of about
// eight rows sweeps down the screen.
constexpr int kRingSlots = 500;
constexpr float kTileStep = 10;  // neighbouring 11 x 11 tiles share one pixel row or column
constexpr float kPauseSeconds = 0.3f;

void FillTile(Machine& machine, Point corner, ColorIndex color) {
  FillBox(machine, corner.x, corner.y, corner.x + kTileStep, corner.y + kTileStep, color);
}

}  // namespace

void TileWipe(Machine& machine) {
  PauseOnClock(machine, kPauseSeconds);
  SetScreenMode(machine, 12);
  SeedRandom(machine, SecondsSinceMidnight(machine));

  // Until a slot has been written, its erase clears the square at (0, 0), which is why
  // the very first tile never shows.
  std::array<Point, kRingSlots> ring{};
  int slot = 0;
  for (float y = 0; y <= 470; y += kTileStep) {
    for (float x = 0; x <= 620; x += kTileStep) {
      slot = (slot + 1) % kRingSlots;
      FillTile(machine, {x, y}, RandomColor(machine, 1, 15));
      FillTile(machine, ring[slot], 0);
      ring[slot] = {x, y};
    }
  }
  // The band that is left goes oldest tile first.
  for (int step = 0; step < kRingSlots; ++step) {
    slot = (slot + 1) % kRingSlots;
    FillTile(machine, ring[slot], 0);
  }
}

}  // namespace vingurkas
