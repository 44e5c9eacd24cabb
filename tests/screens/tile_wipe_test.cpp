#include "screens/tile_wipe.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/screen_test_support.h"
#include "services/cost_table.h"

namespace vingurkas::testing {
namespace {

constexpr int kTiles = 63 * 48;
constexpr int kBand = 500;

// Tile n (from 1) of the sweep: its top-left corner and the centre no neighbour touches.
Pixel Corner(int n) { return {(n - 1) % 63 * 10, (n - 1) / 63 * 10}; }
Pixel Centre(int n) { return {Corner(n).first + 5, Corner(n).second + 5}; }

std::uint32_t NextRandomState(std::uint32_t x) {
  return static_cast<std::uint32_t>((std::uint64_t{x} * 16598013u + 12820163u) & 0xFFFFFFu);
}

// Watches a wipe at every charge. The wipe draws one random number per tile, just
// before filling it, so each draw marks the moment the step before it is complete;
// there the tile centres must show the band of the last 500 tiles.
class WipeWatcher {
 public:
  WipeWatcher(WatchedMachine& test, ColorIndex background, TimeOfDay start = {})
      : background_(background), start_(start) {
    test.host.watch_every_charge = true;
    test.host.watch = [this](Machine& machine) { Watch(machine); };
    previous_state_ = test.machine.random.state;
  }

  int draws = 0;
  VirtualTime first_draw_at = 0;
  VirtualTime seeded_at = 0;
  bool seed_matches_clock = false;
  bool band_checked_after_sweep = false;
  int fade_checks = 0;

 private:
  void Watch(Machine& machine) {
    const std::uint32_t state = machine.random.state;
    if (state != previous_state_) {
      if (seeded_at == 0) {
        CheckSeed(machine, state);
      } else {
        EXPECT_EQ(state, NextRandomState(previous_state_)) << "one plain draw per tile";
        if (draws == 0) first_draw_at = machine.Now();
        ++draws;
        ExpectBandAfterStep(machine.display, draws - 1);
        const float unit = static_cast<float>(state) / 16777216.0f;
        colors_.push_back(RoundToInt(unit * 14.0f + 1.0f));
      }
      previous_state_ = state;
    } else if (draws == kTiles && !band_checked_after_sweep && At(machine.display, Centre(kTiles - kBand)) == 0) {
      // The last step has erased tile 2524: the sweep is over.
      ExpectBandAfterStep(machine.display, kTiles);
      band_checked_after_sweep = true;
    } else if (band_checked_after_sweep) {
      ExpectFadeOldestFirst(machine.display);
    }
  }

  void CheckSeed(Machine& machine, std::uint32_t state) {
    seeded_at = machine.Now();
    // The clock was read just before the seed: both their costs ago.
    Machine clock(start_);
    clock.AdvanceTo(machine.Now() - cost::kSeedRandom - cost::kClockRead);
    const float reading = SecondsSinceMidnight(clock);
    clock.random.state = previous_state_;
    SeedRandom(clock, reading);
    seed_matches_clock = clock.random.state == state;
  }

  static int At(const Display& display, Pixel pixel) { return display.At(pixel.first, pixel.second); }

  // After step k the tiles k - 499..k show, tile 1 never; later tiles not yet drawn.
  void ExpectBandAfterStep(const Display& display, int k) {
    const int oldest = std::max(2, k - kBand + 1);
    for (int n = 1; n <= kTiles; ++n) {
      const int expected = n > k ? background_ : (n >= oldest ? colors_[static_cast<std::size_t>(n - 1)] : 0);
      if (At(display, Centre(n)) != expected) {
        ADD_FAILURE() << "after step " << k << ", tile " << n << " shows " << At(display, Centre(n))
                      << ", expected " << expected;
        return;
      }
    }
  }

  // During the fade-out the tiles still showing are always the newest ones.
  void ExpectFadeOldestFirst(const Display& display) {
    int oldest_showing = kTiles + 1;
    for (int n = kTiles; n > kTiles - kBand && At(display, Centre(n)) != 0; --n) oldest_showing = n;
    for (int n = 1; n < oldest_showing; ++n) {
      if (At(display, Centre(n)) != 0) {
        ADD_FAILURE() << "tile " << n << " shows while tile " << oldest_showing - 1 << " is gone";
        return;
      }
    }
    ++fade_checks;
  }

