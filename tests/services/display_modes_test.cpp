/*
 * Checks the state behind the picture: screen mode, text grid, palette, cursor, text color and
 * single pixels. The switching tests first leave marks in that state, then make one call and look
 * at which marks survive. A real change of mode or grid wipes the picture and reloads the palette,
 * while asking for what is already in force leaves everything alone and is free. Further tests
 * cover how coordinates are rounded, what happens off the screen and how colors are limited in
 * mode 12.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/display_pixels_test_support.h"
#include "services/cost_table.h"
#include "services/display.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas {
namespace {

using ::testing::ElementsAre;
using testing::LitPixels;
using testing::Pixel;

// Leaves marks in every part of the display state that a mode or grid switch resets.
void Scribble(Machine& machine) {
  // Each value differs from its default, so a missed reset shows. The palette value 63 is read
  // back as {63, 0, 0}, where entry 9 is {21, 21, 63} by default.
  SetPixel(machine, 5, 5, 9);
  SetPaletteEntry(machine, 9, 63);
  machine.display.cursor = {7, 12};
  machine.display.text_color = 4;
}

// What both a mode switch and a grid switch leave: a blank picture in the default
// colors with the cursor home.
void ExpectFreshPicture(const Display& display, const TextGrid& grid) {
  // The text color is left to the callers, because a mode switch sets it to 15 and a grid switch
  // keeps it.
  EXPECT_EQ(display.grid.columns, grid.columns);
  EXPECT_EQ(display.grid.rows, grid.rows);
  EXPECT_EQ(display.grid.cell_height, grid.cell_height);
  EXPECT_EQ(display.cursor.row, 1);
  EXPECT_EQ(display.cursor.column, 1);
  EXPECT_EQ(display.palette, DefaultPalette());
  EXPECT_TRUE(LitPixels(display).empty());
}

// From 32 on the palette holds nine rings of 24 colors, so step s of ring r is entry 32 + 24r + s:
// ring 3, step 5 is 109. Every four steps one component goes from the ring's lowest level to its
// highest or back, in the order red up, blue down, green up, red down, blue up, green down.
TEST(DefaultPalette, SpotEntriesOfEveryBlock) {
  struct Case {
    int index;
    PaletteEntry color;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},       {1, {0, 0, 42}},      {2, {0, 42, 0}},      {3, {0, 42, 42}},
      {4, {42, 0, 0}},      {5, {42, 0, 42}},     {6, {42, 21, 0}},     {7, {42, 42, 42}},
      {8, {21, 21, 21}},    {9, {21, 21, 63}},    {10, {21, 63, 21}},   {11, {21, 63, 63}},
      {12, {63, 21, 21}},   {13, {63, 21, 63}},   {14, {63, 63, 21}},   {15, {63, 63, 63}},
      // the grey ramp
      {16, {0, 0, 0}},      {17, {5, 5, 5}},      {23, {24, 24, 24}},   {28, {45, 45, 45}},
      {31, {63, 63, 63}},
      // ring 0 (0, 16, 31, 47, 63), steps 0, 1, 4, 8, 12, 16, 20, 23
      {32, {0, 0, 63}},     {33, {16, 0, 63}},    {36, {63, 0, 63}},    {40, {63, 0, 0}},
      {44, {63, 63, 0}},    {48, {0, 63, 0}},     {52, {0, 63, 63}},    {55, {0, 16, 63}},
      // ring 1 (31, 39, 47, 55, 63), step 1
      {57, {39, 31, 63}},
      // ring 3 (0, 7, 14, 21, 28), step 5
      {109, {28, 0, 21}},
      // ring 4 (14, 17, 21, 24, 28), step 12
      {140, {28, 28, 14}},
      // ring 6 (0, 4, 8, 12, 16), step 9
      {185, {16, 4, 0}},
      // ring 8 (11, 12, 13, 15, 16), first and last steps
      {224, {11, 11, 16}},  {247, {11, 12, 16}},
  };
  const Palette& palette = DefaultPalette();
  for (const Case& c : cases) EXPECT_EQ(palette[c.index], c.color) << "index " << c.index;
  // The ninth ring ends at 247; the entries left over are black.
  for (int index = 248; index < 256; ++index) EXPECT_EQ(palette[index], (PaletteEntry{0, 0, 0})) << index;
}

TEST(SetScreenMode, SwitchingSetsSizeGridCursorColorAndPaletteAndBlanksThePicture) {
  struct Case {
    int mode;
    int width, height, columns, rows, cell_height;
  };
  // The cell height is the screen height divided by the rows: 480 / 30 = 16 and 200 / 25 = 8.
  const Case cases[] = {{12, 640, 480, 80, 30, 16}, {13, 320, 200, 40, 25, 8}};
  for (const Case& c : cases) {
    Machine machine;
    // Begins in the other mode, as a request for the mode in force would do nothing.
    SetScreenMode(machine, c.mode == 12 ? 13 : 12);
    Scribble(machine);
    const VirtualTime before = machine.Now();
    SetScreenMode(machine, c.mode);
    const Display& display = machine.display;
    EXPECT_EQ(display.mode, static_cast<ScreenMode>(c.mode));
    EXPECT_EQ(display.width, c.width);
    EXPECT_EQ(display.height, c.height);
    ExpectFreshPicture(display, {c.columns, c.rows, c.cell_height});
    EXPECT_EQ(display.text_color, 15);
    EXPECT_EQ(machine.Now() - before, cost::kModeSwitch);
  }
}

TEST(SetScreenMode, TheModeInForceChangesNothingAndCostsNothing) {
  for (int mode : {12, 13}) {
    Machine machine;
    SetScreenMode(machine, mode);
    Scribble(machine);
    // The marks have raised the flag, so it is cleared for the call under test.
    machine.display.changed = false;
    const VirtualTime before = machine.Now();
    SetScreenMode(machine, mode);
    EXPECT_EQ(machine.display.At(5, 5), 9);
    EXPECT_EQ(machine.display.palette[9], (PaletteEntry{63, 0, 0}));
    EXPECT_EQ(machine.display.cursor.row, 7);
    EXPECT_EQ(machine.display.cursor.column, 12);
    EXPECT_EQ(machine.display.text_color, 4);
    EXPECT_FALSE(machine.display.changed);
    EXPECT_EQ(machine.Now(), before);
  }
}

TEST(SetScreenMode, AnyOtherModeIsAnIllegalFunctionCall) {
  // 268 is 256 + 12 and would pass for mode 12 if cut to a byte; -12 would pass if its sign were
  // dropped.
  for (int mode : {0, 1, 2, 7, 9, 11, 14, -12, 268}) {
    Machine machine;
    SetScreenMode(machine, 12);
    SetPixel(machine, 1, 1, 3);
    try {
      SetScreenMode(machine, mode);
      ADD_FAILURE() << "mode " << mode << " was accepted";
    } catch (const ArgumentError& error) {
      EXPECT_STREQ(error.name, "Illegal function call");
    }
    // The mode and the pixel are as before, so the number is rejected before anything is switched.
    EXPECT_EQ(machine.display.mode, ScreenMode::Vga640x480);
    EXPECT_EQ(machine.display.At(1, 1), 3);
  }
}

TEST(SetTextGrid, ANewGridBlanksAndReloadsThePaletteButKeepsTheTextColor) {
  struct Case {
    int from_rows, to_rows, cell_height;
  };
  // 480 pixels over 60 rows give cells 8 high, and over 30 rows cells 16 high.
  for (const Case& c : {Case{30, 60, 8}, Case{60, 30, 16}}) {
    Machine machine;
    SetScreenMode(machine, 12);
    // Mode 12 starts with 30 rows, so this changes something only in the case that starts from 60.
    SetTextGrid(machine, 80, c.from_rows);
    Scribble(machine);
    const VirtualTime before = machine.Now();
    SetTextGrid(machine, 80, c.to_rows);
    const Display& display = machine.display;
    ExpectFreshPicture(display, {80, c.to_rows, c.cell_height});
    EXPECT_EQ(display.text_color, 4);
    EXPECT_EQ(machine.Now() - before, cost::kModeSwitch);
  }
}

TEST(SetTextGrid, TheGridInForceChangesNothing) {
  Machine machine;
  SetScreenMode(machine, 12);
  SetTextGrid(machine, 80, 60);
  Scribble(machine);
  const VirtualTime before = machine.Now();
  SetTextGrid(machine, 80, 60);
  // Mode 12 is already in force, so this must not bring back its starting grid of 30 rows.
  SetScreenMode(machine, 12);  // the dialogues over the play field do this
  EXPECT_EQ(machine.display.grid.rows, 60);
  EXPECT_EQ(machine.display.At(5, 5), 9);
  EXPECT_EQ(machine.display.cursor.row, 7);
  EXPECT_EQ(machine.Now(), before);

  // The contrast: a different grid does wipe the mark and send the cursor home.
  SetTextGrid(machine, 80, 30);
  EXPECT_EQ(machine.display.At(5, 5), 0);
  EXPECT_EQ(machine.display.cursor.row, 1);
  EXPECT_EQ(machine.display.cursor.column, 1);
}

TEST(SetTextGrid, OnlyEightyByThirtyOrSixtyInModeTwelveAndFortyByTwentyFiveInModeThirteen) {
  struct Case {
    int mode, columns, rows;
    bool legal;
  };
  // The one legal request names the grid already in force. It too changes nothing, so the checks
  // on rows and pixel below hold for every case.
  const Case cases[] = {
      {12, 40, 25, false}, {12, 80, 25, false}, {12, 80, 50, false}, {12, 40, 30, false},
      {13, 80, 30, false}, {13, 80, 60, false}, {13, 40, 25, true},
  };
  for (const Case& c : cases) {
    Machine machine;
    SetScreenMode(machine, c.mode);
    SetPixel(machine, 1, 1, 3);
    // A copy, so that it still has the old values if the call changes the display's grid.
    const TextGrid grid = machine.display.grid;
    bool thrown = false;
    try {
      SetTextGrid(machine, c.columns, c.rows);
    } catch (const ArgumentError& error) {
      thrown = true;
      EXPECT_STREQ(error.name, "Illegal function call");
    }
    EXPECT_EQ(thrown, !c.legal) << c.mode << ": " << c.columns << " x " << c.rows;
    EXPECT_EQ(machine.display.grid.rows, grid.rows);
    EXPECT_EQ(machine.display.At(1, 1), 3);
  }
}

TEST(ClearScreen, BlanksThePictureAndHomesTheCursorButKeepsPaletteAndColor) {
  Machine machine;
  SetScreenMode(machine, 13);
  Scribble(machine);
  // A second mark in the last pixel shows whether the clearing reaches the end of the picture.
  SetPixel(machine, 319, 199, 200);
  machine.display.changed = false;
  const VirtualTime before = machine.Now();
  ClearScreen(machine);
  EXPECT_TRUE(LitPixels(machine.display).empty());
  EXPECT_EQ(machine.display.cursor.row, 1);
  EXPECT_EQ(machine.display.cursor.column, 1);
  EXPECT_EQ(machine.display.text_color, 4);
  EXPECT_EQ(machine.display.palette[9], (PaletteEntry{63, 0, 0}));
  EXPECT_TRUE(machine.display.changed);
  EXPECT_EQ(machine.Now() - before, cost::kClearScreen);
}

TEST(PixelCoordinates, RoundToNearestWithHalvesToEven) {
  struct Case {
    float x, y;
    Pixel pixel;
  };
  // -0.5 rounds to 0 and is therefore still on the screen; 638.5 goes down to 638, but 11.5 goes
  // up to 12.
  const Case cases[] = {
      {10.5f, 11.5f, {10, 12}}, {-0.5f, 0.5f, {0, 0}},  {638.5f, 1.5f, {638, 2}},
      {2.49f, 2.51f, {2, 3}},   {0.0f, 479.4f, {0, 479}},
  };
  for (const Case& c : cases) {
    Machine machine;
    SetScreenMode(machine, 12);
    SetPixel(machine, c.x, c.y, 6);
    EXPECT_THAT(LitPixels(machine.display), ElementsAre(c.pixel)) << c.x << ", " << c.y;
    EXPECT_EQ(ReadPixel(machine, c.x, c.y), 6) << c.x << ", " << c.y;
  }
}

TEST(ReadPixel, OffTheScreenIsMinusOne) {
  struct Case {
    int mode;
    float x, y;
  };
  // The test for the edge comes after rounding: 639.5 becomes 640 and -0.51 becomes -1, both just
  // outside.
  const Case cases[] = {
      {12, 640, 0}, {12, 0, -1},  {12, 639.5f, 0}, {12, -0.51f, 0}, {12, 0, 480},
      {13, 320, 0}, {13, 0, 200}, {13, 319.5f, 5}, {13, 0, 199.5f},
  };
  for (const Case& c : cases) {
    Machine machine;
    SetScreenMode(machine, c.mode);
    // With the whole screen at 7, a position that wrapped round to another pixel would read 7
    // instead of -1. The box is cut to size in mode 13.
    FillBox(machine, 0, 0, 639, 479, 7);
    machine.display.changed = false;
    EXPECT_EQ(ReadPixel(machine, c.x, c.y), -1) << c.mode << ": " << c.x << ", " << c.y;
    // Writing there is skipped without an error and without marking the picture as changed.
    SetPixel(machine, c.x, c.y, 2);
    EXPECT_FALSE(machine.display.changed);
  }
}

// A read costs as much as plotting a point. 250 also shows that the index is read as unsigned,
// since a signed byte would give -6.
TEST(ReadPixel, ReadsTheIndexAndChangesNothing) {
  Machine machine;
  SetScreenMode(machine, 13);
  SetPixel(machine, 319, 199, 250);
  SetPixel(machine, 0, 0, 1);
  machine.display.changed = false;
  const VirtualTime before = machine.Now();
  EXPECT_EQ(ReadPixel(machine, 319, 199), 250);
  EXPECT_EQ(ReadPixel(machine, 0, 0), 1);
  EXPECT_EQ(ReadPixel(machine, 1, 0), 0);
  EXPECT_FALSE(machine.display.changed);
  EXPECT_EQ(machine.Now() - before, 3 * cost::kPlotPoint);
}

TEST(PixelCoordinates, BeyondSixteenBitsIsAnOverflow) {
  Machine machine;
  SetScreenMode(machine, 12);
  // 32767.5 rounds to 32768 and -32768.6 to -32769, each one past the 16-bit range. Unlike a point
  // merely off the screen, these throw.
  for (float far : {32767.5f, -32768.6f, 1e9f}) {
    try {
      SetPixel(machine, far, 0, 1);
      ADD_FAILURE() << far;
    } catch (const ArgumentError& error) {
      EXPECT_STREQ(error.name, "Overflow");
    }
  }
  EXPECT_TRUE(LitPixels(machine.display).empty());
}

TEST(DrawingColors, ModeTwelveDrawsSixteenAndAboveAsFifteen) {
  // The lambdas capture nothing, so they convert to plain function pointers and one table can hold
  // all the operations.
  struct Operation {
    const char* name;
    void (*draw)(Machine&, ColorIndex);
  };
  // Each operation is placed to cover pixel (10, 10), the one read back. The circle is centred one
  // row lower, so its topmost point falls there.
  const Operation operations[] = {
      {"SetPixel", [](Machine& m, ColorIndex c) { SetPixel(m, 10, 10, c); }},
      {"DrawLine", [](Machine& m, ColorIndex c) { DrawLine(m, 10, 10, 12, 10, c); }},
      {"DrawBox", [](Machine& m, ColorIndex c) { DrawBox(m, 10, 10, 12, 12, c); }},
      {"FillBox", [](Machine& m, ColorIndex c) { FillBox(m, 10, 10, 11, 11, c); }},
      {"DrawCircle", [](Machine& m, ColorIndex c) { DrawCircle(m, 10, 11, 1, c); }},
  };
  struct Case {
    int mode;
    ColorIndex color;
    int drawn;
  };
  // In mode 12, 16 becomes 15 and not 0, so the color is capped and not reduced to its low four
  // bits. Mode 13 keeps all 256 colors.
  const Case cases[] = {{12, 0, 0},    {12, 7, 7},     {12, 15, 15},   {12, 16, 15},
                        {12, 255, 15}, {13, 16, 16},   {13, 200, 200}, {13, 255, 255}};
  for (const Operation& operation : operations) {
    for (const Case& c : cases) {
      Machine machine;
      SetScreenMode(machine, c.mode);
      // On a background of 1, drawing with color 0 is visible too.
      FillBox(machine, 0, 0, 20, 20, 1);
      operation.draw(machine, c.color);
      EXPECT_EQ(machine.display.At(10, 10), c.drawn) << operation.name << " mode " << c.mode << " color " << c.color;
    }
  }
}

}  // namespace
}  // namespace vingurkas
