/*
 * Checks what the screen and the play field hold after the targets are drawn, the burst directions
 * are prepared, and a round or a cycle starts. Drawing is compared as a whole 640 x 480 picture,
 * either with one painted here from hand-given columns and rows or with a second fixture that only
 * drew the targets. Random use is checked by replaying the same generator state, so both the order
 * and the number of draws count. Time is virtual, which lets the pause be compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/play_test_support.h"
#include "playfield/cycle.h"
#include "playfield/play_round.h"
#include "playfield/targets.h"
#include "services/cost_table.h"

namespace vingurkas {
namespace {

using testing::DrawsFrom;
using testing::Place;
using testing::PlayFixture;
using testing::StateWithHalves;

// Both edges belong to the rectangle: left 300 and right 330 are 31 columns.
struct Rect {
  int left, top, right, bottom;
};

// A target as pixels: four outlines around a filled interior, given as whole columns and
// rows, so the expectation does not share the game's rounding.
struct TargetPixels {
  // Outermost first. At a fractional place two neighbours may share a column or row, since each
  // corner rounds by itself.
  std::array<Rect, 4> outlines;
  Rect interior;
  // The palette color after rounding, so a fill_color of 5.4 is 5 here.
  int fill;
};

// The interior goes first so that the outlines win where rounding makes them share a column.
// Pixels are stored row by row, (x, y) at y * 640 + x, and nothing is clipped, so every rectangle
// must lie within 0 to 639 and 0 to 479.
void PaintExpected(std::vector<std::uint8_t>& picture, const TargetPixels& target, int frame) {
  for (int y = target.interior.top; y <= target.interior.bottom; ++y) {
    for (int x = target.interior.left; x <= target.interior.right; ++x) picture[y * 640 + x] = target.fill;
  }
  for (const Rect& r : target.outlines) {
    for (int x = r.left; x <= r.right; ++x) picture[r.top * 640 + x] = picture[r.bottom * 640 + x] = frame;
    for (int y = r.top; y <= r.bottom; ++y) picture[y * 640 + r.left] = picture[y * 640 + r.right] = frame;
  }
}

// The value must differ from the frame colors 3 and 1 and from every fill in the cases, or a gap
// would pass for paint.
constexpr int kUnderneath = 8;  // what the screen showed before, to tell unpainted pixels apart

// The two targets are the input as the game holds it, and the pixel sets are the result worked out
// by hand. The name appears only when a case fails.
struct TargetCase {
  const char* name;
  Target small, large;
  TargetPixels small_pixels, large_pixels;
};

Target At(float x, float y, float fill) { return Target{.x = x, .y = y, .fill_color = fill}; }

// At whole coordinates each outline lies one pixel inside the one before: 300 to 330, then 301 to
// 329, down to the interior at 304 to 326. The box is 31 x 16.
const TargetPixels kSmallAtStart{{{{300, 200, 330, 215}, {301, 201, 329, 214}, {302, 202, 328, 213}, {303, 203, 327, 212}}},
                                 {304, 204, 326, 211}, 0};
// The large box is 41 x 26 with the same four nested outlines.
const TargetPixels kLargeAtStart{{{{100, 150, 140, 175}, {101, 151, 139, 174}, {102, 152, 138, 173}, {103, 153, 137, 172}}},
                                 {104, 154, 136, 171}, 0};

// Halves round to the even neighbour, and each edge is rounded after its offset is added. For the
// large target at x = 400.5 the left edges 400.5, 401.5, 402.5 and 403.5 become 400, 402, 402 and
// 404, so outlines two and three share column 402 while 401 and 403 get no paint. Rounding x once
// and then adding offsets would fail here.
TEST(DrawTargets, PaintsFramesAndInteriorsWithEveryCornerRoundedApart) {
  const TargetCase cases[] = {
      {"start places, empty interiors", At(300, 200, 0), At(100, 150, 0), kSmallAtStart, kLargeAtStart},
      // x + 1 = 251.5 and x + 2 = 252.5 both round to 252, x + 3 = 253.5 to 254: columns
      // 251 and 253 are left unpainted, and 277 and 279 on the right.
      {"small at x = 250.5",
       At(250.5f, 200, 5.4f),
       At(100, 150, 0),
       {{{{250, 200, 280, 215}, {252, 201, 280, 214}, {252, 202, 278, 213}, {254, 203, 278, 212}}},
        {254, 204, 276, 211},
        5},
       kLargeAtStart},
      {"large at a fractional place, fill rounding half to even",
       At(300, 200, 14.6f),
       At(400.5f, 300.5f, 2.5f),
       {kSmallAtStart.outlines, kSmallAtStart.interior, 15},
       {{{{400, 300, 440, 326}, {402, 302, 440, 324}, {402, 302, 438, 324}, {404, 304, 438, 322}}},
        {404, 304, 436, 322},
        2}},
      {"large drawn over the small where they overlap",
       At(120, 160, 7),
       At(100, 150, 9),
       {{{{120, 160, 150, 175}, {121, 161, 149, 174}, {122, 162, 148, 173}, {123, 163, 147, 172}}},
        {124, 164, 146, 171},
        7},
       {kLargeAtStart.outlines, kLargeAtStart.interior, 9}},
  };
  for (const TargetCase& c : cases) {
    PlayFixture f;
    FillBox(f.machine, 0, 0, 639, 479, kUnderneath);
    f.field.small_target.x = c.small.x;
    f.field.small_target.y = c.small.y;
    f.field.small_target.fill_color = c.small.fill_color;
    f.field.large_target.x = c.large.x;
    f.field.large_target.y = c.large.y;
    f.field.large_target.fill_color = c.large.fill_color;
    DrawTargets(f.machine, f.field);

    std::vector<std::uint8_t> expected(640 * 480, kUnderneath);
    // Small before large, as the last case needs: where the boxes overlap, the later one stays
    // visible.
    PaintExpected(expected, c.small_pixels, 3);
    PaintExpected(expected, c.large_pixels, 1);
    EXPECT_EQ(f.Picture(), expected) << c.name;
  }
}

// Row 208 crosses the interior, so only the vertical frame lines can give 3 there. A runner's head
// in one of the four gaps would see color 8 and not the frame.
TEST(DrawTargets, AHeadOnAnUnpaintedFrameColumnReadsWhatLiesBeneath) {
  PlayFixture f;
  FillBox(f.machine, 0, 0, 639, 479, kUnderneath);
  f.field.small_target.x = 250.5f;
  DrawTargets(f.machine, f.field);
  for (int column : {251, 253, 277, 279}) EXPECT_EQ(ReadPixel(f.machine, column, 208), kUnderneath) << column;
  for (int column : {250, 252, 254, 278, 280}) EXPECT_EQ(ReadPixel(f.machine, column, 208), 3) << column;
}

// Direction k uses the angle of k radians, with draw 2k - 2 for x and draw 2k - 1 for y, counted
// from 0; direction 30 takes draws 58 and 59. The cosine and sine are cut to float before the
// multiplication, which matters because the comparison is exact.
TEST(PrepareBurstDirections, TakesSixtyDrawsAlternatingReachAcrossAndDown) {
  PlayFixture f;
  f.machine.random.state = 4242;
  const std::vector<float> draws = DrawsFrom(4242, 61);
  PrepareBurstDirections(f.machine, f.field);
  for (int k = 1; k <= 30; ++k) {
    const Point& d = f.field.burst_directions[k - 1];
    EXPECT_EQ(d.x, static_cast<float>(std::cos(k)) * draws[2 * (k - 1)]) << k;
    EXPECT_EQ(d.y, static_cast<float>(std::sin(k)) * draws[2 * (k - 1) + 1]) << k;
    EXPECT_LT(std::abs(d.x), 1.0f);
    EXPECT_LT(std::abs(d.y), 1.0f);
  }
  // The 61st value comes next only if exactly sixty were taken.
  EXPECT_EQ(RandomUnit(f.machine), draws[60]);
}

// Each case raises one of the three flags and expects -2 in the matching speed alone, so swapping
// two draws would give the -2 to the wrong runner.
TEST(StartRound, DrawsRedAcrossThenCyanDownThenGreenAcross) {
  struct Case {
    std::uint32_t state;
    float red_vx, cyan_vy, green_vx;
  };
  const Case cases[] = {
      {StateWithHalves(true, false, false), -2, -1, -1},
      {StateWithHalves(false, true, false), -1, -2, -1},
      {StateWithHalves(false, false, true), -1, -1, -2},
  };
  for (const Case& c : cases) {
    PlayFixture f;
    f.machine.random.state = c.state;
    StartRound(f.machine, f.game);
    EXPECT_EQ(f.red().vx, c.red_vx) << c.state;
    EXPECT_EQ(f.cyan().vy, c.cyan_vy) << c.state;
    EXPECT_EQ(f.green().vx, c.green_vx) << c.state;
    // Equal speeds would not show a fourth draw, but the generator state does.
    Machine twin;
    twin.random.state = c.state;
    for (int i = 0; i < 3; ++i) RandomUnit(twin);
    EXPECT_EQ(f.machine.random.state, twin.random.state) << "exactly three draws";
  }
}

// Everything is set to unusual values first, so that a value which was reset can be told from one
// that was kept. Red and green get new places and keep their trails; cyan keeps its place but
// loses its trail.
TEST(StartRound, SetsTheStartPlacesAndLeavesWhatTheRoundInherits) {
  PlayFixture f;
  f.game.settings.extra_trail_length = 20;
  // The first name is expected on red and the last on cyan.
  f.game.settings.names = {"Ona", "Jonas", "Ieva"};
  FillBox(f.machine, 0, 0, 639, 479, 9);
  Place(f.cyan(), 333.0f, 222.5f, -1, 1);
  f.red().trail[4] = {12.0f, 34.0f};
  f.green().trail[29] = {56.0f, 78.0f};
  f.field.small_target.fill_color = 4.0f;
  f.field.large_target.fill_color = 13.0f;
  f.red().score = 5;
  f.cyan().score = 2;

  StartRound(f.machine, f.game);

  EXPECT_EQ(f.machine.display.mode, ScreenMode::Vga640x480);
  EXPECT_EQ(f.machine.display.grid.rows, 60);
  EXPECT_EQ((Point{f.red().x, f.red().y}), (Point{100, 100}));
  EXPECT_EQ(f.red().vy, 1.0f);
  EXPECT_EQ((Point{f.green().x, f.green().y}), (Point{150, 10}));
  EXPECT_EQ(f.green().vy, 1.0f);
  EXPECT_EQ((Point{f.cyan().x, f.cyan().y}), (Point{333.0f, 222.5f}));
  EXPECT_EQ(f.cyan().vx, 1.0f);
  EXPECT_EQ(f.cyan().trail, TrailRing{});
  EXPECT_EQ(f.red().trail[4], (Point{12, 34}));
  EXPECT_EQ(f.green().trail[29], (Point{56, 78}));
  EXPECT_EQ((Point{f.field.small_target.x, f.field.small_target.y}), (Point{300, 200}));
  EXPECT_EQ((Point{f.field.large_target.x, f.field.large_target.y}), (Point{100, 150}));
  EXPECT_EQ(f.field.small_target.fill_color, 4.0f);
  EXPECT_EQ(f.field.large_target.fill_color, 13.0f);
  EXPECT_EQ(f.red().score, 5.0f);
  EXPECT_EQ(f.cyan().score, 2.0f);
  EXPECT_EQ(f.red().name, "Ona");
  EXPECT_EQ(f.cyan().name, "Ieva");
  // Ten plus the extra length of 20.
  EXPECT_EQ(f.field.trail_length, 30);
  EXPECT_EQ(f.field.trail_index, 1);

  // The screen was cleared and holds the two targets alone.
  PlayFixture reference;
  // The fills carry over from the last round, so the reference needs them too. It was never filled
  // with 9, so any of that color left on the screen would show.
  reference.field.small_target.fill_color = 4.0f;
  reference.field.large_target.fill_color = 13.0f;
  DrawTargets(reference.machine, reference.field);
  EXPECT_EQ(f.Picture(), reference.Picture());
}

// StartCycle draws the targets and pauses, so the drawing is timed on a second fixture and
// subtracted. What remains is the pause alone: speed 500 gives 1000 steps.
TEST(StartCycle, PausesTwiceTheSpeedInCountedSteps) {
  for (std::int16_t speed : {3, 500, 2000}) {
    PlayFixture timed;
    timed.game.settings.speed = speed;
    // Every field starts away from its reset value, or the checks below would prove nothing.
    timed.field.burst = Burst{.write_index = 7, .erase_index = 5, .pixel_count = 300, .radius = 14, .centre = {3, 4}};
    timed.field.trail_index = 9;
    SetPixel(timed.machine, 600, 20, 12);
    const VirtualTime before = timed.machine.Now();
    StartCycle(timed.machine, timed.game);
    const VirtualTime cycle_start = timed.machine.Now() - before;

    PlayFixture drawn;
    const VirtualTime drawing_before = drawn.machine.Now();
    DrawTargets(drawn.machine, drawn.field);
    const VirtualTime drawing = drawn.machine.Now() - drawing_before;

    EXPECT_EQ(cycle_start - drawing, VirtualTime(2 * speed) * cost::kPauseStep) << speed;
    EXPECT_EQ(timed.field.pause_limit, 2.0f * speed);
    // The counter ends one past the limit, 1001 for speed 500, as a counting loop leaves it.
    EXPECT_EQ(timed.field.pause_counter, 2.0f * speed + 1.0f);
    EXPECT_EQ(timed.field.trail_index, 1);
    EXPECT_EQ(timed.field.trail_length, 10);
    const Burst& burst = timed.field.burst;
    EXPECT_EQ(burst.write_index + burst.erase_index + burst.pixel_count, 0);
    EXPECT_EQ(burst.radius, 0.0f);
    EXPECT_EQ(burst.centre, Point{});
    EXPECT_EQ(timed.At(600, 20), 12) << "the screen is not cleared";
  }
}

}  // namespace
}  // namespace vingurkas
