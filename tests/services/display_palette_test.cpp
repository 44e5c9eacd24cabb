/*
 * Checks how SetPaletteEntry changes the palette in screen modes 12 and 13, and how six-bit colour
 * components widen to eight bits. Each palette test builds its own Machine and sets the mode
 * first, because the mode decides how an attribute out of range is treated. It then compares the
 * display's palette with literal entries or with DefaultPalette(), and in places also the changed
 * flag and the virtual clock.
 */
#include <gtest/gtest.h>

#include "services/cost_table.h"
#include "services/display.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas {
namespace {

// Color(10, 20, 40) is 40 x 65536 + 20 x 256 + 10 = 2626570. Nothing is checked here, so the tests
// can also build values with components above 63.
constexpr std::int32_t Color(int red, int green, int blue) { return 65536 * blue + 256 * green + red; }

TEST(SetPaletteEntry, RecolorsPixelsDrawnBeforeAndAfterWithoutChangingThem) {
  Machine machine;
  SetScreenMode(machine, 12);
  SetPixel(machine, 3, 3, 14);
  // Cleared after the drawing, so that the flag checked below can come only from the palette
  // write.
  machine.display.changed = false;
  const VirtualTime before = machine.Now();
  SetPaletteEntry(machine, 14, 63);
  EXPECT_EQ(machine.Now() - before, cost::kPaletteWrite);
  EXPECT_TRUE(machine.display.changed);
  SetPixel(machine, 4, 4, 14);
  EXPECT_EQ(machine.display.palette[14], (PaletteEntry{63, 0, 0}));  // bright red
  // A pixel holds its attribute, not its colour, so it still reads 14 after entry 14 has turned
  // red.
  EXPECT_EQ(ReadPixel(machine, 3, 3), 14);
  EXPECT_EQ(ReadPixel(machine, 4, 4), 14);
}

TEST(SetPaletteEntry, TheValueHoldsRedGreenAndBlueFromTheLowByteUp) {
  Machine machine;
  SetScreenMode(machine, 13);
  SetPaletteEntry(machine, 100, Color(10, 20, 40));
  SetPaletteEntry(machine, 101, Color(63, 63, 63));
  SetPaletteEntry(machine, 102, 0);
  EXPECT_EQ(machine.display.palette[100], (PaletteEntry{10, 20, 40}));
  EXPECT_EQ(machine.display.palette[101], (PaletteEntry{63, 63, 63}));
  EXPECT_EQ(machine.display.palette[102], (PaletteEntry{0, 0, 0}));
  // The entry after the last one written shows that the writes did not run over into their
  // neighbour.
  EXPECT_EQ(machine.display.palette[103], DefaultPalette()[103]);
}

TEST(SetPaletteEntry, MinusOneChangesNothingEvenForAnAttributeOutOfRange) {
  Machine machine;
  SetScreenMode(machine, 12);
  machine.display.changed = false;
  SetPaletteEntry(machine, 3, -1);
  // Attribute 99 is out of range in mode 12, so this passes only if the value -1 is recognised
  // before the attribute is checked.
  SetPaletteEntry(machine, 99, -1);
  EXPECT_EQ(machine.display.palette, DefaultPalette());
  EXPECT_FALSE(machine.display.changed);
}

TEST(SetPaletteEntry, ModeThirteenTakesTheLowEightBitsOfTheAttribute) {
  Machine machine;
  SetScreenMode(machine, 13);
  // 256 + 14 = 270 has the low byte 14. Mode 12 refuses such attributes instead, as the cases of
  // the next test show.
  SetPaletteEntry(machine, 256 + 14, Color(1, 2, 3));
  SetPaletteEntry(machine, -1, Color(4, 5, 6));  // low byte 255
  EXPECT_EQ(machine.display.palette[14], (PaletteEntry{1, 2, 3}));
  EXPECT_EQ(machine.display.palette[255], (PaletteEntry{4, 5, 6}));
}

TEST(SetPaletteEntry, OutOfRangeArgumentsAreIllegalAndChangeNothing) {
  struct Case {
    int mode, attribute;
    std::int32_t value;
  };
  // 64 is one above the largest component and is tried in each of the three places. -2 shows that
  // -1 alone is special among the negative values, and -65536 has zero red and green bytes, so a
  // check of those two would let it through.
  const Case cases[] = {
      {12, 1, Color(64, 0, 0)}, {12, 1, Color(0, 64, 0)}, {12, 1, Color(0, 0, 64)},
      {12, 1, -2},               {12, 16, 0},               {12, -1, 0},
      {13, 1, Color(0, 0, 64)}, {13, 1, -65536},           {13, 1, Color(255, 0, 0)},
  };
  for (const Case& c : cases) {
    Machine machine;
    SetScreenMode(machine, c.mode);
    const VirtualTime before = machine.Now();
    try {
      SetPaletteEntry(machine, c.attribute, c.value);
      ADD_FAILURE() << c.mode << ": " << c.attribute << ", " << c.value << " was accepted";
    } catch (const ArgumentError& error) {
      EXPECT_STREQ(error.name, "Illegal function call");
    }
    EXPECT_EQ(machine.display.palette, DefaultPalette());
    // A refused call must cost no virtual time, unlike an accepted one, which costs kPaletteWrite.
    EXPECT_EQ(machine.Now(), before);
  }
}

TEST(SetPaletteEntry, ChangesMadeInModeThirteenDoNotSurviveASwitchToTwelveAndBack) {
  Machine machine;
  SetScreenMode(machine, 13);
  SetPaletteEntry(machine, 80, Color(63, 0, 0));
  SetScreenMode(machine, 12);
  SetScreenMode(machine, 13);
  // Entry 80 must come back from the defaults, not from what mode 13 held when it was left.
  EXPECT_EQ(machine.display.palette[80], DefaultPalette()[80]);
}

TEST(ToEightBit, EachComponentRoundsToNearest) {
  // v x 255 / 63 for v = 0, 1, 2, 31, 32, 62, 63: 0, 4.05, 8.10, 125.48, 129.52, 250.95, 255
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0},     {1, 4},     {2, 8},    {31, 125},
                                                         {32, 130},  {62, 251},  {63, 255}};
  // The cast to int makes a failure print the number; a std::uint8_t would be printed as a
  // character.
  for (const auto& [six, eight] : cases) EXPECT_EQ(EightBitComponent(six), eight) << int(six);
  // Each component in its own place.
  EXPECT_EQ(ToEightBit(PaletteEntry{1, 32, 62}), (EightBitColor{4, 130, 251}));
}

}  // namespace
}  // namespace vingurkas
