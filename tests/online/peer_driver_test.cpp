#include "online/peer_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "services/machine.h"
#include "services/program.h"
#include "support/memory_relay_test_support.h"

namespace vingurkas::online {
namespace {

using testing::MemoryLink;
using testing::MemoryRelay;

constexpr VirtualTime kMs = kBaseRateHz / 1000;
// The program's steady work between two looks at the clock.
constexpr VirtualTime kStep = kMs / 10;

SessionOptions TwoSeats() {
  SessionOptions options;
  options.seats = 2;
  options.start = TimeOfDay{12, 0, 0, 0};
  return options;
}

// Two seats on the memory relay: seat 1 for the peer under test, seat 2 played by the
// test, its horizon moving on 20 ms at each step.
struct TwoSeatRelay {
  TwoSeatRelay() : relay(TwoSeats()), seat_one(relay.Connect(Role::Seat)), seat_two(relay.Connect(Role::Seat)) {}
  void StepSeatTwo() {
    two_at += 20 * kMs;
    seat_two.Send(Horizon{two_at});
  }
  MemoryRelay relay;
  MemoryLink& seat_one;
  MemoryLink& seat_two;
  VirtualTime two_at = 0;
};

std::vector<StampedKey> KeysEvery300Ms(int count) {
  std::vector<StampedKey> keys;
  for (int i = 1; i <= count; ++i) keys.push_back({VirtualTime(i) * 300 * kMs, Key::Ordinary(static_cast<std::uint8_t>('a' + i))});
  return keys;
}

// A headless peer on a link of the memory relay: the headless host, its sync points held
// to the driver, running a program that only works until the host stops it.
struct HeadlessPeerRun {
  HeadlessPeerRun(MemoryLink& peer_link, const std::vector<StampedKey>& script, double until_seconds)
      : link(peer_link), driver(link, PeerSession(*link.LastWelcome(), script)), host(HostOptions{}, Limit(until_seconds), {}) {
    host.LimitSyncPoints(&driver);
  }

  static HeadlessOptions Limit(double seconds) {
    HeadlessOptions options;
    options.until = static_cast<VirtualTime>(seconds * static_cast<double>(kBaseRateHz));
    return options;
  }

  ProgramResult Run() {
    driver.Begin(machine);
    host.Begin(machine);
    result = RunProgram(machine, [](Machine& m) {
      for (;;) m.Charge(kStep);
    });
    problem = driver.Finish(result.at, result.kind != EndKind::Stopped);
    return result;
  }

  // The keys handed to the machine, in order.
  std::vector<StampedKey> Delivered() const {
    return std::vector<StampedKey>(machine.keyboard.arriving.begin(), machine.keyboard.arriving.end());
  }

