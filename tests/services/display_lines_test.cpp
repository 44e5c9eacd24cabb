/*
 * Draws lines, box outlines and filled boxes on a fresh virtual machine and compares the lit
 * pixels with lists built by small helpers. The pixel order is free, but each pixel has to appear
 * exactly once. The tables cover direction, rounding and clipping; separate tests take clock
 * differences to check that a call has a fixed price plus a price for each pixel that reaches the
 * screen.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/display_pixels_test_support.h"
#include "services/cost_table.h"
#include "services/display.h"
#include "services/machine.h"

namespace vingurkas {
namespace {

using ::testing::UnorderedElementsAreArray;
using testing::LitPixels;
using testing::Pixel;

// Both ends are included; the row is empty when x_from is greater than x_to.
std::vector<Pixel> Row(int y, int x_from, int x_to) {
  std::vector<Pixel> row;
  for (int x = x_from; x <= x_to; ++x) row.emplace_back(x, y);
  return row;
}

// The start is the first of the count points, so the last one lies count - 1 steps away.
std::vector<Pixel> Diagonal(int x, int y, int dx, int dy, int count) {
  std::vector<Pixel> line;
  for (int i = 0; i < count; ++i) line.emplace_back(x + i * dx, y + i * dy);
  return line;
}

// The ends are floats because DrawLine does the rounding; an empty pixel list means that the line
// misses the screen.
struct LineCase {
  std::string name;
  int mode;
  float x1, y1, x2, y2;
  std::vector<Pixel> pixels;
};

// Taking the array by reference lets the compiler work out its length. Each case gets its own
// machine, so pixels of an earlier line cannot hide missing ones.
template <std::size_t kCount>
void ExpectLines(const LineCase (&cases)[kCount]) {
  for (const LineCase& c : cases) {
    Machine machine;
    SetScreenMode(machine, c.mode);
    DrawLine(machine, c.x1, c.y1, c.x2, c.y2, 12);
    EXPECT_THAT(LitPixels(machine.display), UnorderedElementsAreArray(c.pixels)) << c.name;
  }
}

TEST(DrawLine, SetsExactlyThesePixels) {
  const LineCase cases[] = {
      {"quarter-pixel step", 12, 0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"reversed", 12, 4, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"shallow, 0.3 past the row steps", 12, 0, 0, 10, 1,
       {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"shallow rising", 12, 0, 4, 4, 3, {{0, 4}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
      {"steep", 12, 0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {"steep reversed", 12, 1, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {"steep upwards", 12, 3, 10, 4, 6, {{3, 10}, {4, 9}, {4, 8}, {4, 7}, {4, 6}}},
      {"diagonal", 12, 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"vertical", 12, 5, 3, 5, 0, {{5, 0}, {5, 1}, {5, 2}, {5, 3}}},
      {"horizontal", 12, 6, 7, 2, 7, Row(7, 2, 6)},
      {"one point", 12, 3, 3, 3, 3, {{3, 3}}},
      {"rounded ends", 12, 0.5f, 1.5f, 3.5f, 1.5f, Row(2, 0, 4)},
  };
  ExpectLines(cases);
}

// A crossing with the screen's edge rounds halves away from zero, unlike the ends themselves,
// which go to even: 2.5 becomes 3 here, not 2. The last case has to be settled by its crossings,
// since its ends share no side of the screen to be ruled out by, yet it passes the corner at x + y
// = -5.
TEST(DrawLine, IsClippedToTheScreen) {
  const LineCase cases[] = {
      {"past the right edge of mode 13", 13, 0, 50, 320, 50, Row(50, 0, 319)},
      {"across all of mode 12", 12, -10, 240, 700, 240, Row(240, 0, 639)},
      // the left-edge crossing is at y = 10 exactly
      {"in from the left", 12, -10, 0, 10, 20, Diagonal(0, 10, 1, 1, 11)},
      // y = 0 + R(5 x 1 / 2): 2.5 goes away from zero, to 3
      {"a half on the edge", 12, -1, 0, 1, 5, {{0, 3}, {1, 4}, {1, 5}}},
      // x = 12 + R(-10 x 1 / 4): -2.5 goes away from zero, to -3
      {"in from the top, negative half", 12, 12, -1, 2, 3,
       {{2, 3}, {3, 2}, {4, 2}, {5, 1}, {6, 1}, {7, 1}, {8, 0}, {9, 0}}},
      {"out at the bottom of mode 13", 13, 0, 190, 20, 210, Diagonal(0, 190, 1, 1, 10)},
      {"corner to corner and beyond", 12, -100, -100, 1000, 1000, Diagonal(0, 0, 1, 1, 480)},
      {"both left of the screen", 12, -5, -5, -1, 100, {}},
      {"both below", 13, 0, 200, 319, 250, {}},
      {"passes the corner outside", 12, -10, 5, 5, -10, {}},
  };
  ExpectLines(cases);
}

TEST(DrawLine, CostsOneCallAndOnePointPerPixelDrawn) {
  Machine machine;
  SetScreenMode(machine, 12);
  VirtualTime before = machine.Now();
  DrawLine(machine, 0, 0, 4, 1, 12);
  EXPECT_EQ(machine.Now() - before, cost::kDrawCall + 5 * cost::kPlotPoint);

  before = machine.Now();
  // 1701 columns long, but only the 640 on the screen are paid for.
  DrawLine(machine, -700, 0, 1000, 0, 12);
  EXPECT_EQ(machine.Now() - before, cost::kDrawCall + 640 * cost::kPlotPoint);

  // The lines above have raised the flag, so it is cleared to show that a line wholly off the
  // screen leaves it alone.
  machine.display.changed = false;
  before = machine.Now();
  DrawLine(machine, -5, -5, -1, 100, 12);
  EXPECT_EQ(machine.Now() - before, cost::kDrawCall);
  EXPECT_FALSE(machine.display.changed);
}

// The rows hold the corners and the columns leave them out, so each pixel is listed once. Needs
// left < right and top < bottom, or a side would be listed twice.
std::vector<Pixel> BoxOutline(int left, int top, int right, int bottom) {
  std::vector<Pixel> outline = Row(top, left, right);
  const std::vector<Pixel> bottom_row = Row(bottom, left, right);
  outline.insert(outline.end(), bottom_row.begin(), bottom_row.end());
  for (int y = top + 1; y < bottom; ++y) {
    outline.emplace_back(left, y);
    outline.emplace_back(right, y);
  }
  return outline;
}

TEST(DrawBox, DrawsTheBorderWithBothCornersInEitherOrder) {
  struct Case {
    float x1, y1, x2, y2;
  };
  // The four ways to name the same box by two opposite corners.
  for (const Case& c : {Case{2, 3, 6, 5}, Case{6, 5, 2, 3}, Case{2, 5, 6, 3}, Case{6, 3, 2, 5}}) {
    Machine machine;
    SetScreenMode(machine, 12);
    DrawBox(machine, c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_THAT(LitPixels(machine.display), UnorderedElementsAreArray(BoxOutline(2, 3, 6, 5)))
        << c.x1 << ", " << c.y1 << " - " << c.x2 << ", " << c.y2;
  }
}

// The top and left sides lie at -2 and vanish; they are not pulled in to the edge at 0. What stays
// is the bottom row and the right column, whose lowest pixel (3, 3) is already in the row.
TEST(DrawBox, ClipsEachSideByItself) {
  Machine machine;
  SetScreenMode(machine, 13);
  DrawBox(machine, -2, -2, 3, 3, 9);
  std::vector<Pixel> expected = Row(3, 0, 3);
  expected.insert(expected.end(), {{3, 0}, {3, 1}, {3, 2}});
  EXPECT_THAT(LitPixels(machine.display), UnorderedElementsAreArray(expected));
}

// The outline has 12 pixels but 16 points are charged, because each side pays for its own corners.
TEST(DrawBox, CostsItsFourLines) {
  Machine machine;
  SetScreenMode(machine, 12);
  const VirtualTime before = machine.Now();
  DrawBox(machine, 2, 3, 6, 5, 9);
  // two rows of 5 and two columns of 3, corners counted twice
  EXPECT_EQ(machine.Now() - before, 4 * cost::kDrawCall + (5 + 5 + 3 + 3) * cost::kPlotPoint);
}

// All four bounds are inclusive, so (1, 1, 3, 2) gives 3 x 2 pixels.
std::vector<Pixel> Rectangle(int left, int top, int right, int bottom) {
  std::vector<Pixel> pixels;
  for (int y = top; y <= bottom; ++y) {
    const std::vector<Pixel> row = Row(y, left, right);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  return pixels;
}

// The corners are rounded first and put in order for each axis by itself: 0.5 and 1.5 become 0 and
// 2, which fills 3 x 3 pixels. Column 640 and, in mode 13, row 200 are the first ones off the
// screen.
TEST(FillBox, FillsTheRectangleCutToTheScreen) {
  struct Case {
    std::string name;
    int mode;
    float x1, y1, x2, y2;
    std::vector<Pixel> pixels;
  };
  const Case cases[] = {
      {"corners in order", 12, 1, 1, 3, 2, Rectangle(1, 1, 3, 2)},
      {"corners reversed", 12, 3, 2, 1, 1, Rectangle(1, 1, 3, 2)},
      {"corners crossed", 12, 1, 2, 3, 1, Rectangle(1, 1, 3, 2)},
      {"rounded corners", 12, 0.5f, 0.5f, 1.5f, 1.5f, Rectangle(0, 0, 2, 2)},
      {"one pixel", 12, 7, 7, 7, 7, {{7, 7}}},
      {"off the top left", 12, -3, -3, 1, 1, Rectangle(0, 0, 1, 1)},
      {"off the bottom right of mode 13", 13, 310, 190, 400, 300, Rectangle(310, 190, 319, 199)},
      {"wholly left and above", 12, -10, -10, -1, -1, {}},
      {"wholly right", 12, 640, 0, 700, 10, {}},
      {"wholly below mode 13", 13, 0, 200, 319, 210, {}},
  };
  for (const Case& c : cases) {
    Machine machine;
    SetScreenMode(machine, c.mode);
    FillBox(machine, c.x1, c.y1, c.x2, c.y2, 4);
    EXPECT_THAT(LitPixels(machine.display), UnorderedElementsAreArray(c.pixels)) << c.name;
  }
}

TEST(FillBox, CostsOneCallAndOneFillPerPixelFilled) {
  struct Case {
    float x1, y1, x2, y2;
    VirtualTime filled;
  };
  // From -3 to 1 only columns and rows 0 and 1 are visible, so four pixels are paid for. A box
  // wholly off the screen still costs the call.
  const Case cases[] = {{0, 0, 10, 10, 11 * 11}, {-3, -3, 1, 1, 2 * 2}, {-10, -10, -1, -1, 0}};
  for (const Case& c : cases) {
    Machine machine;
    SetScreenMode(machine, 12);
    const VirtualTime before = machine.Now();
    FillBox(machine, c.x1, c.y1, c.x2, c.y2, 4);
    EXPECT_EQ(machine.Now() - before, cost::kDrawCall + c.filled * cost::kFillPixel) << c.x1 << ", " << c.y1;
  }
}

}  // namespace
}  // namespace vingurkas
