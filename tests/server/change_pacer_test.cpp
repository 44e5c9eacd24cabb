// The pace of what says where things stand: every change reaches the peers, but not
// every step of a crowd's or of the seats' horizons.
#include "server/change_pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "online/protocol.h"

namespace vingurkas::server {
namespace {

using online::Roster;
using online::SeatState;

TEST(ChangePacer, SendsAChangeAtOnceThenAtMostOnceAnIntervalAndAlwaysTheLast) {
  using std::chrono::milliseconds;
  ChangePacer<Roster> pacer(milliseconds(250));
  const ChangePacer<Roster>::Clock::time_point t0{};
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

TEST(ChangePacer, AFrontierMovingWithEveryHorizonGoesOutOnceAnIntervalButAtOnceWithKeys) {
  // Three seats reporting out of phase move the frontier every 3 1/3 ms; the seats hear
  // of it at most once a refresh, always of the last one, and at once when keys go with it.
  using std::chrono::microseconds;
  const auto refresh = microseconds(1'000'000 / 60);
  ChangePacer<online::Frontier> pacer(refresh);
  const ChangePacer<online::Frontier>::Clock::time_point t0{};
  std::vector<online::Frontier> sent;
  std::vector<std::chrono::microseconds> sent_at;
  std::optional<ChangePacer<online::Frontier>::Clock::time_point> look_again;
  VirtualTime frontier = 0;
  for (int move = 0; move < 300; ++move) {
    const auto now = t0 + microseconds(move * 10'000 / 3);
    // The relay's timer: a held frontier goes out when its interval has passed.
    if (look_again && *look_again <= now) {
      if (auto due = pacer.Due({frontier, 0}, *look_again)) {
        sent.push_back(*due);
        sent_at.push_back(std::chrono::duration_cast<microseconds>(*look_again - t0));
      }
    }
    frontier += 3;
    const bool keys = move == 100 || move == 101;
    if (auto due = pacer.Due({frontier, 0}, now, keys)) {
      sent.push_back(*due);
      sent_at.push_back(std::chrono::duration_cast<microseconds>(now - t0));
    }
    look_again = pacer.HeldUntil();
  }
  // A second of moves: about one a refresh, plus the two that rode with keys.
  EXPECT_GE(sent.size(), 55u);
  EXPECT_LE(sent.size(), 62u);
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_GT(sent[i].at, sent[i - 1].at) << "only a frontier that has moved";
  }
  int early = 0;
  for (std::size_t i = 1; i < sent_at.size(); ++i) early += sent_at[i] - sent_at[i - 1] < refresh;
  EXPECT_EQ(early, 2) << "only the frontiers that went with keys come sooner than a refresh";
  // The last move is held; the timer sends it, so the peers end where the relay stands.
  ASSERT_TRUE(look_again);
  EXPECT_EQ(pacer.Due({frontier, 0}, *look_again)->at, frontier);
  EXPECT_FALSE(pacer.Due({frontier, 0}, *look_again + refresh)) << "not sent twice";
  EXPECT_EQ(pacer.Due({frontier, 1}, *look_again + refresh)->waiting_for, 1) << "who it waits for is part of it";
}

}  // namespace
}  // namespace vingurkas::server
