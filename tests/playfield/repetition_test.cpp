#include <gtest/gtest.h>

#include "support/play_test_support.h"
#include "playfield/targets.h"
#include "playfield/tick.h"

namespace vingurkas {
namespace {

using testing::DrawsFrom;
using testing::Place;
using testing::PlayFixture;
using testing::StateBefore;

// A head on one target's interior filled in the other target's frame color: the hit
// moves the other target, and the box under the head stays.
TEST(Repetition, AHeadOnAnInteriorOfTheOtherColorScoresOnceThenMovesOn) {
  struct Case {
    const char* name;
    TargetId under_head;
    float fill;
    Point head;
    TargetId scored;
  };
  const Case cases[] = {
      {"small filled 1", TargetId::Small, 1.2f, {315, 207}, TargetId::Large},
      {"large filled 3", TargetId::Large, 2.6f, {120, 160}, TargetId::Small},
  };
  for (const Case& c : cases) {
    PlayFixture f;
    TargetOf(f.field, c.under_head).fill_color = c.fill;
    DrawTargets(f.machine, f.field);
    Place(f.red(), c.head.x, c.head.y);
    const Target under_head = TargetOf(f.field, c.under_head);
    const float points = c.scored == TargetId::Small ? 2.0f : 1.0f;

    PlayTick(f.machine, f.game);
    EXPECT_EQ(f.red().score, points) << c.name;
    const Target moved = TargetOf(f.field, c.scored);

    // The same hit is under the unmoved head, but this tick counts none and goes on.
    EXPECT_EQ(ReadPixel(f.machine, c.head.x, c.head.y), c.scored == TargetId::Small ? 3 : 1);
    PlayTick(f.machine, f.game);
    EXPECT_EQ(f.red().score, points) << c.name;
    EXPECT_EQ((Point{f.red().x, f.red().y}), (Point{c.head.x + 1, c.head.y + 1})) << c.name;
    EXPECT_EQ(f.red().trail[0], c.head);
    EXPECT_EQ(f.field.trail_index, 2);
    EXPECT_EQ(TargetOf(f.field, c.scored).x, moved.x) << "moved once only";
    EXPECT_EQ(TargetOf(f.field, c.under_head).x, under_head.x);

    // Moving on across that interior, it scores no more until it has left it.
    for (int tick = 0; tick < 3; ++tick) PlayTick(f.machine, f.game);
    EXPECT_EQ(f.red().score, points) << c.name;
    EXPECT_EQ(f.field.trail_index, 5) << c.name;
  }
}

// At a .5 place the large target's outlines round apart, and the small interior shows
// through a row or column between them. A head there reads the small fill (here 1), so
// it scores on the large target; the small interior under it must keep it from scoring
// again once the large target has moved away.
TEST(Repetition, TheSmallInteriorSeenThroughAGapInTheLargeFrameScoresOnce) {
  struct Case {
    const char* name;
    Point large_corner;
    Point head;  // on the small interior (304..326 x 204..211), in a gap of the large frame
  };
  const Case cases[] = {
      // Left outlines on columns 302, 304, 304, 306: column 305 is bare.
      {"a column", {302.5f, 195}, {305, 207}},
      // Top outlines on rows 204, 206, 206, 208: row 205 is bare.
      {"a row", {290, 202.5f}, {310, 205}},
  };
  for (const Case& c : cases) {
    PlayFixture f;
    f.field.small_target.fill_color = 1.2f;
    f.field.large_target.x = c.large_corner.x;
    f.field.large_target.y = c.large_corner.y;
    DrawTargets(f.machine, f.field);
    Place(f.red(), c.head.x, c.head.y);
    ASSERT_EQ(ReadPixel(f.machine, c.head.x, c.head.y), 1) << c.name;

    PlayTick(f.machine, f.game);
    ASSERT_EQ(f.red().score, 1.0f) << c.name;
    const Point moved{f.field.large_target.x, f.field.large_target.y};
    ASSERT_EQ(ReadPixel(f.machine, c.head.x, c.head.y), 1) << c.name;

    for (int tick = 0; tick < 3; ++tick) PlayTick(f.machine, f.game);
    EXPECT_EQ(f.red().score, 1.0f) << c.name;
    EXPECT_EQ((Point{f.field.large_target.x, f.field.large_target.y}), moved) << c.name << ": moved once only";
    EXPECT_EQ((Point{f.red().x, f.red().y}), (Point{c.head.x + 3, c.head.y + 3})) << c.name;
  }
}

// A head crossing a large target filled in the small target's color: one hit on the
// way in, then nothing until the head reaches the large target's own frame on the way
// out, which is a hit of its own.
TEST(Repetition, AHeadCrossingSuchAnInteriorScoresOnceOnIt) {
  PlayFixture f;
  f.field.large_target.x = 200;
  f.field.large_target.y = 200;
  f.field.large_target.fill_color = 3;
  f.field.small_target.x = 450;
  f.field.small_target.y = 100;
  DrawTargets(f.machine, f.field);
  Place(f.red(), 205, 204);
  Place(f.green(), 600, 20, 0, 0);
  Place(f.cyan(), 20, 460, 0, 0);

  std::vector<std::pair<Point, float>> hits;  // where red stood, what it scored
  for (int tick = 0; tick < 40; ++tick) {
    const float before = f.red().score;
    const Point at{f.red().x, f.red().y};
    PlayTick(f.machine, f.game);
    if (f.red().score != before) hits.emplace_back(at, f.red().score - before);
  }
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], (std::pair{Point{205, 204}, 2.0f}));
  EXPECT_EQ(hits[1].second, 1.0f) << "the large frame";
  EXPECT_EQ(hits[1].first.y, 222.0f) << "the first row below the interior";
  EXPECT_EQ(f.green().score + f.cyan().score, 0.0f);
}

