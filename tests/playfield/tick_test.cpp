/*
 * Runs play one tick at a time on a fixture's machine and game, and reads the order of a tick's
 * steps from pixels, scores, trail slots, speeds and random state. As the expectations show, a
 * tick erases the tails, draws the heads, looks under their centres, then stores and moves, tests
 * for the end of the match, takes one key and bounces off the walls. A hit cuts that sequence
 * short, so what a hit leaves undone shows up in the following tick. Tables of cases build a new
 * fixture for each row where a tick is played, because machine and game carry state from tick to
 * tick.
 */
#include <gtest/gtest.h>

#include "support/play_test_support.h"
#include "playfield/play_round.h"
#include "playfield/targets.h"
#include "playfield/tick.h"

namespace vingurkas {
namespace {

using testing::Place;
using testing::PlayFixture;
using testing::TypeText;

// Counts ink of any color in the top 8 pixel rows as a score line, so a test that uses this has to
// keep runners and targets away from the top edge.
bool RowOneIsBlank(const PlayFixture& f) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (f.At(x, y) != 0) return false;
    }
  }
  return true;
}

TEST(Tick, ErasesEveryTailBeforeDrawingAnyHead) {
  PlayFixture f;
  Place(f.red(), 200, 200);
  f.red().trail[0] = {201, 201};    // red's own old circle shares two pixels with its head
  f.green().trail[0] = {199, 199};  // and green's old circle the other two
  // A head is the four pixels around its centre. Erasing red's old circle after drawing would
  // blacken (201, 200) and (200, 201); erasing green's would blacken (199, 200) and (200, 199).
  PlayTick(f.machine, f.game);
  for (auto [x, y] : {std::pair{199, 200}, {201, 200}, {200, 199}, {200, 201}}) EXPECT_EQ(f.At(x, y), 12) << x << "," << y;
  EXPECT_EQ(f.At(202, 201), 0);
}

TEST(Tick, DrawsHeadsRedGreenCyanAndReadsUnderThemOnlyAfterAll) {
  PlayFixture f;
  Place(f.red(), 300, 300);
  Place(f.green(), 301, 301);
  Place(f.cyan(), 302, 300);
  PlayTick(f.machine, f.game);
  // This pixel belongs to red's circle alone. (301, 300) lies in all three circles, so its color
  // tells which head was drawn last.
  EXPECT_EQ(f.At(299, 300), 12);
  EXPECT_EQ(f.At(300, 301), 10) << "green over red";
  EXPECT_EQ(f.At(301, 300), 11) << "cyan over both";
  EXPECT_EQ(f.At(302, 301), 11) << "cyan over green";

  // Red's centre lies on the small target's frame, but green's head covers it before
  // anything is read, and red's head covers green's centre: no hit.
  PlayFixture g;
  DrawTargets(g.machine, g.field);
  Place(g.red(), 300, 205);
  Place(g.green(), 301, 205);
  PlayTick(g.machine, g.game);
  EXPECT_EQ(g.red().score + g.green().score, 0.0f);
  // A hit would have left red at 300, so the step to 301 shows that the tick ran past the hit
  // test.
  EXPECT_EQ(g.red().x, 301.0f) << "the tick ended normally";
}

TEST(Tick, TheFirstHitInRunnerOrderIsTheOnlyOne) {
  constexpr Point kOnSmall{300, 207};  // left frame column of the small target at its start place
  constexpr Point kOnLarge{100, 162};
  constexpr Point kAway{500, 300};
  struct Case {
    Point red, green, cyan;
    RunnerId scorer;
    TargetId moved;
  };
  // The second and third rows swap the targets between red and green. Red scores both times, so
  // the runner order decides and not an order of the targets.
  const Case cases[] = {
      {kOnSmall, kAway, kAway, RunnerId::Red, TargetId::Small},
      {kOnLarge, kOnSmall, kAway, RunnerId::Red, TargetId::Large},
      {kOnSmall, kOnLarge, kAway, RunnerId::Red, TargetId::Small},
      {kAway, kOnLarge, kOnSmall, RunnerId::Green, TargetId::Large},
      {kAway, kAway, kOnLarge, RunnerId::Cyan, TargetId::Large},
      {kOnSmall, kAway, kOnLarge, RunnerId::Red, TargetId::Small},
  };
  for (const Case& c : cases) {
    PlayFixture f;
    DrawTargets(f.machine, f.field);
    Place(f.red(), c.red.x, c.red.y);
    // Runners that are away stand 40 pixels apart, at 500, 540 and 580, so that no head covers
    // another's centre.
    Place(f.green(), c.green.x + (c.green == kAway ? 40.0f : 0.0f), c.green.y);
    Place(f.cyan(), c.cyan.x + (c.cyan == kAway ? 80.0f : 0.0f), c.cyan.y);
    PlayTick(f.machine, f.game);
    const float expected_points = c.moved == TargetId::Small ? 2.0f : 1.0f;
    for (RunnerId id : {RunnerId::Red, RunnerId::Green, RunnerId::Cyan}) {
      EXPECT_EQ(RunnerOf(f.field, id).score, id == c.scorer ? expected_points : 0.0f);
    }
    const Target& moved = TargetOf(f.field, c.moved);
    const Target& kept = TargetOf(f.field, c.moved == TargetId::Small ? TargetId::Large : TargetId::Small);
    EXPECT_NE(moved.x, c.moved == TargetId::Small ? 300.0f : 100.0f);
    EXPECT_EQ(kept.x, c.moved == TargetId::Small ? 100.0f : 300.0f);
  }
}

