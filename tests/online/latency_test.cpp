// Two live seats at play pace and the relay's rules, joined by a simulated network whose
// messages take a seeded, uneven while each way, all in virtual time: a round trip below
// the input delay must never hold a seat back once the session runs; one above it holds
// them, and in both every key keeps the stamp it asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iostream>
#include <memory>
#include <random>
#include <variant>

#include "online/peer_session.h"
#include "online/session.h"

namespace vingurkas::online {
namespace {

constexpr VirtualTime kMs = kBaseRateHz / 1000;

// One direction of a link: what is sent arrives `base` plus up to `jitter` later, never
// before what was sent ahead of it.
using Message = std::variant<Horizon, AskKey, Keys, Frontier>;

class Wire {
 public:
  Wire(int base_ms, int jitter_ms, std::uint32_t seed) : base_(base_ms), jitter_(0, jitter_ms), random_(seed) {}
  void Send(VirtualTime now, Message message) {
    last_due_ = std::max(last_due_, now + static_cast<VirtualTime>(base_ + jitter_(random_)) * kMs);
    queue_.emplace_back(last_due_, std::move(message));
  }
  template <typename Take>
  void Deliver(VirtualTime now, Take take) {
    while (!queue_.empty() && queue_.front().first <= now) {
      take(queue_.front().second);
      queue_.pop_front();
    }
  }

 private:
  int base_;
  std::uniform_int_distribution<int> jitter_;
  std::mt19937 random_;
  VirtualTime last_due_ = 0;
  std::deque<std::pair<VirtualTime, Message>> queue_;
};

struct Path {
  const char* name;
  int base_ms;  // each way
  int jitter_ms;
  int delay_ms;
  bool held_back;
};

void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

class LiveSeatsOverASlowPath : public ::testing::TestWithParam<Path> {};

TEST_P(LiveSeatsOverASlowPath, AreHeldBackOnlyWhenTheRoundTripExceedsTheInputDelay) {
  const Path& path = GetParam();
  SessionOptions options;
  options.seats = 2;
  options.wait = true;
  options.delay = static_cast<VirtualTime>(path.delay_ms) * kMs;
  Session relay(options);

  struct Seat {
    PeerId id;
    std::unique_ptr<PeerSession> peer;
    Wire up, down;
    VirtualTime now = 0;  // its program's virtual time; the wall's when nothing holds it
    VirtualTime lost = 0;  // virtual time it spent waiting on the frontier after the start
    std::vector<AskKey> asked;
  };
  std::vector<Seat> seats;
  for (std::uint32_t i = 0; i < 2; ++i) {
    const PeerId id = relay.Join(Role::Seat, TimeOfDay{12, 0, 0, 0});
    seats.push_back(Seat{id, nullptr, {path.base_ms, path.jitter_ms, 2 * i + 1}, {path.base_ms, path.jitter_ms, 2 * i + 2}, 0, 0, {}});
  }
  for (Seat& seat : seats) seat.peer = std::make_unique<PeerSession>(relay.WelcomeFor(seat.id), std::vector<StampedKey>{});

  const VirtualTime started = kBaseRateHz;  // by then every seat has had its first frontier
  for (VirtualTime wall = kMs; wall <= 20 * kBaseRateHz; wall += kMs) {
    for (Seat& seat : seats) {
      seat.up.Deliver(wall, [&](const auto& message) {
        std::visit(
            [&](const auto& m) {
              if constexpr (std::is_same_v<std::decay_t<decltype(m)>, Horizon> ||
                            std::is_same_v<std::decay_t<decltype(m)>, AskKey>) {
                EXPECT_FALSE(relay.Take(seat.id, m));
              }
            },
            message);
      });
    }
    const Broadcast broadcast = relay.Advance();
    for (Seat& seat : seats) {
      if (!broadcast.keys.empty()) seat.down.Send(wall, Keys{broadcast.keys});
      if (broadcast.frontier) seat.down.Send(wall, *broadcast.frontier);
      seat.down.Deliver(wall, [&](const auto& message) {
        std::visit(
            [&](const auto& m) {
              if constexpr (std::is_same_v<std::decay_t<decltype(m)>, Keys> ||
                            std::is_same_v<std::decay_t<decltype(m)>, Frontier>) {
                EXPECT_TRUE(seat.peer->Take(m));
              }
            },
            message);
      });
      // At play pace a program moves on with the wall, as far as the frontier lets it.
      const VirtualTime wanted = seat.now + kMs;
      const bool waiting = wanted > seat.peer->FrontierAt();
      if (waiting && wall > started) seat.lost += wanted - std::max(seat.now, seat.peer->FrontierAt());
      seat.now = std::min(wanted, std::max(seat.now, seat.peer->FrontierAt()));
      // A player presses a key every quarter of a second of the game.
      if (!waiting && seat.now % (250 * kMs) < kMs) seat.peer->Press(seat.now, Key::Ordinary('q'));
      const SeatReport report = seat.peer->Report(seat.now, waiting);
      for (const AskKey& ask : report.asks) {
        seat.asked.push_back(ask);
        seat.up.Send(wall, ask);
      }
      if (report.horizon) seat.up.Send(wall, *report.horizon);
    }
  }

  for (const Seat& seat : seats) {
    if (path.held_back) {
      EXPECT_GT(seat.lost, kBaseRateHz) << "seat " << relay.SeatOf(seat.id);
    } else {
      EXPECT_EQ(seat.lost, 0u) << "seat " << relay.SeatOf(seat.id);
    }
    // Every key the seat asked for and the frontier has passed is logged at its stamp.
    std::vector<VirtualTime> logged;
    for (const LoggedKey& key : relay.Log()) {
      if (key.seat == relay.SeatOf(seat.id)) logged.push_back(key.at);
    }
    ASSERT_FALSE(logged.empty());
    ASSERT_LE(logged.size(), seat.asked.size());
    for (std::size_t i = 0; i < logged.size(); ++i) EXPECT_EQ(logged[i], seat.asked[i].at) << i;
    std::cout << path.name << ": seat " << relay.SeatOf(seat.id) << " waited " << seat.lost * 1000 / kBaseRateHz
              << " ms of 19 s, " << logged.size() << " keys logged\n";
  }
}

INSTANTIATE_TEST_SUITE_P(RoundTrips, LiveSeatsOverASlowPath,
                         ::testing::Values(Path{"BelowTheInputDelay", 8, 12, 60, false},
                                           Path{"AboveTheInputDelay", 40, 20, 60, true}),
                         [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vingurkas::online
