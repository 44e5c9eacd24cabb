/*
 * Checks a hit from the score to the last erased spark: ScoreHit scores, wipes and moves the
 * target, sounds the tone and goes on into the burst that PlayBurst runs by itself. The generator
 * state ties these together, since a hit takes three draws and the burst one for each of its 519
 * sparks. A burst ends by starting the next cycle, which resets its counters but leaves the ring
 * of spark places to be read.
 */
#include <gtest/gtest.h>

#include "support/play_test_support.h"
#include "playfield/burst.h"
#include "playfield/play_round.h"
#include "playfield/targets.h"

namespace vingurkas {
namespace {

using testing::DrawsFrom;
using testing::Place;
using testing::PlayFixture;
using testing::Seconds;

// Runs a separate machine, so the one under test is not disturbed.
std::uint32_t StateAfter(std::uint32_t state, int draws) {
  Machine twin;
  twin.random.state = state;
  for (int i = 0; i < draws; ++i) RandomUnit(twin);
  return twin.random.state;
}

TEST(ScoreHit, ScoresWipesAndMovesTheTargetWithThreeDrawsInOrder) {
  struct Case {
    TargetId target;
    float points;
    // The lowest place a new target can get. With draws from 0 up to but not including 1, the
    // small one lands at x from 100 to below 500 and y from 100 to below 400.
    Point place_from;
    int width, height;
  };
  const Case cases[] = {
      {TargetId::Small, 2, {100, 100}, 31, 16},
      {TargetId::Large, 1, {110, 120}, 41, 26},
  };
  for (const Case& c : cases) {
    PlayFixture f;
    Target& target = TargetOf(f.field, c.target);
    target.x = 200.5f;
    target.y = 450.0f;  // below where any new place can reach
    DrawTargets(f.machine, f.field);
    Place(f.cyan(), 210.25f, 457.75f);
    f.cyan().score = 3;
    // Taken just before the hit, so that the predicted draws begin with the hit's own.
    const std::uint32_t state = f.machine.random.state;
    const std::vector<float> draws = DrawsFrom(state, 3);

    ScoreHit(f.machine, f.game, RunnerId::Cyan, c.target);

    EXPECT_EQ(f.cyan().score, 3 + c.points);
    // The fill is drawn first, then x, then y. The fill runs from 1 to below 15, so it is never
    // the background 0 before rounding.
    EXPECT_EQ(target.fill_color, draws[0] * 14 + 1);
    EXPECT_EQ(target.x, draws[1] * 400 + c.place_from.x);
    EXPECT_EQ(target.y, draws[2] * 300 + c.place_from.y);
    // The old box is background from its first to its last column, 200.5 rounding to 200.
    for (int y = 450; y < 450 + c.height; ++y) {
      for (int x = 200; x <= 200 + c.width - 1; ++x) ASSERT_EQ(f.At(x, y), 0) << x << "," << y;
    }
    // The sparks all fell on the unrounded head: the directions are still all zero.
    EXPECT_EQ(f.field.burst.ring[0], (Point{210.25f, 457.75f}));
    EXPECT_EQ(f.machine.random.state, StateAfter(state, 3 + 519));
  }
}

TEST(ScoreHit, PlaysTheHitToneBeforeTheSparksOrNothingWithSoundOff) {
  for (float duration : {0.6f, 0.0f}) {
    PlayFixture f;
    f.game.settings.tone_duration = duration;
    // Drops earlier events, so that any start found below belongs to this hit.
    f.machine.tones.events.clear();
    const VirtualTime start = f.machine.Now();
    ScoreHit(f.machine, f.game, RunnerId::Red, TargetId::Large);
    std::vector<ToneEvent> starts;
    for (const ToneEvent& event : f.machine.tones.events) {
      if (event.kind == ToneEvent::Kind::Start) starts.push_back(event);
    }
    if (duration == 0.0f) {
      EXPECT_TRUE(starts.empty());
      continue;
    }
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].frequency, 4000);
    EXPECT_EQ(starts[0].length_periods, 13u + 6u);  // 22 x 0.6 rounds to 13, plus half
    // The wipe and the three draws take under 5 ms; the sparks take hundreds.
    EXPECT_LT(starts[0].at - start, Seconds(0.005));
  }
}