TEST(Tick, AHitTickGoesNoFurther) {
  PlayFixture f;
  DrawTargets(f.machine, f.field);
  // The index counts from 1: 4 stands for trail[3], where an ordinary tick would store the head.
  // After the hit it is 1, so the next tick stores in trail[0].
  f.field.trail_index = 4;
  // With a sideways speed of -1, a 'w' that was read would show as +1.
  Place(f.red(), 300, 207, -1, 1);
  f.red().trail[3] = {20, 20};
  f.red().score = 60;  // already past the score to reach
  DeliverKey(f.machine, 0, Key::Ordinary('w'));
  EXPECT_EQ(PlayTick(f.machine, f.game), std::nullopt);
  EXPECT_EQ(f.red().score, 62.0f);
  EXPECT_EQ(f.red().trail[3], (Point{20, 20})) << "nothing stored";
  EXPECT_EQ((Point{f.red().x, f.red().y}), (Point{300, 207})) << "nothing moved";
  EXPECT_EQ(f.red().vx, -1.0f) << "no key read";
  // The key may still be on its way or already in the buffer; the sum covers both.
  EXPECT_EQ(f.machine.keyboard.arriving.size() + f.machine.keyboard.buffer.size(), 1u);
  EXPECT_EQ(f.field.trail_index, 1) << "a new cycle";
  EXPECT_TRUE(RowOneIsBlank(f)) << "no score line";

  // The next tick draws the head again on the same spot, stores it, and ends the match.
  EXPECT_EQ(PlayTick(f.machine, f.game), PlayOutcome::MatchOver);
  EXPECT_EQ(f.red().trail[0], (Point{300, 207}));
  EXPECT_EQ(f.red().vx, -1.0f) << "the match ends before the key read";
}

TEST(Tick, OnlyAScorePastTheScoreToReachEndsTheMatch) {
  PlayFixture f;
  f.game.settings.score_to_reach = 2;
  // Equal to the score to reach is not enough; 3 is the first whole score past 2.
  f.green().score = 2;
  EXPECT_EQ(PlayTick(f.machine, f.game), std::nullopt);
  f.green().score = 3;
  EXPECT_EQ(PlayTick(f.machine, f.game), PlayOutcome::MatchOver);
}

TEST(Tick, TheFinalHitHasItsBurstAndANewCycleBeforeTheMatchEnds) {
  PlayFixture f;
  f.game.settings.score_to_reach = 2;
  f.red().score = 1;
  DrawTargets(f.machine, f.field);
  Place(f.red(), 300, 207);
  // Taken just before the tick, so that the twin can replay exactly the draws the tick makes.
  const std::uint32_t state = f.machine.random.state;

  EXPECT_EQ(PlayTick(f.machine, f.game), std::nullopt) << "3 > 2, but the hit tick makes no test";
  EXPECT_EQ(f.red().score, 3.0f);
  Machine twin;
  twin.random.state = state;
  // 522 draws in all. Comparing the end states checks the number of draws without looking at the
  // values drawn.
  for (int i = 0; i < 3 + 519; ++i) RandomUnit(twin);
  EXPECT_EQ(f.machine.random.state, twin.random.state) << "the three draws of the hit and the 519 sparks";
  const Target& moved = f.field.small_target;
  EXPECT_EQ(f.At(RoundToInt(moved.x), RoundToInt(moved.y)), 3) << "the moved target is drawn";

  EXPECT_EQ(PlayTick(f.machine, f.game), PlayOutcome::MatchOver);
  // The tick that ends the match still moves red, from 300 to 301, before it returns.
  EXPECT_EQ(f.red().x, 301.0f);
  EXPECT_TRUE(RowOneIsBlank(f)) << "the score line still shows the scores from before";
}

