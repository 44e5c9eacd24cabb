#include "screens/title_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "support/screen_test_support.h"

namespace vingurkas::testing {
namespace {

const std::string kTitleLines[] = {
    "\xDA" + std::string(19, '\xC4') + "\xB7 ",
    "\xB3 V I N G U R K A S \xBA",
    "\xD4" + std::string(19, '\xCD') + "\xBC",
};

// The random colors the title draws, in order, from a generator seeded as it seeds
// it: with the clock at the start, which the mode switch is far too short to move on.
struct TitleColors {
  std::array<ColorIndex, 33> vertical{};
  std::array<ColorIndex, 44> horizontal{};
  std::array<ColorIndex, 8> frames{};
};

TitleColors ExpectedColors(TimeOfDay start) {
  Machine reference(start);
  SeedRandom(reference, SecondsSinceMidnight(reference));
  const auto draw = [&](float spread) { return RoundToInt(RandomUnit(reference) * spread + 1.0f); };
  TitleColors colors;
  for (ColorIndex& c : colors.vertical) c = draw(20);
  for (ColorIndex& c : colors.horizontal) c = draw(20);
  for (ColorIndex& c : colors.frames) c = draw(14);
  return colors;
}

int Gradient(int x, int y) { return static_cast<int>(std::floor((x + y) / 4.0f + 45)); }

// A palette write the cycle made, as a watcher saw it.
struct PaletteWrite {
  int attribute;
  PaletteEntry entry;
};

// Runs the title with a watcher at every charge and records each change of entries
// 80..125, stopping the run after `count` of them.
std::vector<PaletteWrite> FirstPaletteWrites(std::size_t count) {
  WatchedMachine test;
  std::vector<PaletteWrite> writes;
  Palette seen = DefaultPalette();
  test.host.watch_every_charge = true;
  test.host.watch = [&](Machine& machine) {
    for (int attribute = 80; attribute <= 125; ++attribute) {
      const PaletteEntry now = machine.display.palette[static_cast<std::size_t>(attribute)];
      if (now != seen[static_cast<std::size_t>(attribute)]) writes.push_back({attribute, now});
    }
    seen = machine.display.palette;
    if (writes.size() >= count) machine.Stop();
  };
  RunProgram(test.machine, ShowTitleScreen);
  return writes;
}

TEST(TitleScreen, PlaidFramesTitleAndWash) {
  TestMachine test;
  DeliverKey(test.machine, 0, Key::Ordinary(' '));  // ends it right after its first palette write
  ShowTitleScreen(test.machine);
  const Display& display = test.machine.display;
  ASSERT_EQ(display.mode, ScreenMode::Vga320x200);
  const TitleColors colors = ExpectedColors({});

  // Outside the panel: the plaid. Horizontal lines at y = 1, 6, ..., 196 lie over the
  // vertical ones at x = 1, 11, ..., 311; the clipped lines leave nothing.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (x >= 52 && x <= 260 && y >= 52 && y <= 140) continue;
      int expected = 0;
      if (y % 5 == 1) {
        expected = colors.horizontal[static_cast<std::size_t>(y / 5)];
      } else if (x % 10 == 1) {
        expected = colors.vertical[static_cast<std::size_t>(x / 10)];
      }
      ASSERT_EQ(display.At(x, y), expected) << "plaid at " << x << ", " << y;
    }
  }

