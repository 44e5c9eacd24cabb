// The roster's pace: every change reaches the peers, but not every step of a crowd's.
#include "server/roster_pacer.h"

#include <gtest/gtest.h>

namespace vingurkas::server {
namespace {

using online::Roster;
using online::SeatState;

TEST(RosterPacer, SendsAChangeAtOnceThenAtMostOnceAnIntervalAndAlwaysTheLast) {
  using std::chrono::milliseconds;
  RosterPacer pacer(milliseconds(250));
  const RosterPacer::Clock::time_point t0{};
  const auto watching = [](std::uint16_t watchers) { return Roster{{SeatState::Playing}, watchers}; };

  EXPECT_EQ(pacer.Due(watching(0), t0), watching(0)) << "the first roster goes out at once";
  EXPECT_FALSE(pacer.Due(watching(0), t0 + milliseconds(500))) << "no change, nothing sent";
  EXPECT_EQ(pacer.Due(watching(1), t0 + milliseconds(600)), watching(1)) << "a change after a quiet spell goes at once";

  // A hundred watchers come and go within the next interval: nothing goes out until it
  // has passed, and then only where they ended.
  int sent = 0;
  for (int i = 1; i <= 100; ++i) {
    if (pacer.Due(watching(static_cast<std::uint16_t>(1 + i % 7)), t0 + milliseconds(600 + i))) ++sent;
  }
  EXPECT_EQ(sent, 0);
  ASSERT_TRUE(pacer.HeldUntil());
  EXPECT_EQ(*pacer.HeldUntil(), t0 + milliseconds(850));
  EXPECT_EQ(pacer.Due(watching(1 + 100 % 7), *pacer.HeldUntil()), watching(1 + 100 % 7));
  EXPECT_FALSE(pacer.HeldUntil());

  // Changed and changed back before the interval passed: the peers already have it.
  EXPECT_FALSE(pacer.Due(watching(9), t0 + milliseconds(900)));
  EXPECT_TRUE(pacer.HeldUntil());
  EXPECT_FALSE(pacer.Due(watching(1 + 100 % 7), t0 + milliseconds(1100)));
  EXPECT_FALSE(pacer.HeldUntil());
}

}  // namespace
}  // namespace vingurkas::server