TEST(Tick, TwoRunnersOnTargetsScoreOneAfterTheOther) {
  // On different targets: green scores in the first tick after red's burst.
  PlayFixture f;
  DrawTargets(f.machine, f.field);
  Place(f.red(), 300, 207);
  Place(f.green(), 100, 162);
  PlayTick(f.machine, f.game);
  EXPECT_EQ(f.red().score, 2.0f);
  EXPECT_EQ(f.green().score, 0.0f);
  PlayTick(f.machine, f.game);
  EXPECT_EQ(f.green().score, 1.0f);
  EXPECT_EQ(f.red().x, 300.0f) << "the second hit tick goes no further either";

  // On the same target: it has moved away, and green gets nothing.
  PlayFixture g;
  DrawTargets(g.machine, g.field);
  Place(g.red(), 300, 207);
  Place(g.green(), 300, 210);
  PlayTick(g.machine, g.game);
  PlayTick(g.machine, g.game);
  EXPECT_EQ(g.red().score, 2.0f);
  EXPECT_EQ(g.green().score, 0.0f);
  // Green stood still in red's hit tick and moved once in the second, which was an ordinary one.
  EXPECT_EQ(g.green().x, 301.0f);
}

TEST(Steer, EachKeyFlipsItsOwnRunnerOnly) {
  struct Case {
    KeyCode key;
    RunnerId runner;
    bool flips_vx;
  };
  const Case cases[] = {
      {"w", RunnerId::Red, true},    {"q", RunnerId::Red, false},  {"s", RunnerId::Green, true},
      {"a", RunnerId::Green, false}, {"x", RunnerId::Cyan, true},  {"z", RunnerId::Cyan, false},
  };
  for (const Case& c : cases) {
    PlayFixture f;
    DeliverKey(f.machine, 0, Key::Ordinary(static_cast<std::uint8_t>(c.key[0])));
    PlayTick(f.machine, f.game);
    for (RunnerId id : {RunnerId::Red, RunnerId::Green, RunnerId::Cyan}) {
      const Runner& runner = RunnerOf(f.field, id);
      // All three runners are checked for each key, so a key that also reached another runner
      // would fail here.
      const bool flipped = id == c.runner;
      EXPECT_EQ(runner.vx, flipped && c.flips_vx ? -1.0f : 1.0f) << c.key;
      EXPECT_EQ(runner.vy, flipped && !c.flips_vx ? -1.0f : 1.0f) << c.key;
    }
  }
}

TEST(Steer, KeysAreCaseSensitiveAndOthersAreIgnored) {
  for (std::uint8_t key : {'W', 'Q', 'k', ' '}) {
    PlayFixture f;
    DeliverKey(f.machine, 0, Key::Ordinary(key));
    PlayTick(f.machine, f.game);
    // Both speeds start at 1. One flip would make the sum 0, and two would make it -2.
    for (const Runner& runner : f.field.runners) EXPECT_EQ(runner.vx + runner.vy, 2.0f) << key;
  }
}

TEST(Steer, AKeyTwoPlayersChoseFlipsBoth) {
  PlayFixture f;
  f.green().up_down_key = "w";
  // An extended key is read as two characters, a 0 and its scan code. Hexadecimal 48 is the 72
  // delivered below, and the second tick takes it.
  f.cyan().sideways_key = KeyCode{'\0', '\x48'};
  f.red().up_down_key = KeyCode{'\0', '\x48'};
  DeliverKey(f.machine, 0, Key::Ordinary('w'));
  DeliverKey(f.machine, 0, Key::Extended(72));
  PlayTick(f.machine, f.game);
  EXPECT_EQ(f.red().vx, -1.0f);
  EXPECT_EQ(f.green().vy, -1.0f);
  EXPECT_EQ(f.green().vx, 1.0f);
  PlayTick(f.machine, f.game);
  EXPECT_EQ(f.red().vy, -1.0f);
  EXPECT_EQ(f.cyan().vx, -1.0f);
}

