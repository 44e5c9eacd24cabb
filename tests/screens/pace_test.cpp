// The pace of the screens in virtual time, against the targets the cost table is
// calibrated to. The figures are deterministic; each test records its own.
#include <gtest/gtest.h>

#include "support/screen_test_support.h"
#include "screens/speed_selector.h"
#include "screens/tile_wipe.h"
#include "screens/title_screen.h"

namespace vingurkas::testing {
namespace {

void Record(const char* name, double seconds) { ::testing::Test::RecordProperty(name, std::to_string(seconds)); }

TEST(ScreensPace, TitleColorCycleBeginsAndSweeps) {
  WatchedMachine test;
  VirtualTime first_write = 0;
  VirtualTime second_sweep = 0;
  // The watch compares with the default palette's entry 80, so only a write that changes the color
  // counts.
  PaletteEntry last = DefaultPalette()[80];
  test.host.watch_every_charge = true;
  test.host.watch = [&](Machine& machine) {
    const PaletteEntry now = machine.display.palette[80];
    if (now == last) return;
    last = now;
    // Zero stands for not seen yet, in this test and the two below.
    if (first_write == 0) {
      first_write = machine.Now();
    } else {
      second_sweep = machine.Now();
      // No key is scripted to leave the title, so the second change ends the run.
      machine.Stop();
    }
  };
  RunProgram(test.machine, ShowTitleScreen);
  // Checked before the subtraction, which means nothing unless both changes were seen.
  ASSERT_NE(second_sweep, 0u);
  const double begins = ToSeconds(first_write);
  const double sweep = ToSeconds(second_sweep - first_write);  // 46 writes and their polls
  Record("title_cycle_begins_seconds", begins);
  Record("title_sweep_seconds", sweep);
  EXPECT_GE(begins, 0.2);
  EXPECT_LE(begins, 0.9);
  EXPECT_GE(sweep, 0.005);
  EXPECT_LE(sweep, 0.025);
}

TEST(ScreensPace, SpeedSelectorShowsItsFirstDotSoon) {
  WatchedMachine test;
  SetScreenMode(test.machine, 12);
  const VirtualTime called = test.machine.Now();
  VirtualTime first_dot = 0;
  test.host.watch_every_charge = true;
  test.host.watch = [&](Machine& machine) {
    // Only the first sighting of color 12 at this pixel is kept, so later redrawing cannot move
    // the time.
    if (first_dot == 0 && machine.display.At(301, 300) == 12) first_dot = machine.Now();
  };
  // The key has to be scripted before the call, because ChooseSpeed is to return by itself here:
  // the watch never stops the machine.
  test.host.script.push_back(kEnterKey);
  std::int16_t speed = 0;
  ChooseSpeed(test.machine, speed);
  ASSERT_NE(first_dot, 0u);
  const double seconds = ToSeconds(first_dot - called);
  Record("speed_selector_first_dot_seconds", seconds);
  EXPECT_LE(seconds, 0.3);
}

TEST(ScreensPace, TileWipeFromItsFirstTileToItsReturn) {
  WatchedMachine test;
  SetScreenMode(test.machine, 12);
  // The first tile is drawn right after the seed: the first draw from the seeded state.
  std::uint32_t previous = test.machine.random.state;
  // Change 1 is the seed and change 2 the first tile's draw; later changes are counted but leave
  // first_tile alone.
  int changes = 0;
  VirtualTime first_tile = 0;
  // Two draws between looks would count as one change and shift the start to a later tile, so the
  // watch has to look often.
  test.host.watch_every_charge = true;
  test.host.watch = [&](Machine& machine) {
    if (machine.random.state == previous) return;
    previous = machine.random.state;
    if (++changes == 2) first_tile = machine.Now();
  };
  TileWipe(test.machine);
  ASSERT_NE(first_tile, 0u);
  // The clock is read after the return, so whatever the wipe does after its last tile is included.
  const double seconds = ToSeconds(test.machine.Now() - first_tile);
  Record("tile_wipe_seconds", seconds);
  EXPECT_GE(seconds, 1.0);
  EXPECT_LE(seconds, 3.0);
}

}  // namespace
}  // namespace vingurkas::testing
