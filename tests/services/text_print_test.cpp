/*
 * Checks how text reaches a grid of character cells: where a print starts, when it wraps, which
 * bytes draw a glyph, and what each call costs in machine time. The fixture gives each test a
 * fresh machine in mode 12, with 80 columns, 30 rows and cells of 8 by 16 pixels. Tests set the
 * cursor, print, then read back the cursor and the pixels through the support helpers. Rows and
 * columns count from 1 while pixels count from 0, so column c starts at pixel (c - 1) * 8.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/cost_table.h"
#include "services/display.h"
#include "services/machine.h"
#include "services/program.h"
#include "services/text.h"
#include "support/host_test_support.h"
#include "support/text_screen_test_support.h"

namespace vingurkas {
namespace {

using testing::CellShows;
using testing::RowText;
using testing::RowTextTrimmed;
using testing::TestMachine;

class TextPrint : public ::testing::Test {
 protected:
  void SetUp() override { SetScreenMode(machine, 12); }
  TextCursor Cursor() const { return machine.display.cursor; }
  // The row and column count from 1, as the cursor does. Column 0 would turn into a huge index and
  // make substr throw, so callers must not ask for it.
  std::string Cells(int row, int column, int count) const {
    return RowText(machine.display, row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
  }

  // The reference below points into t. Members are built in the order they are declared, so t has
  // to stay first.
  TestMachine t;
  Machine& machine = t.machine;
};

// The column may be one more than the grid is wide: 81 means the row is full and the wrap is still
// pending.
void ExpectCursor(const TextCursor& cursor, int row, int column) {
  EXPECT_EQ(cursor.row, row);
  EXPECT_EQ(cursor.column, column);
}

TEST_F(TextPrint, TextGoesIntoTheCellsAtTheCursorInTheTextColor) {
  SetTextCursor(machine, 3, 5);
  SetTextColor(machine, 12);
  // Cleared by hand so that only the print below can make the next check pass.
  machine.display.changed = false;
  PrintText(machine, "Labas");
  EXPECT_TRUE(machine.display.changed);
  EXPECT_EQ(RowTextTrimmed(machine.display, 3), "    Labas");
  EXPECT_TRUE(CellShows(machine.display, 3, 5, 'L', 12));
  EXPECT_TRUE(CellShows(machine.display, 3, 9, 's', 12));
  ExpectCursor(Cursor(), 3, 10);
  // A later color applies to later glyphs only.
  SetTextColor(machine, 10);
  PrintText(machine, "!");
  EXPECT_TRUE(CellShows(machine.display, 3, 5, 'L', 12));
  EXPECT_TRUE(CellShows(machine.display, 3, 10, '!', 10));
}

// An item moves to a fresh row when column - 1 + length exceeds the 80 columns and the cursor is
// not already at column 1. An item of 100 then fills 80 cells of its first row and puts 20 on the
// next, which leaves the cursor at column 21.
TEST_F(TextPrint, AnItemThatWouldRunPastTheRowStartsOnTheNextOne) {
  struct Case {
    int column;
    int length;
    int first_row, first_column;  // where the first byte lands
    int end_row, end_column;      // the cursor afterwards
  };
  const Case cases[] = {
      {79, 3, 6, 1, 6, 4},     // 78 + 3 > 80
      {78, 3, 5, 78, 5, 81},   // exactly fits; the cursor waits past the edge
      {1, 100, 5, 1, 6, 21},   // longer than a row at column 1: no fresh row, it wraps
      {41, 100, 6, 1, 7, 21},  // longer than a row elsewhere: fresh row, then wraps
      {80, 1, 5, 80, 5, 81},
      {80, 2, 6, 1, 6, 3},
  };
  for (const Case& c : cases) {
    SetScreenMode(machine, 13);  // a fresh, blank 80 x 30 picture each time
    SetScreenMode(machine, 12);
    SetTextCursor(machine, 5, c.column);
    PrintText(machine, std::string(static_cast<std::size_t>(c.length), 'x'));
    SCOPED_TRACE("column " + std::to_string(c.column) + ", length " + std::to_string(c.length));
    EXPECT_EQ(Cells(c.first_row, c.first_column, 1), "x");
    // The cell to the left must be blank, which shows that the item did not start earlier. Column
    // 1 has no such cell.
    if (c.first_column > 1) {
      EXPECT_EQ(Cells(c.first_row, c.first_column - 1, 1), " ");
    }
    // An item that moved on must leave nothing behind on the row it was set to start on.
    if (c.first_row == 6) {
      EXPECT_EQ(RowTextTrimmed(machine.display, 5), "");
    }
    ExpectCursor(Cursor(), c.end_row, c.end_column);
  }
}

TEST_F(TextPrint, AnEmptyItemPrintsNothingAndMovesNothing) {
  SetTextCursor(machine, 5, 79);
  PrintText(machine, "ab");
  ExpectCursor(Cursor(), 5, 81);
  PrintText(machine, "");  // even past the edge: 80 + 0 is no overflow
  ExpectCursor(Cursor(), 5, 81);
  // The cursor was waiting at column 81 of row 5. The pending wrap and the line end together make
  // one step down, so it lands on row 6 and not on row 7.
  PrintLine(machine, "");
  ExpectCursor(Cursor(), 6, 1);
  EXPECT_EQ(RowTextTrimmed(machine.display, 6), "");
}

TEST_F(TextPrint, AGlyphAfterTheLastColumnWrapsFirst) {
  SetTextCursor(machine, 8, 78);
  PrintText(machine, "abc");
  ExpectCursor(Cursor(), 8, 81);
  PrintText(machine, "d");  // the fit rule alone already moves it to a fresh row
  EXPECT_EQ(Cells(9, 1, 1), "d");
  // The line echo has no fit rule: it fills the row and wraps at the glyph that follows.
  SetTextCursor(machine, 12, 79);
  PrintBytes(machine, "abc");
  EXPECT_EQ(Cells(12, 79, 2), "ab");
  EXPECT_EQ(Cells(13, 1, 1), "c");
  ExpectCursor(Cursor(), 13, 2);
}

// After 80 stars the cursor stays on row 4 at column 81. Had it wrapped at once, the line end
// would have moved it down a second time and left row 5 blank.
TEST_F(TextPrint, AFullRowAndItsLineEndLeaveNoBlankRow) {
  SetTextCursor(machine, 4, 1);
  PrintLine(machine, std::string(80, '*'));
  ExpectCursor(Cursor(), 5, 1);
  PrintLine(machine, "next");
  EXPECT_EQ(RowText(machine.display, 4), std::string(80, '*'));
  EXPECT_EQ(RowTextTrimmed(machine.display, 5), "next");
  ExpectCursor(Cursor(), 6, 1);
  // A line end after a row that ends short of the edge is just as single.
  EndLine(machine);
  ExpectCursor(Cursor(), 7, 1);
}

TEST_F(TextPrint, NumbersCountTheirSignAndTrailingSpaceInTheFitRule) {
  SetTextCursor(machine, 2, 77);
  PrintNumber(machine, 12.0f);  // " 12 " is 4 long: 76 + 4 fits
  EXPECT_EQ(Cells(2, 77, 4), " 12 ");
  ExpectCursor(Cursor(), 2, 81);
  SetTextCursor(machine, 3, 78);
  PrintNumber(machine, -3.5f);  // "-3.5 " would need 77 + 5
  EXPECT_EQ(Cells(4, 1, 5), "-3.5 ");
  ExpectCursor(Cursor(), 4, 6);
  // The cursor stands at column 6, after the trailing space of "-3.5 ". The blank in the sign
  // position of " .6 " follows it, hence two spaces in the row.
  PrintNumberLine(machine, 0.6f);
  EXPECT_EQ(RowTextTrimmed(machine.display, 4), "-3.5  .6");
  ExpectCursor(Cursor(), 5, 1);
}

TEST_F(TextPrint, AGlyphReplacesItsWholeCellOverGraphics) {
  // Covers the full 640 by 480 picture, so a pixel that the glyphs fail to clear shows up as 4.
  FillBox(machine, 0, 0, 639, 479, 4);
  SetTextCursor(machine, 2, 3);
  SetTextColor(machine, 14);
  PrintText(machine, "A ");
  EXPECT_TRUE(CellShows(machine.display, 2, 3, 'A', 14));  // background pixels now 0
  EXPECT_TRUE(CellShows(machine.display, 2, 4, ' ', 14));  // a blank clears all 128
  // The neighbours keep the box.
  EXPECT_EQ(machine.display.At(2 * 8 - 1, 16), 4);
  // The two cells cover x 16 to 31 and y 16 to 31. The four probes lie just outside: x 15 on the
  // left, x 32 on the right, y 15 above and y 32 below.
  EXPECT_EQ(machine.display.At(4 * 8, 16), 4);
  EXPECT_EQ(machine.display.At(2 * 8, 16 - 1), 4);
  EXPECT_EQ(machine.display.At(2 * 8, 2 * 16), 4);
}

TEST_F(TextPrint, EveryNonControlByteIsAGlyphFromTheCodePage) {
  SetTextCursor(machine, 1, 1);
  // Built from a list of characters, not from a literal, so the zero byte in the middle counts as
  // content and does not end the string.
  const std::string bytes = {'\x1a', '\x1b', '\x82', '\x00', '\x08', '\x7f', '\xc4', '\xff', '\x0e', '\x1b'};
  PrintText(machine, bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The cast to an unsigned byte matters for 0x82, 0xc4 and 0xff, which are negative where char
    // is signed.
    EXPECT_TRUE(CellShows(machine.display, 1, static_cast<int>(i) + 1, static_cast<std::uint8_t>(bytes[i]), 15)) << i;
  }
  ExpectCursor(Cursor(), 1, 11);
  EXPECT_FALSE(CellShows(machine.display, 1, 1, 27, 15));  // → and ← differ
}

// 0x0a and 0x0d both act as a full line end, and 0x0b sends the cursor home. 0x1c to 0x1f move it
// one cell right, left, up or down. At column 80, 0x1c stays at 80, whereas a glyph there would
// leave the cursor at 81.
TEST_F(TextPrint, ControlBytesMoveTheCursorWithoutAGlyph) {
  struct Case {
    const char* bytes;
    int row, column;                // start
    int end_row, end_column;        // the cursor afterwards
  };
  const Case cases[] = {
      {"\x0a", 5, 10, 6, 1},  {"\x0d", 5, 10, 6, 1},  {"\x0b", 5, 10, 1, 1},
      {"\x1c", 5, 10, 5, 11}, {"\x1d", 5, 10, 5, 9},  {"\x1e", 5, 10, 4, 10}, {"\x1f", 5, 10, 6, 10},
      // at the edges of the grid they stay inside it
      {"\x1c", 5, 80, 5, 80}, {"\x1d", 5, 1, 5, 1},   {"\x1e", 1, 4, 1, 4},   {"\x1f", 30, 4, 30, 4},
      {"\x07", 5, 10, 5, 10},
  };
  for (const Case& c : cases) {
    SetScreenMode(machine, 13);
    SetScreenMode(machine, 12);
    SetTextCursor(machine, c.row, c.column);
    PrintText(machine, c.bytes);
    SCOPED_TRACE("byte " + std::to_string(static_cast<int>(c.bytes[0])));
    ExpectCursor(Cursor(), c.end_row, c.end_column);
    // A blank grid shows that the byte moved the cursor without also being drawn.
    for (int row = 1; row <= 30; ++row) EXPECT_EQ(RowTextTrimmed(machine.display, row), "");
  }
}

// The bell is sounded while an earlier tone has been queued. The clock advances by the set-up cost
// of the call alone, and the second event is a new start, with no cut recorded between the two.
TEST_F(TextPrint, TheBellBeepsAndDoesNotWait) {
  PlayTone(machine, 440, 18.0f);
  const VirtualTime before = machine.Now();
  PrintText(machine, "\x07");
  EXPECT_EQ(machine.Now() - before, cost::kTextCall);
  ASSERT_EQ(machine.tones.events.size(), 2u);
  EXPECT_EQ(machine.tones.events[1].kind, ToneEvent::Kind::Start);
}

// A tab stops at the next column of the form 8k + 1 and always prints at least one blank: column 3
// takes six blanks to reach 9, column 9 takes eight to reach 17, and column 80 takes one to reach
// 81.
TEST_F(TextPrint, ATabPrintsBlanksUpToTheNextEighthColumn) {
  struct Case {
    int column, end_column;
  };
  const Case cases[] = {{1, 9}, {3, 9}, {8, 9}, {9, 17}, {73, 81}, {80, 81}};
  for (const Case& c : cases) {
    // Paints the pixels of row 1 in color 2, so that blanks which really erase can be told from a
    // cursor that merely moved.
    FillBox(machine, 0, 0, 639, 15, 2);
    SetTextCursor(machine, 1, c.column);
    PrintBytes(machine, "\t");
    SCOPED_TRACE("from column " + std::to_string(c.column));
    ExpectCursor(Cursor(), 1, c.end_column);
    EXPECT_EQ(machine.display.At((c.column - 1) * 8, 0), 0);          // blanks erase
    // This is the bottom right pixel of the last blank. For an end column of 9 that is x 63, y 15.
    EXPECT_EQ(machine.display.At((c.end_column - 1) * 8 - 1, 15), 0);
    if (c.column > 1) {
      EXPECT_EQ(machine.display.At((c.column - 1) * 8 - 1, 0), 2);
    }
  }
  // Past the edge the first blank wraps: eight of them on the next row.
  SetTextCursor(machine, 3, 80);
  PrintBytes(machine, "x\t");
  ExpectCursor(Cursor(), 4, 9);
}

// Signs, spaces and tab blanks are charged as glyphs, so " 12 " costs four and a tab from column 1
// costs eight. The line end in PrintLine adds no second set-up.
TEST_F(TextPrint, EachCallCostsOneSetUpAndEachGlyphItsDrawing) {
  struct Case {
    const char* name;
    void (*call)(Machine&);
    VirtualTime cost;
  };
  const Case cases[] = {
      {"PrintText", [](Machine& m) { PrintText(m, "abc"); }, cost::kTextCall + 3 * cost::kGlyph},
      {"PrintLine", [](Machine& m) { PrintLine(m, "ab"); }, cost::kTextCall + 2 * cost::kGlyph},
      {"PrintNumber", [](Machine& m) { PrintNumber(m, 12.0f); }, cost::kTextCall + 4 * cost::kGlyph},
      {"PrintNumberLine", [](Machine& m) { PrintNumberLine(m, -1.0f); }, cost::kTextCall + 3 * cost::kGlyph},
      {"PrintBytes", [](Machine& m) { PrintBytes(m, "\t"); }, cost::kTextCall + 8 * cost::kGlyph},
      {"EndLine", [](Machine& m) { EndLine(m); }, cost::kTextCall},
      {"SetTextCursor", [](Machine& m) { SetTextCursor(m, 2, 2); }, cost::kTextCall},
      {"SetTextColor", [](Machine& m) { SetTextColor(m, 3); }, cost::kTextCall},
      {"PrintText, empty", [](Machine& m) { PrintText(m, ""); }, cost::kTextCall},
  };
  for (const Case& c : cases) {
    // Moving the cursor is itself charged, so it comes before the clock is read. Starting at the
    // top left also keeps wraps and scrolls out of the sums.
    SetTextCursor(machine, 1, 1);
    const VirtualTime before = machine.Now();
    c.call(machine);
    EXPECT_EQ(machine.Now() - before, c.cost) << c.name;
  }
  // Row 29 is the last row that scrolls in a grid of 30, so the line end here adds the price of
  // one scroll.
  SetTextCursor(machine, 29, 1);
  const VirtualTime before = machine.Now();
  PrintLine(machine, "ab");
  EXPECT_EQ(machine.Now() - before, cost::kTextCall + 2 * cost::kGlyph + cost::kScroll);
}

TEST_F(TextPrint, TheCursorAndColorMustLieInsideTheGridAndTheMode) {
  struct Case {
    int mode, rows;
    int row, column;
    bool valid;
  };
  const Case cursor_cases[] = {
      {12, 30, 1, 1, true},   {12, 30, 30, 80, true}, {12, 30, 0, 1, false}, {12, 30, 31, 1, false},
      {12, 30, 1, 0, false},  {12, 30, 1, 81, false}, {12, 60, 60, 80, true}, {12, 60, 61, 80, false},
      {13, 25, 25, 40, true}, {13, 25, 26, 1, false}, {13, 25, 1, 41, false},
  };
  for (const Case& c : cursor_cases) {
    SetScreenMode(machine, c.mode);
    // Mode 12 is tried with 30 and 60 rows. Mode 13 is used with the 40 by 25 grid it starts with.
    if (c.mode == 12) SetTextGrid(machine, 80, c.rows);
    // A known position that no refused case asks for, so a call that stored its arguments before
    // throwing would be noticed.
    SetTextCursor(machine, 2, 3);
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " row " + std::to_string(c.row) + " column " +
                 std::to_string(c.column));
    if (c.valid) {
      SetTextCursor(machine, c.row, c.column);
      ExpectCursor(Cursor(), c.row, c.column);
    } else {
      EXPECT_THROW(SetTextCursor(machine, c.row, c.column), ArgumentError);
      ExpectCursor(Cursor(), 2, 3);
    }
  }
  struct ColorCase {
    int mode;
    ColorIndex color;
    bool valid;
  };
  const ColorCase color_cases[] = {{12, 0, true},  {12, 15, true},  {12, 16, false}, {12, -1, false},
                                     {13, 255, true}, {13, 256, false}, {13, -1, false}};
  for (const ColorCase& c : color_cases) {
    SetScreenMode(machine, c.mode);
    // Color 7 plays the same part here: it must survive a refused color.
    SetTextColor(machine, 7);
    if (c.valid) {
      SetTextColor(machine, c.color);
      EXPECT_EQ(machine.display.text_color, c.color);
    } else {
      EXPECT_THROW(SetTextColor(machine, c.color), ArgumentError) << c.color;
      EXPECT_EQ(machine.display.text_color, 7);
    }
  }
}

TEST_F(TextPrint, TheSmallModeHasFortyColumnsOfEightByEightCells) {
  SetScreenMode(machine, 13);
  SetTextColor(machine, 200);
  SetTextCursor(machine, 25, 38);
  PrintText(machine, "abc");  // 37 + 3 fits exactly in 40 columns
  EXPECT_TRUE(CellShows(machine.display, 25, 40, 'c', 200));
  EXPECT_EQ(RowTextTrimmed(machine.display, 25), std::string(37, ' ') + "abc");
  // This is the bottom row, and filling it does not scroll: the cursor just waits at column 41,
  // one past the edge.
  ExpectCursor(Cursor(), 25, 41);
}

}  // namespace
}  // namespace vingurkas