TEST(Repetition, TwoRunnersOnSuchAnInteriorScoreOnceEachThenPlayGoesOn) {
  PlayFixture f;
  f.field.small_target.fill_color = 1.0f;
  DrawTargets(f.machine, f.field);
  Place(f.red(), 310, 206);
  Place(f.green(), 314, 206);
  PlayTick(f.machine, f.game);
  PlayTick(f.machine, f.game);
  EXPECT_EQ(f.red().score, 1.0f);
  EXPECT_EQ(f.green().score, 1.0f);
  PlayTick(f.machine, f.game);
  EXPECT_EQ(f.red().x, 311.0f);
  EXPECT_EQ(f.green().x, 315.0f);
  // Both cross the rest of the interior (its last row is 211) without another point,
  // each hit having moved the large target that the fill names.
  while (f.red().y < 212.0f) PlayTick(f.machine, f.game);
  EXPECT_EQ(f.red().score, 1.0f);
  EXPECT_EQ(f.green().score, 1.0f);
}

// A hit that moves the target onto the head again is a new hit, and scores at once.
TEST(Repetition, AMovedTargetLandingUnderTheSameHeadScoresAgain) {
  struct Case {
    const char* name;
    std::uint32_t fill_draw;  // the first draw of the hit, as a 24-bit value
    Point on_new_target;      // where on the moved target the head comes to lie
  };
  const Case cases[] = {
      {"its frame", 0x800000, {0, 7}},                    // left column of the outer outline
      {"its interior in its own color", 0x250000, {15, 8}},  // fill 0.1445 x 14 + 1 rounds to 3
  };
  for (const Case& c : cases) {
    PlayFixture f;
    const std::uint32_t state = StateBefore(c.fill_draw);
    const std::vector<float> draws = DrawsFrom(state, 3);
    const Point new_place{draws[1] * 400 + 100, draws[2] * 300 + 100};
    const Point head{static_cast<float>(RoundToInt(new_place.x)) + c.on_new_target.x,
                     static_cast<float>(RoundToInt(new_place.y)) + c.on_new_target.y};
    // The small target stands with its left frame column under the head.
    f.field.small_target.x = head.x;
    f.field.small_target.y = head.y - 7;
    f.field.large_target.x = 560;
    f.field.large_target.y = 420;
    DrawTargets(f.machine, f.field);
    Place(f.red(), head.x, head.y);
    f.machine.random.state = state;

    PlayTick(f.machine, f.game);
    EXPECT_EQ(f.red().score, 2.0f) << c.name;
    ASSERT_EQ((Point{f.field.small_target.x, f.field.small_target.y}), new_place) << c.name;
    ASSERT_EQ(ReadPixel(f.machine, head.x, head.y), 3) << c.name;

    PlayTick(f.machine, f.game);
    EXPECT_EQ(f.red().score, 4.0f) << c.name;
    EXPECT_NE(f.field.small_target.x, new_place.x) << c.name;
    EXPECT_EQ(f.red().x, head.x) << c.name;
  }
}

}  // namespace
}  // namespace vingurkas