  MemoryLink& link;
  PeerDriver driver;
  HeadlessHost host;
  Machine machine{TimeOfDay{12, 0, 0, 0}, &host};
  ProgramResult result;
  std::optional<std::string> problem;
};

std::vector<VirtualTime> Stamps(const std::vector<StampedKey>& keys) {
  std::vector<VirtualTime> stamps;
  for (const StampedKey& key : keys) stamps.push_back(key.at);
  return stamps;
}

std::vector<std::uint32_t> FingerprintSeconds(const std::vector<PeerMessage>& sent) {
  std::vector<std::uint32_t> seconds;
  for (const PeerMessage& message : sent) {
    if (const auto* fingerprint = std::get_if<Fingerprint>(&message)) seconds.push_back(fingerprint->second);
  }
  return seconds;
}

TEST(PeerDriver, RunsUpToTheFrontierAndTakesEveryKeyOfTheLogOnce) {
  TwoSeatRelay seats;
  const std::vector<StampedKey> script = KeysEvery300Ms(6);
  HeadlessPeerRun peer(seats.seat_one, script, 2.5);
  // Seat 2 moves on each time the peer waits, and types a key at 1.05 s.
  int waits = 0;
  seats.relay.between = [&] {
    ++waits;
    EXPECT_LE(peer.machine.Now(), peer.driver.FrontierAt() + kStep) << "ran past the frontier";
    if (seats.two_at == 980 * kMs) seats.seat_two.Send(AskKey{1050 * kMs, Key::Ordinary('z')});
    seats.StepSeatTwo();
  };
  const ProgramResult result = peer.Run();
  EXPECT_EQ(result.kind, EndKind::Stopped);
  EXPECT_EQ(peer.problem, std::nullopt);
  EXPECT_GT(waits, 100);
  std::vector<StampedKey> expected = script;
  expected.insert(expected.begin() + 3, StampedKey{1050 * kMs, Key::Ordinary('z')});
  EXPECT_EQ(Stamps(peer.Delivered()), Stamps(expected));
  EXPECT_EQ(FingerprintSeconds(seats.seat_one.Sent()), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(seats.relay.Refusals().empty());
  // Who is connected, as the relay said it, for the host to show.
  EXPECT_EQ(peer.driver.Presence(), (SessionRoster{{SeatPresence::Playing, SeatPresence::Playing}, 0}));
}

TEST(PeerDriver, BackFromADroppedLinkItSkipsTheResentLogResendsItsFingerprintsAndAsksAgainForWhatWasLost) {
  TwoSeatRelay seats;
  MemoryRelay& relay = seats.relay;
  MemoryLink& seat_one = seats.seat_one;
  const std::vector<StampedKey> script = KeysEvery300Ms(7);
  HeadlessPeerRun peer(seat_one, script, 2.5);
  int away_for = 0;
  bool dropped = false;
  bool pending_at_drop = false;
  std::size_t fingerprints_before = 0;
  relay.between = [&] {
    seats.StepSeatTwo();
    // Past the first second's fingerprint, with the key of 1.5 s asked for and not yet final.
    if (!dropped && relay.Session().FrontierAt() >= 1480 * kMs) {
      const auto& log = relay.Session().Log();
      pending_at_drop = std::none_of(log.begin(), log.end(), [](const LoggedKey& key) { return key.at == 1500 * kMs; });
      fingerprints_before = FingerprintSeconds(seat_one.Sent()).size();
      seat_one.Drop();
      dropped = true;
      away_for = 5;
    } else if (away_for > 0) {
      EXPECT_TRUE(peer.driver.RelayAway());
      EXPECT_EQ(peer.driver.WaitingFor(), 0) << "while away it waits for the relay alone";
      if (--away_for == 0) seat_one.Return();
    }
  };
  const ProgramResult result = peer.Run();
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(pending_at_drop);
  EXPECT_EQ(fingerprints_before, 1u);
  EXPECT_EQ(result.kind, EndKind::Stopped);
  EXPECT_EQ(peer.problem, std::nullopt);
  // Each key of the script once, in order: the key the drop lost was asked for again
  // (landing where the frontier let it), and the peer took the log as the relay holds
  // it, the resent part checked and skipped.
  std::vector<StampedKey> logged;
  for (const LoggedKey& key : relay.Session().Log()) logged.push_back({key.at, key.key});
  ASSERT_EQ(logged.size(), script.size());
  for (std::size_t i = 0; i < script.size(); ++i) {
    EXPECT_EQ(logged[i].key, script[i].key) << i;
    EXPECT_GE(logged[i].at, script[i].at) << i;
  }
  EXPECT_EQ(Stamps(peer.Delivered()), Stamps(logged));
  // To the relay the link that came back is a new peer: it heard second 1 again first.
  EXPECT_EQ(FingerprintSeconds(seat_one.Sent()), (std::vector<std::uint32_t>{1, 1, 2}));
  EXPECT_TRUE(relay.Refusals().empty());
}

TEST(PeerDriver, StopsTheRunWithTheReasonWhenTheRelayBreaksTheRulesOrGoes) {
  struct Case {
    const char* name;
    std::function<void(MemoryLink&)> relay_does;  // once the peer has reached 0.5 s
    std::string problem;
    bool timed;  // the problem names where the run stood
  };
  const Case cases[] = {
      {"keys out of order",
       [](MemoryLink& link) {
         link.Deliver(Keys{{LoggedKey{900 * kMs, 2, Key::Ordinary('x')}, LoggedKey{800 * kMs, 2, Key::Ordinary('y')}}});
       },
       "the relay broke the session's rules", true},
      {"a key behind the frontier",
       [](MemoryLink& link) { link.Deliver(Keys{{LoggedKey{100 * kMs, 2, Key::Ordinary('x')}}}); },
       "the relay broke the session's rules", true},
      {"the frontier going back", [](MemoryLink& link) { link.Deliver(Frontier{200 * kMs, 0}); },
       "the relay broke the session's rules", true},
      {"a roster of another session", [](MemoryLink& link) { link.Deliver(Roster{{SeatState::Playing}, 0}); },
       "the relay broke the session's rules", true},
      {"a welcome into another session",
       [](MemoryLink& link) {
         Welcome other = *link.LastWelcome();
         other.seats = 3;
         link.Deliver(other);
       },
       "the relay broke the session's rules", true},
      {"a resent log that differs",
       [](MemoryLink& link) {
         link.Deliver(*link.LastWelcome());
         link.Deliver(Keys{{LoggedKey{300 * kMs, 1, Key::Ordinary('q')}}});
       },
       "the relay's log after the rejoin differs from the one before", false},
      {"the session's end", [](MemoryLink& link) { link.Deliver(End{"the game went out of step"}); },
       "the game went out of step", false},
      {"the link lost", [](MemoryLink& link) { link.Lose(); }, "lost the relay", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoSeatRelay seats;
    HeadlessPeerRun peer(seats.seat_one, KeysEvery300Ms(3), 5);
    std::optional<VirtualTime> done_at;
    seats.relay.between = [&] {
      if (!done_at && peer.machine.Now() >= 500 * kMs) {
        c.relay_does(seats.seat_one);
        done_at = peer.machine.Now();
        return;
      }
      seats.StepSeatTwo();
    };
    const ProgramResult result = peer.Run();
    ASSERT_TRUE(done_at);
    // Stopped where it stood, at once.
    EXPECT_EQ(result.kind, EndKind::Stopped);
    EXPECT_EQ(result.at, *done_at);
    EXPECT_EQ(peer.problem, c.timed ? c.problem + " at " + FormatReportSeconds(*done_at) : c.problem);
  }
}

}  // namespace
}  // namespace vingurkas::online
