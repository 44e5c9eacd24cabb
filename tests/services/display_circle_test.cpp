/*
 * Draws circles, ellipses and arcs on a fresh virtual machine and compares the lit pixels with
 * outlines written as offsets from the centre. Full outlines are unfolded from one eighth by
 * symmetry, arcs are spelled out or cut from the full outline, and Around moves the offsets to the
 * centre used. The cost tests read the machine's clock after the mode switch, so that the switch's
 * own charge stays out of the difference. Rejected arguments must leave the picture, the changed
 * flag and the clock as they were.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/display_pixels_test_support.h"
#include "services/cost_table.h"
#include "services/display.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas {
namespace {

using ::testing::UnorderedElementsAreArray;
using testing::Around;
using testing::LitPixels;
using testing::Pixel;

// The eight mirror images of each (x, y) of one eighth of a round outline.
std::vector<Pixel> Symmetric(const std::vector<Pixel>& eighth) {
  std::vector<Pixel> all;
  for (const auto& [x, y] : eighth) {
    for (const Pixel& p : {Pixel{x, y}, Pixel{y, x}}) {
      for (int sx : {1, -1})
        for (int sy : {1, -1}) all.emplace_back(sx * p.first, sy * p.second);
    }
  }
  // Points on an axis or a diagonal meet their own mirror images: (0, 10) and (7, 7) each give
  // eight entries but four pixels. The matcher counts duplicates, so each pixel must be listed
  // once.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// A spoke and its arc share the arc's end pixel, (-7, 7) for example, so the joined list has to be
// freed of duplicates before it is compared with the lit pixels.
std::vector<Pixel> Union(std::vector<Pixel> a, const std::vector<Pixel>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  return a;
}

// Takes its first list by value, so shared constants such as kRadiusTen stay whole for later
// cases.
std::vector<Pixel> Without(std::vector<Pixel> a, const std::vector<Pixel>& b) {
  std::erase_if(a, [&](const Pixel& p) { return std::find(b.begin(), b.end(), p) != b.end(); });
  return a;
}

const std::vector<Pixel> kRadiusOne = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
// (2, 1) is itself a mirror image of (1, 2), so the two merge and twelve pixels remain.
const std::vector<Pixel> kRadiusTwo = Symmetric({{0, 2}, {1, 2}, {2, 1}});
// The midpoint steps of radius 10: (0, 10) (1, 10) (2, 10) (3, 10) (4, 9) (5, 9) (6, 8) (7, 7).
const std::vector<Pixel> kRadiusTen =
    Symmetric({{0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 9}, {5, 9}, {6, 8}, {7, 7}});

// Leaving out the options leaves the aspect to the screen mode, which matters in mode 13, where
// the default is not round.
std::vector<Pixel> Drawn(int mode, float x, float y, float radius, const CircleOptions& options = {}) {
  Machine machine;
  SetScreenMode(machine, mode);
  DrawCircle(machine, x, y, radius, 12, options);
  return LitPixels(machine.display);
}

TEST(DrawCircle, RadiusOneLeavesTheCentreAndTheDiagonalsUntouched) {
  struct Case {
    int mode;
    float x, y;
  };
  // 100.5 rounds to the even 100, so all four cases must give the same nine pixels.
  for (const Case& c : {Case{12, 100, 100}, Case{12, 100.5f, 100.5f}, Case{13, 100, 100}, Case{13, 100.5f, 100.5f}}) {
    Machine machine;
    SetScreenMode(machine, c.mode);
    // A background of 9 tells a pixel left alone from one overwritten with 0.
    FillBox(machine, 99, 99, 101, 101, 9);
    DrawCircle(machine, c.x, c.y, 1, 12);
    for (int y = 99; y <= 101; ++y) {
      for (int x = 99; x <= 101; ++x) {
        // True when exactly one coordinate is on the centre's axis: the four neighbours, but
        // neither the centre nor the corners.
        const bool on_outline = (x == 100) != (y == 100);
        EXPECT_EQ(machine.display.At(x, y), on_outline ? 12 : 9)
            << "mode " << c.mode << " at " << c.x << ": pixel " << x << ", " << y;
      }
    }
    // Nine lit pixels in all means that nothing was drawn outside the filled square.
    EXPECT_EQ(LitPixels(machine.display).size(), 9u);
    EXPECT_EQ(ReadPixel(machine, c.x, c.y), 9);
  }
}

TEST(DrawCircle, TheRadiusRoundsHalvesToEven) {
  struct Case {
    float radius;
    std::vector<Pixel> offsets;
  };
  // 0.5 goes down to 0 and draws the centre alone, while 1.5 and 2.5 both become 2.
  const Case cases[] = {
      {0.0f, {{0, 0}}}, {0.4f, {{0, 0}}}, {0.5f, {{0, 0}}}, {1.0f, kRadiusOne},
      {1.5f, kRadiusTwo}, {2.5f, kRadiusTwo}, {10.0f, kRadiusTen},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(Drawn(12, 50, 50, c.radius), UnorderedElementsAreArray(Around(50, 50, c.offsets))) << c.radius;
  }
}

TEST(DrawCircle, PointsOffTheScreenAreSkipped) {
  // Of the four pixels of radius 1, those at x = -1 and y = -1 fall away; they must not reappear
  // at another edge.
  EXPECT_THAT(Drawn(12, 0, 0, 1), UnorderedElementsAreArray(std::vector<Pixel>{{1, 0}, {0, 1}}));
  // Mode 13 squashes the rows, but (213 x 2 + 128) / 256 is still 2 after the floor, so a quarter
  // of the plain radius 2 outline is left in this corner.
  EXPECT_THAT(Drawn(13, 319, 199, 2),
              UnorderedElementsAreArray(std::vector<Pixel>{{317, 199}, {317, 198}, {318, 197}, {319, 197}}));
  // The outline reaches only to x = -40, so no part of it is on the screen.
  EXPECT_TRUE(Drawn(12, -50, 20, 10).empty());
}

// Radius 3 with aspect 0.5: S(1) = 1, S(2) = 1, S(3) = 2 on the vertical offsets.
const std::vector<Pixel> kRadiusThreeHalfHeight = {
    {3, 0},  {-3, 0},  {0, -2},  {0, 2},  {3, -1}, {-3, -1}, {3, 1},  {-3, 1},
    {1, -2}, {-1, -2}, {1, 2},   {-1, 2}, {2, -1}, {-2, -1}, {2, 1},  {-2, 1},
};

// The radius stays the horizontal half axis: the outline is 3 columns wide on either side but 2
// rows high, and the round outline's (2, 2) becomes (2, 1).
TEST(DrawCircle, AspectBelowOneSquashesTheVerticalAxis) {
  EXPECT_THAT(Drawn(12, 50, 50, 3, {.aspect = 0.5f}),
              UnorderedElementsAreArray(Around(50, 50, kRadiusThreeHalfHeight)));
}

TEST(DrawCircle, AspectAboveOneSquashesTheHorizontalAxisAndTheRadiusIsTheVerticalHalfAxis) {
  std::vector<Pixel> transposed;
  // An aspect of 2 is the inverse of 0.5, so the same ellipse is expected with its axes exchanged.
  for (const auto& [dx, dy] : kRadiusThreeHalfHeight) transposed.emplace_back(dy, dx);
  EXPECT_THAT(Drawn(12, 50, 50, 3, {.aspect = 2.0f}), UnorderedElementsAreArray(Around(50, 50, transposed)));
}

// Gives the smallest and largest x and y, both inclusive. The list must hold at least one pixel,
// as front() of an empty vector is undefined.
std::pair<Pixel, Pixel> Extent(const std::vector<Pixel>& pixels) {
  Pixel low = pixels.front();
  Pixel high = pixels.front();
  for (const auto& [x, y] : pixels) {
    low = {std::min(low.first, x), std::min(low.second, y)};
    high = {std::max(high.first, x), std::max(high.second, y)};
  }
  return {low, high};
}

TEST(DrawCircle, ModeThirteenSquashesTheVerticalAxisByDefault) {
  // S(10) = floor((213 x 10 + 128) / 256) = 8
  EXPECT_EQ(Extent(Drawn(13, 100, 100, 10)), std::make_pair(Pixel{90, 92}, Pixel{110, 108}));
  // An aspect given by the caller replaces the mode's own, so the outline is 10 pixels high again.
  EXPECT_EQ(Extent(Drawn(13, 100, 100, 10, {.aspect = 1.0f})), std::make_pair(Pixel{90, 90}, Pixel{110, 110}));
  EXPECT_THAT(Drawn(12, 100, 100, 10), UnorderedElementsAreArray(Around(100, 100, kRadiusTen)));
}

// An empty start means angle 0 and an empty end means the full turn. The offsets are relative to
// the centre, with y growing downwards.
struct ArcCase {
  std::string name;
  std::optional<float> start, end;
  std::vector<Pixel> offsets;
};

// Angle 0 points right. Because rows count downwards, an arc in the upper right has negative y
// offsets.
TEST(DrawCircle, ArcsRunCounterClockwiseFromStartToEnd) {
  // Radius 10: L = 7, 4 lies at position 6L - 10 |cos 4| = 35.46 -> 35 and 5.4 at
  // 6L + 10 |cos 5.4| = 48.35 -> 48; 0.3 at 10 sin 0.3 -> 3 and 1.0 at 2L - 10 cos 1 -> 9.
  const std::vector<Pixel> lower_arc = {{-7, 7},  {-6, 8},  {-5, 9},  {-4, 9},  {-3, 10}, {-2, 10}, {-1, 10},
                                        {0, 10},  {1, 10},  {2, 10},  {3, 10},  {4, 9},   {5, 9},   {6, 8}};
  // The lower arc without its two end pixels. The arc that wraps from 5.4 through 0 to 4 includes
  // both ends, so (6, 8) and (-7, 7) must stay when this part is cut out of the full circle.
  const std::vector<Pixel> lower_inside = {{-6, 8}, {-5, 9}, {-4, 9}, {-3, 10}, {-2, 10}, {-1, 10},
                                           {0, 10}, {1, 10}, {2, 10}, {3, 10},  {4, 9},   {5, 9}};
  const ArcCase cases[] = {
      {"the game's lower arc", 4.0f, 5.4f, lower_arc},
      {"upper right, octants 0 and 1", 0.3f, 1.0f, {{10, -3}, {9, -4}, {9, -5}, {8, -6}, {7, -7}, {6, -8}, {5, -9}}},
      {"start after end wraps through 0", 5.4f, 4.0f, Without(kRadiusTen, lower_inside)},
      {"start only, on to the end",
       5.4f,
       std::nullopt,
       {{6, 8}, {7, 7}, {8, 6}, {9, 5}, {9, 4}, {10, 3}, {10, 2}, {10, 1}, {10, 0}}},
      {"end only, from 0",
       std::nullopt,
       1.0f,
       {{10, 0}, {10, -1}, {10, -2}, {10, -3}, {9, -4}, {9, -5}, {8, -6}, {7, -7}, {6, -8}, {5, -9}}},
  };
  for (const ArcCase& c : cases) {
    EXPECT_THAT(Drawn(12, 320, 240, 10, {.start_angle = c.start, .end_angle = c.end}),
                UnorderedElementsAreArray(Around(320, 240, c.offsets)))
        << c.name;
  }
}

// The sign only asks for a spoke; the angle's size still sets where the arc begins or ends. The
// outline is charged as a full circle, 64 points, though this arc lights just 14 pixels.
TEST(DrawCircle, NegativeAnglesDrawSpokesFromTheCentre) {
  // The first point at position 35 is (-7, 7), the first at 48 is (6, 8).
  const std::vector<Pixel> lower_arc = {{-7, 7},  {-6, 8},  {-5, 9},  {-4, 9},  {-3, 10}, {-2, 10}, {-1, 10},
                                        {0, 10},  {1, 10},  {2, 10},  {3, 10},  {4, 9},   {5, 9},   {6, 8}};
  const std::vector<Pixel> to_start = {{0, 0}, {-1, 1}, {-2, 2}, {-3, 3}, {-4, 4}, {-5, 5}, {-6, 6}, {-7, 7}};
  // Nine pixels, one for each row from 0 to 8; the other spoke has eight. These are the counts in
  // the spoke costs below.
  const std::vector<Pixel> to_end = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {6, 8}};
  struct Case {
    std::string name;
    float start, end;
    std::vector<Pixel> offsets;
    // Each spoke is charged as a line of its own, including pixels that the arc or another spoke
    // also covers.
    VirtualTime spoke_cost;
  };
  const Case cases[] = {
      {"both ends", -4.0f, -5.4f, Union(lower_arc, Union(to_start, to_end)),
       2 * cost::kDrawCall + (8 + 9) * cost::kPlotPoint},
      {"start only", -4.0f, 5.4f, Union(lower_arc, to_start), cost::kDrawCall + 8 * cost::kPlotPoint},
      {"end only", 4.0f, -5.4f, Union(lower_arc, to_end), cost::kDrawCall + 9 * cost::kPlotPoint},
      // Start and end at one position: that end gets both spokes, one over the other.
      {"one position", -4.0f, 4.0f, to_start, 2 * (cost::kDrawCall + 8 * cost::kPlotPoint)},
  };
  for (const Case& c : cases) {
    Machine machine;
    SetScreenMode(machine, 12);
    const VirtualTime before = machine.Now();
    DrawCircle(machine, 320, 240, 10, 12, {.start_angle = c.start, .end_angle = c.end});
    EXPECT_THAT(LitPixels(machine.display), UnorderedElementsAreArray(Around(320, 240, c.offsets))) << c.name;
    // eight midpoint steps of eight points each
    EXPECT_EQ(machine.Now() - before, cost::kCircleCall + 64 * cost::kPlotPoint + c.spoke_cost) << c.name;
  }
}

TEST(DrawCircle, CostsOneCallAndEveryPointGeneratedClippedOrNot) {
  struct Case {
    float x, radius;
    VirtualTime points;
  };
  // Eight points per midpoint step: one step for radius 0, two for radius 1, eight for radius 10.
  // Pixels hit twice count twice, so radius 1 pays for 16 points to light four pixels. At x = -50
  // nothing is visible and the price is the same.
  const Case cases[] = {{100, 1, 16}, {-50, 1, 16}, {100, 0, 8}, {100, 10, 64}, {-50, 10, 64}};
  for (const Case& c : cases) {
    Machine machine;
    SetScreenMode(machine, 12);
    const VirtualTime before = machine.Now();
    DrawCircle(machine, c.x, 100, c.radius, 12);
    EXPECT_EQ(machine.Now() - before, cost::kCircleCall + c.points * cost::kPlotPoint) << c.x << " r " << c.radius;
  }
}

TEST(DrawCircle, ArgumentsOutOfRangeStopBeforeAnyEffect) {
  struct Case {
    std::string name;
    float radius;
    ColorIndex color;
    CircleOptions options;
    const char* error;
  };
  // -0.1 would round to a legal 0, so the sign has to be tested on the unrounded radius. 6.3 is
  // just over 2 pi, about 6.2832.
  const Case cases[] = {
      {"negative radius", -1.0f, 12, {}, "Illegal function call"},
      {"slightly negative radius", -0.1f, 12, {}, "Illegal function call"},
      {"color below -1", 1.0f, -2, {}, "Illegal function call"},
      {"start past 2 pi", 1.0f, 12, {.start_angle = 6.3f}, "Illegal function call"},
      {"end past -2 pi", 1.0f, 12, {.end_angle = -6.3f}, "Illegal function call"},
      {"radius 32767.5", 32767.5f, 12, {}, "Overflow"},
      {"radius 40000", 40000.0f, 12, {}, "Overflow"},
  };
  for (const Case& c : cases) {
    Machine machine;
    SetScreenMode(machine, 12);
    // Cleared after the mode switch, so that only the rejected call could raise it.
    machine.display.changed = false;
    const VirtualTime before = machine.Now();
    try {
      DrawCircle(machine, 100, 100, c.radius, c.color, c.options);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const ArgumentError& error) {
      EXPECT_STREQ(error.name, c.error) << c.name;
    }
    EXPECT_TRUE(LitPixels(machine.display).empty()) << c.name;
    EXPECT_FALSE(machine.display.changed) << c.name;
    EXPECT_EQ(machine.Now(), before) << c.name;
  }
}

TEST(DrawCircle, TheEdgesOfTheLegalRangesAreAccepted) {
  Machine machine;
  SetScreenMode(machine, 12);
  DrawCircle(machine, 100, 100, 1, -1);
  // As a float, 2 pi comes out slightly above its true value, 6.28318548 against 6.28318531, so
  // the limit must admit that float in both signs.
  DrawCircle(machine, 200, 100, 5, 3, {.start_angle = -6.2831855f, .end_angle = 6.2831855f});
  EXPECT_FALSE(LitPixels(machine.display).empty());
}

}  // namespace
}  // namespace vingurkas
