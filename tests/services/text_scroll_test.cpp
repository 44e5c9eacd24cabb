/*
 * Checks scrolling on a grid of R rows, where rows 1 to R - 1 form a window that moves and row R
 * stays put. The fixture writes text and two single pixels at known places. Each test then causes
 * a line end, a wrap or a form feed and compares rows, pixels and cursor with that starting
 * picture. The parameterized tests run on three grids, so positions are worked out from the row
 * count and cell height.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "services/display.h"
#include "services/machine.h"
#include "services/text.h"
#include "support/host_test_support.h"
#include "support/text_screen_test_support.h"

namespace vingurkas {
namespace {

using testing::RowText;
using testing::RowTextTrimmed;
using testing::TestMachine;

struct Grid {
  // Mode and rows select the grid. The cell height is only used here to work out pixel positions,
  // so it has to agree with them: 480 / 30 = 16, 480 / 60 = 8.
  int mode;
  int rows;  // R
  int cell_height;
};

// GoogleTest finds this function by its name and argument type and uses it to describe the
// parameter in failure messages.
void PrintTo(const Grid& grid, std::ostream* out) { *out << "mode " << grid.mode << ", " << grid.rows << " rows"; }

// Text on the first, second and last rows, and a graphics mark inside the window,
// then a line end from `row`.
class TextScroll : public ::testing::TestWithParam<Grid> {
 protected:
  void SetUp() override {
    const Grid grid = GetParam();
    SetScreenMode(machine, grid.mode);
    if (grid.mode == 12) SetTextGrid(machine, 80, grid.rows);
    SetTextCursor(machine, 1, 1);
    PrintText(machine, "first");
    SetTextCursor(machine, 2, 1);
    PrintText(machine, "second");
    SetTextCursor(machine, grid.rows, 1);
    // Printed without a line end, since one on the last row would already scroll the window.
    PrintText(machine, "status");
    SetTextCursor(machine, grid.rows - 1, 1);
    PrintText(machine, "window end");
    // a mark at the top of row 3 and one on the last pixel row of row R - 1
    mark_y = 2 * grid.cell_height;
    // With 30 rows of 16 pixels the marks are at y 32 and y 463. Both x positions fall in column
    // 13, to the right of the words printed above.
    SetPixel(machine, 100.0f, static_cast<float>(mark_y), 9);
    SetPixel(machine, 101.0f, static_cast<float>((grid.rows - 1) * grid.cell_height - 1), 9);
  }

  void ExpectScrolledOnce(const std::string& last_row = "status") {
    const Grid grid = GetParam();
    const Display& display = machine.display;
    EXPECT_EQ(RowTextTrimmed(display, 1), "second");
    // Only 12 columns are compared because the second mark sits in column 13 of this row, where
    // the cell is no longer a plain blank.
    EXPECT_EQ(RowText(display, grid.rows - 2).substr(0, 12), "window end  ");  // and the mark
    EXPECT_EQ(RowTextTrimmed(display, grid.rows - 1), "");
    EXPECT_EQ(RowTextTrimmed(display, grid.rows), last_row);
    // Graphics move with the text, one cell height up.
    EXPECT_EQ(display.At(100, mark_y - grid.cell_height), 9);
    EXPECT_EQ(display.At(100, mark_y), 0);
    EXPECT_EQ(display.At(101, (grid.rows - 2) * grid.cell_height - 1), 9);
    EXPECT_EQ(display.At(101, (grid.rows - 1) * grid.cell_height - 1), 0);
    // The cursor ends at the start of the emptied row R - 1, even when the line end came from row
    // R.
    EXPECT_EQ(display.cursor.row, grid.rows - 1);
    EXPECT_EQ(display.cursor.column, 1);
  }

  TestMachine t;
  Machine& machine = t.machine;
  int mark_y = 0;
};

TEST_P(TextScroll, ALineEndBelowTheWindowEndOnlyMovesTheCursor) {
  SetTextCursor(machine, GetParam().rows - 2, 7);
  EndLine(machine);
  // Row 1 still holds its text, so the step from row R - 2 to R - 1 did not scroll.
  EXPECT_EQ(RowTextTrimmed(machine.display, 1), "first");
  EXPECT_EQ(machine.display.cursor.row, GetParam().rows - 1);
  EXPECT_EQ(machine.display.cursor.column, 1);
}

TEST_P(TextScroll, ALineEndOnTheLastWindowRowScrollsTheWindow) {
  SetTextCursor(machine, GetParam().rows - 1, 11);
  machine.display.changed = false;
  EndLine(machine);
  EXPECT_TRUE(machine.display.changed);
  ExpectScrolledOnce();
}

TEST_P(TextScroll, ALineEndOnTheLastRowScrollsTheWindowAndKeepsThatRow) {
  SetTextCursor(machine, GetParam().rows, 7);  // just after "status"
  PrintLine(machine, "!");
  ExpectScrolledOnce("status!");
}

TEST_P(TextScroll, WrappingOnTheLastWindowRowScrollsToo) {
  const int columns = machine.display.grid.columns;
  SetTextCursor(machine, GetParam().rows - 1, 1);
  // One byte more than the row holds. The dashes overwrite row R - 1, then the plus sign wraps,
  // which scrolls them up to row R - 2 and puts the plus sign on the emptied row.
  PrintBytes(machine, std::string(static_cast<std::size_t>(columns), '-') + "+");
  EXPECT_EQ(RowTextTrimmed(machine.display, GetParam().rows - 2), std::string(static_cast<std::size_t>(columns), '-'));
  EXPECT_EQ(RowTextTrimmed(machine.display, GetParam().rows - 1), "+");
  EXPECT_EQ(RowTextTrimmed(machine.display, GetParam().rows), "status");
}

TEST_P(TextScroll, AFormFeedBlanksTheWindowButNotTheLastRow) {
  SetTextCursor(machine, 5, 5);
  PrintBytes(machine, "\x0c");
  for (int row = 1; row < GetParam().rows; ++row) EXPECT_EQ(RowTextTrimmed(machine.display, row), "") << row;
  // The form feed clears graphics inside the window as well as text.
  EXPECT_EQ(machine.display.At(100, mark_y), 0);
  EXPECT_EQ(RowTextTrimmed(machine.display, GetParam().rows), "status");
  EXPECT_EQ(machine.display.cursor.row, 1);
  EXPECT_EQ(machine.display.cursor.column, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryGrid, TextScroll,
                         ::testing::Values(Grid{12, 30, 16}, Grid{12, 60, 8}, Grid{13, 25, 8}),
                         [](const ::testing::TestParamInfo<Grid>& info) {
                           // Test names must be unique within the suite. The row count differs
                           // between the three grids, while mode 12 occurs twice.
                           return "Rows" + std::to_string(info.param.rows);
                         });

TEST(TextScrollLong, LinesPrintedPastTheBottomKeepTheLatestInTheWindow) {
  TestMachine t;
  SetScreenMode(t.machine, 12);
  for (int line = 1; line <= 35; ++line) PrintLine(t.machine, "line " + std::to_string(line));
  // Lines 1 to 28 stay on rows 1 to 28; the line ends of lines 29 to 35 each scroll the
  // window once, so row 1 shows line 1 + 7.
  EXPECT_EQ(RowTextTrimmed(t.machine.display, 1), "line 8");
  EXPECT_EQ(RowTextTrimmed(t.machine.display, 28), "line 35");
  EXPECT_EQ(RowTextTrimmed(t.machine.display, 29), "");
  EXPECT_EQ(RowTextTrimmed(t.machine.display, 30), "");
  EXPECT_EQ(t.machine.display.cursor.row, 29);
}

}  // namespace
}  // namespace vingurkas