TEST(Steer, OneKeyIsTakenPerTick) {
  PlayFixture f;
  TypeText(f.machine, 0, "ww");
  PlayTick(f.machine, f.game);
  EXPECT_EQ(f.red().vx, -1.0f);
  PlayTick(f.machine, f.game);
  EXPECT_EQ(f.red().vx, 1.0f);
  // No key is left by now, so the speed stays as the second 'w' set it.
  PlayTick(f.machine, f.game);
  EXPECT_EQ(f.red().vx, 1.0f);
}

// The order is move, key, wall. At the left wall x goes from 6 to 4, 'w' turns -2 into 2, and the
// wall, finding 4 below 5, sets 1. If the key came after the wall, the result would be -1.
TEST(Bounce, AWallUndoesAFlipOfTheSameTickAndSetsMagnitudeOne) {
  struct Case {
    const char* wall;
    Point at;
    Point velocity;
    char key;
    Point expected_velocity;
  };
  const Case cases[] = {
      {"left", {6, 240}, {-2, 1}, 'w', {1, 1}},
      {"right", {622, 240}, {-1, 1}, 'w', {-1, 1}},
      {"top", {320, 6}, {1, -2}, 'q', {1, 1}},
      {"bottom", {320, 472}, {1, -1}, 'q', {1, -1}},
  };
  for (const Case& c : cases) {
    PlayFixture f;
    Place(f.red(), c.at.x, c.at.y, c.velocity.x, c.velocity.y);
    DeliverKey(f.machine, 0, Key::Ordinary(static_cast<std::uint8_t>(c.key)));
    PlayTick(f.machine, f.game);
    EXPECT_EQ((Point{f.red().vx, f.red().vy}), c.expected_velocity) << c.wall;
  }
}

TEST(Bounce, TheComparisonsAreStrict) {
  // Both runners stand exactly on the limits, 5 and 5 or 620 and 470, and head outwards. They keep
  // their speeds, since only a position beyond a limit turns them.
  for (auto [x, y, vx, vy] : {std::tuple{5.0f, 5.0f, -1.0f, -1.0f}, {620.0f, 470.0f, 1.0f, 1.0f}}) {
    Runner runner{.x = x, .y = y, .vx = vx, .vy = vy};
    BounceOffWalls(runner);
    EXPECT_EQ(runner.vx, vx);
    EXPECT_EQ(runner.vy, vy);
  }
}

TEST(Bounce, ADoubleSpeedLastsUntilAWall) {
  PlayFixture f;
  Place(f.red(), 600, 240, 2, 1);
  DeliverKey(f.machine, 0, Key::Ordinary('w'));
  int ticks = 0;
  // The first tick moves red to 602 and flips its speed to -2. Another 299 ticks bring it to 4,
  // past the left limit, so the loop ends after 300; the bound of 400 only keeps a failure from
  // looping forever.
  while (f.red().vx != 1.0f && ticks < 400) {
    EXPECT_EQ(f.red().vx, ticks == 0 ? 2.0f : -2.0f);
    PlayTick(f.machine, f.game);
    ++ticks;
  }
  EXPECT_EQ(f.red().vx, 1.0f);
  EXPECT_LT(f.red().x, 5.0f);
  EXPECT_EQ(f.red().score, 0.0f) << "the path stayed clear of the targets";
}

TEST(Tick, FirstRoundCyanLeavesTheTopCornerDownwards) {
  // The second draw of the round start is cyan's vertical speed: -2, then -1.
  for (std::uint32_t state : {testing::StateWithHalves(false, true, false), testing::StateWithHalves(false, false, false)}) {
    PlayFixture f;
    Place(f.cyan(), 0, 0, 0, 0);
    // Has to be set before the round starts, since the starting speeds are drawn from it.
    f.machine.random.state = state;
    StartRound(f.machine, f.game);
    const float start_vy = f.cyan().vy;
    std::vector<float> heights;
    for (int i = 0; i < 4; ++i) {
      // Recorded before the tick, so the first height is the starting place. From -2 the wall sets
      // the speed to 1 at once, which gives 0, -2, -1, 0.
      heights.push_back(f.cyan().y);
      PlayTick(f.machine, f.game);
    }
    const std::vector<float> expected =
        start_vy == -1.0f ? std::vector<float>{0, -1, 0, 1} : std::vector<float>{0, -2, -1, 0};
    EXPECT_EQ(heights, expected) << state;
    EXPECT_EQ(f.cyan().vy, 1.0f);
    EXPECT_EQ(f.cyan().x, 4.0f);
  }
}

}  // namespace
}  // namespace vingurkas