// Pixel p of a burst (1-based) is spark i of frame f, at radius 2f.
Point Spark(const PlayField& field, Point centre, int p) {
  // Thirty sparks make a frame. Spark 31 is the first of frame 2, at radius 4 in direction 0;
  // spark 519 is the ninth of frame 18, at radius 36 in direction 8.
  const int frame = (p - 1) / 30 + 1;
  const Point& d = field.burst_directions[(p - 1) % 30];
  const float radius = 2.0f * frame;
  return {d.x * radius + centre.x, d.y * radius + centre.y};
}

// The second centre lies near the lower left corner, so part of that burst falls outside the
// screen and must still fill the ring in the same way.
TEST(PlayBurst, Draws519SparksThroughARingOf260AndLeavesNoneBehind) {
  for (Point centre : {Point{320, 240}, Point{2.5f, 477.0f}}) {
    PlayFixture f;
    PrepareBurstDirections(f.machine, f.field);
    // Both targets stand well over 36 pixels, the largest radius, from either centre, so no spark
    // touches them.
    f.field.small_target.x = 500;
    f.field.small_target.y = 20;
    f.field.large_target.x = 560;
    f.field.large_target.y = 60;
    f.field.burst.centre = centre;
    const std::uint32_t state = f.machine.random.state;

    PlayBurst(f.machine, f.game);

    EXPECT_EQ(f.machine.random.state, StateAfter(state, 519)) << "one color draw per spark";
    // Sparks 261 to 519 took slots 1 to 259 again; slot 260 still holds spark 260.
    const auto& ring = f.field.burst.ring;
    for (int slot = 1; slot <= 259; ++slot) {
      ASSERT_EQ(ring[slot - 1], Spark(f.field, centre, 260 + slot)) << slot;
    }
    EXPECT_EQ(ring[259], Spark(f.field, centre, 260));
    EXPECT_EQ(f.field.burst.pixel_count, 0) << "the next cycle has started";
    EXPECT_EQ(f.field.trail_index, 1);

    PlayFixture reference;
    reference.field.small_target = f.field.small_target;
    reference.field.large_target = f.field.large_target;
    DrawTargets(reference.machine, reference.field);
    EXPECT_EQ(f.Picture(), reference.Picture()) << "every spark erased";
  }
}

// With every direction the same, frame 1 lands at x = 2.2 and frame 2 at 0.4, and from frame 3 on,
// at -1.4 and beyond, all sparks are off the screen. Skipping those would change both the draw
// count and the ring slots.
TEST(PlayBurst, SparksOffTheScreenStillCountAndTakeTheirSlots) {
  PlayFixture f;
  for (Point& d : f.field.burst_directions) d = {-0.9f, 0.5f};
  f.field.burst.centre = {4, 240};
  const std::uint32_t state = f.machine.random.state;
  PlayBurst(f.machine, f.game);
  EXPECT_EQ(f.machine.random.state, StateAfter(state, 519));
  EXPECT_EQ(f.field.burst.ring[258].x, -0.9f * 36 + 4) << "spark 519, far off the left edge";
  EXPECT_EQ(f.At(4, 240), 0);
  EXPECT_EQ(f.At(3, 241), 0);
}

TEST(PlayBurst, ShowsYellowAndWhiteSparksWhileItRuns) {
  PlayFixture f(0.1);  // stopped a little way into the burst
  PrepareBurstDirections(f.machine, f.field);
  DrawTargets(f.machine, f.field);
  f.field.burst.centre = {120, 160};  // on the large target at its start place
  // RunProgram reports the stop as a result, which leaves the half-finished picture and counters
  // to look at.
  const ProgramResult result = RunProgram(f.machine, [&](Machine& m) { PlayBurst(m, f.game); });
  ASSERT_EQ(result.kind, EndKind::Stopped);
  ASSERT_GT(f.field.burst.pixel_count, 0) << "stopped while the sparks fly";
  int yellow = 0, white = 0;
  // Forty pixels each way from the centre covers the largest radius of 36. The small target is
  // outside this window, so its frame color 3 must not appear.
  for (int y = 120; y <= 200; ++y) {
    for (int x = 80; x <= 160; ++x) {
      const int color = f.At(x, y);
      yellow += color == 14;
      white += color == 15;
      // 0 and 1 are the background and the large target's frame.
      EXPECT_TRUE(color == 0 || color == 1 || color == 14 || color == 15) << color;
    }
  }
  EXPECT_GT(yellow, 10);
  EXPECT_GT(white, 5);
}

}  // namespace
}  // namespace vingurkas