  // The panel: eight frames in their colors, the title washed with the gradient over
  // its ink and over the innermost frame's top edge, the version line in color 2.
  PixelSet title_ink;
  for (int line = 0; line < 3; ++line) {
    const PixelSet ink = InkPixels(8, 9 + line, 10, kTitleLines[line]);
    title_ink.insert(ink.begin(), ink.end());
  }
  const PixelSet version_ink = InkPixels(8, 15, 10, "    2-a versija");
  std::vector<PixelSet> frames;
  for (int a = 1; a <= 8; ++a) frames.push_back(BoxOutline(52 + a, 52 + a, 260 - a, 140 - a));
  for (int y = 52; y <= 140; ++y) {
    for (int x = 52; x <= 260; ++x) {
      int expected = 0;
      for (std::size_t a = 0; a < frames.size(); ++a) {
        if (frames[a].count({x, y}) == 1) expected = colors.frames[a];
      }
      const bool washed = x >= 70 && x <= 240 && y >= 60 && y <= 90;
      if (title_ink.count({x, y}) == 1) expected = 15;
      if (version_ink.count({x, y}) == 1) expected = 2;
      if (washed && expected != 0) expected = Gradient(x, y);
      ASSERT_EQ(display.At(x, y), expected) << "panel at " << x << ", " << y;
    }
  }
  EXPECT_EQ(display.At(70, 60), 77) << "the wash starts at (70 + 60) / 4 + 45";
}

TEST(TitleScreen, ColorCycleWritesItsComponentSequence) {
  const std::vector<PaletteWrite> writes = FirstPaletteWrites(48);
  ASSERT_EQ(writes.size(), 48u);
  const PaletteEntry first_ten[] = {{0, 0, 0},   {3, 5, 3},   {9, 10, 6},  {18, 15, 9},  {30, 20, 12},
                                    {45, 25, 15}, {10, 30, 18}, {31, 35, 21}, {55, 40, 24}, {10, 45, 27}};
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(writes[i].attribute, 80 + static_cast<int>(i));
    EXPECT_EQ(writes[i].entry, first_ten[i]) << "attribute " << writes[i].attribute;
  }
  for (std::size_t i = 0; i < 46; ++i) EXPECT_EQ(writes[i].attribute, 80 + static_cast<int>(i));
  // The components carry on into the next sweep: blue has run 0..60, 10..58 and 10..34,
  // green 0..60 twice and 10..60 once more before falling back to 10.
  EXPECT_EQ(writes[45].attribute, 125);
  EXPECT_EQ(writes[45].entry, (PaletteEntry{41, 60, 31}));
  EXPECT_EQ(writes[46].attribute, 80);
  EXPECT_EQ(writes[46].entry, (PaletteEntry{10, 10, 34}));
  EXPECT_EQ(writes[47].attribute, 81);
  EXPECT_EQ(writes[47].entry, (PaletteEntry{47, 15, 37}));
}

TEST(TitleScreen, AKeyTypedWhileDrawingEndsItAfterTheFirstWrite) {
  for (const Key key : {Key::Ordinary('q'), kUpArrow, Key::Extended(133)}) {
    TestMachine test;
    DeliverKey(test.machine, 0, key);
    DeliverKey(test.machine, 0, Key::Ordinary('x'));
    ShowTitleScreen(test.machine);
    const Palette& palette = test.machine.display.palette;
    EXPECT_EQ(palette[80], (PaletteEntry{0, 0, 0}));
    EXPECT_EQ(palette[81], DefaultPalette()[81]);
    EXPECT_EQ(ReadKeyNoWait(test.machine), "x") << "the key is consumed whole, and only that key";
  }
}

TEST(TitleScreen, CyclesUntilAKeyAndChangesOnlyItsEntries) {
  TestMachine endless({}, 3.0);
  const ProgramResult result = RunProgram(endless.machine, ShowTitleScreen);
  EXPECT_EQ(result.kind, EndKind::Stopped) << "no key, no end";

  TestMachine test;
  const VirtualTime pressed = Seconds(2.0);
  DeliverKey(test.machine, pressed, kRightArrow);
  DeliverKey(test.machine, pressed, Key::Ordinary('x'));
  ShowTitleScreen(test.machine);
  EXPECT_GE(test.machine.Now(), pressed);
  EXPECT_LT(test.machine.Now(), pressed + Seconds(0.001)) << "ends at the next key poll";
  EXPECT_EQ(ReadKeyNoWait(test.machine), "x");
  const Palette& palette = test.machine.display.palette;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (i < 80 || i > 125) {
      EXPECT_EQ(palette[i], DefaultPalette()[i]) << "entry " << i;
    }
  }
}

}  // namespace
}  // namespace vingurkas::testing