  ColorIndex background_;
  TimeOfDay start_;
  std::uint32_t previous_state_ = 0;
  std::vector<ColorIndex> colors_;
};

TEST(TileWipe, SweepsTheBandOverThePlayFieldAndFadesItOldestFirst) {
  WatchedMachine test;
  ShowPlayField(test.machine);
  WipeWatcher watcher(test, 9);
  TileWipe(test.machine);

  EXPECT_TRUE(watcher.seed_matches_clock);
  EXPECT_EQ(watcher.draws, kTiles);
  EXPECT_TRUE(watcher.band_checked_after_sweep);
  EXPECT_GT(watcher.fade_checks, 0);
  const Display& display = test.machine.display;
  EXPECT_EQ(display.mode, ScreenMode::Vga640x480);
  EXPECT_EQ(display.grid.rows, 60) << "mode 12 was in force: nothing changed";
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(display.At(x, y), x <= 630 ? 0 : 9) << x << ", " << y;
    }
  }
}

TEST(TileWipe, AfterTheSweepTheBandHasLostTheEdgesItsNeighboursShared) {
  WatchedMachine test;
  SetScreenMode(test.machine, 12);
  std::vector<std::uint8_t> picture;
  test.host.watch_every_charge = true;
  test.host.watch = [&](Machine& machine) {
    // Tile 2524 is erased by the last step of the sweep; tile 2525 by the first of the fade.
    const Display& display = machine.display;
    if (picture.empty() && display.At(Centre(2524).first, Centre(2524).second) == 0 &&
        display.At(Centre(3024).first, Centre(3024).second) != 0) {
      picture.assign(display.pixels.begin(), display.pixels.begin() + 640 * 480);
    }
  };
  TileWipe(test.machine);
  ASSERT_FALSE(picture.empty());
  const auto at = [&](int x, int y) { return picture[static_cast<std::size_t>(y) * 640 + x]; };
  // Tile 2525 at (40, 400): its left column went with tile 2524, its top row with the
  // tile above it, erased 500 steps after that one was drawn; its inside stands.
  EXPECT_EQ(at(40, 405), 0);
  EXPECT_EQ(at(45, 400), 0);
  EXPECT_NE(at(41, 401), 0);
  EXPECT_NE(at(50, 405), 0) << "its right column is tile 2526's left one";
  EXPECT_EQ(at(35, 405), 0);
  // The last row reaches y = 480 and is clipped; the strip right of x = 630 stays.
  EXPECT_NE(at(625, 479), 0);
  for (int y = 0; y < 480; ++y) EXPECT_EQ(at(631, y), 0);
}

TEST(TileWipe, FromTheWinnerScreenTheModeChangeBlanksTheScreenFirst) {
  TestMachine test;
  SetScreenMode(test.machine, 13);
  FillBox(test.machine, 0, 0, 319, 199, 40);
  SetPaletteEntry(test.machine, 3, 63);
  TileWipe(test.machine);
  const Display& display = test.machine.display;
  EXPECT_EQ(display.mode, ScreenMode::Vga640x480);
  EXPECT_TRUE(display.palette == DefaultPalette());
  EXPECT_TRUE(LitPixels(display).empty());
}

// The opening pause ends at the sixth clock tick after the one the first reading showed.
TEST(TileWipe, PausesALittleOverAThirdOfASecondAlsoAcrossMidnight) {
  const double tick_seconds = ToSeconds(kClockTickUnits);
  for (const double before_midnight : {-1.0, 0.1, 0.3}) {
    const TimeOfDay start = before_midnight < 0 ? TimeOfDay{} : TimeBeforeMidnight(before_midnight);
    WatchedMachine test(start, 10.0);
    SetScreenMode(test.machine, 12);
    const VirtualTime called = test.machine.Now();
    WipeWatcher watcher(test, 0, start);
    const ProgramResult result = RunProgram(test.machine, TileWipe);
    ASSERT_EQ(result.kind, EndKind::Ended) << before_midnight << " s before midnight";
    const double paused = ToSeconds(watcher.first_draw_at - called);
    EXPECT_GT(paused, 5 * tick_seconds);
    EXPECT_LT(paused, 6 * tick_seconds + 0.001);
    EXPECT_TRUE(watcher.seed_matches_clock);
  }
}

}  // namespace
}  // namespace vingurkas::testing
