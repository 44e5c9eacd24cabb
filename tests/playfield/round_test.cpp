#include <gtest/gtest.h>

#include "support/play_test_support.h"
#include "playfield/play_round.h"

namespace vingurkas {
namespace {

using testing::Place;
using testing::PlayFixture;

// A round after Reconfigure: what the last round left carries over, and a score already
// past the new score to reach ends the match at the first tick that ends normally.
TEST(PlayRound, ASecondRoundGoesOnFromWhatTheFirstLeft) {
  PlayFixture f;
  FillBox(f.machine, 0, 0, 639, 479, 13);
  Place(f.cyan(), 333, 222, -1, 1);
  f.red().trail[0] = {310, 207};    // inside the small target at its start place
  f.green().trail[0] = {120, 160};  // inside the large one
  f.field.small_target.fill_color = 5;
  f.field.large_target.fill_color = 9;
  f.red().score = 7;
  f.green().score = 3;
  f.game.settings.score_to_reach = 5;

  EXPECT_EQ(PlayRound(f.machine, f.game), PlayOutcome::MatchOver);

  // The old circles are erased even over the targets just drawn in their old fills.
  for (auto [x, y] : {std::pair{309, 207}, {311, 207}, {310, 206}, {310, 208}}) EXPECT_EQ(f.At(x, y), 0);
  EXPECT_EQ(f.At(310, 207), 5);
  EXPECT_EQ(f.At(320, 209), 5);
  for (auto [x, y] : {std::pair{119, 160}, {121, 160}, {120, 159}, {120, 161}}) EXPECT_EQ(f.At(x, y), 0);
  EXPECT_EQ(f.At(130, 170), 9);
  // Cyan's head was drawn where it stopped.
  for (auto [x, y] : {std::pair{332, 222}, {334, 222}, {333, 221}, {333, 223}}) EXPECT_EQ(f.At(x, y), 11);
  EXPECT_EQ(f.cyan().x, 334.0f);
  EXPECT_EQ(f.red().trail[0], (Point{100, 100}));
  EXPECT_EQ(f.red().score, 7.0f);
  EXPECT_EQ(f.green().score, 3.0f);
  for (int x = 0; x < 640; ++x) ASSERT_NE(f.At(x, 3), 6) << "no score line in the tick that ends the match";
}

}  // namespace
}  // namespace vingurkas
