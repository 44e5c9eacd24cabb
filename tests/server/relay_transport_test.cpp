// The relay's transport: what it notices of links that go quiet, and how it sends.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/relay.h"
#include "support/raw_peer_test_support.h"
#include "support/relay_in_process_test_support.h"

namespace vingurkas::server {
namespace {

using online::PeerMessage;
using online::Role;
using online::SeatState;
using testing::HelloFrom;
using testing::NextOf;
using testing::RawPeer;
using testing::RelayInProcess;
using testing::TypeKeys;

// Far past the grace these tests give, far short of the twenty seconds a dead link
// used to be kept: a read that waits this long has missed the event.
constexpr auto kPatience = std::chrono::seconds(15);

RelayOptions TwoSeats() {
  RelayOptions options;
  options.port = 0;
  options.session.seats = 2;
  options.session.start = TimeOfDay{8, 30, 0, 0};
  options.grace_ms = 500;
  return options;
}

TEST(RelayTransport, AQuietPeerIsNoticedWithinTheGraceAndTheGameGoesOn) {
  const struct {
    const char* name;
    Role role;
    bool reads;  // a peer that reads answers the relay's pings
    SeatState seat_two;  // where the roster ends for seat 2
    std::uint16_t watchers;
  } rows[] = {
      // Its link is alive; it only holds the frontier, so it is away and keeps its link.
      {"a seat that never moves its horizon", Role::Seat, true, SeatState::Away, 0},
      // It answers no ping: its link is dropped, and its seat is gone once the grace is over.
      {"a seat whose program is frozen", Role::Seat, false, SeatState::Gone, 0},
      {"a watcher whose program is frozen", Role::Watcher, false, SeatState::Open, 0},
  };
  for (const auto& row : rows) {
    const RelayOptions options = TwoSeats();
    RelayInProcess relay(options);
    ASSERT_TRUE(relay.Listening()) << relay.Log();
    RawPeer one(relay.Port(), relay.Target(), kPatience);
    one.Send(HelloFrom(Role::Seat));
    ASSERT_TRUE(NextOf<online::Welcome>(one)) << row.name;
    RawPeer quiet(relay.Port(), relay.Target(), std::chrono::minutes(1));
    quiet.Send(HelloFrom(row.role));
    std::thread reader;
    if (row.reads) reader = std::thread([&quiet] { quiet.LastWord(); });
    // Seat 1 waits at the frontier for the delay's worth of its own time.
    const VirtualTime waits_at = options.session.delay;
    one.Send(Encode(PeerMessage{online::Horizon{waits_at}}));

    bool quiet_was_in = false;
    bool went_on = false;
    bool ended_as_expected = false;
    while (!(went_on && ended_as_expected)) {
      const std::optional<online::RelayMessage> message = one.Next();
      if (!message) break;
      if (const auto* frontier = std::get_if<online::Frontier>(&*message)) went_on |= frontier->at >= waits_at;
      if (const auto* roster = std::get_if<online::Roster>(&*message)) {
        const bool in = roster->seats[1] == SeatState::Playing || roster->watchers == 1;
        quiet_was_in |= in;
        ended_as_expected = quiet_was_in && !in && roster->seats[1] == row.seat_two && roster->watchers == row.watchers;
      }
    }
    EXPECT_TRUE(went_on) << row.name << ": the frontier stayed where the quiet peer held it";
    EXPECT_TRUE(ended_as_expected) << row.name << "\n" << relay.Log();
    relay.Finish();
    if (reader.joinable()) reader.join();
  }
}

TEST(RelayTransport, APeerPastTheConnectionCapIsToldTheRelayIsFull) {
  RelayOptions options;
  options.port = 0;
  options.max_links = 1;
  RelayInProcess relay(options);
  ASSERT_TRUE(relay.Listening()) << relay.Log();
  RawPeer first(relay.Port(), relay.Target());
  first.Send(HelloFrom(Role::Seat));
  ASSERT_TRUE(NextOf<online::Welcome>(first));
  RawPeer second(relay.Port(), relay.Target());
  EXPECT_FALSE(second.Upgraded());
  EXPECT_EQ(second.Status(), 503u);
  EXPECT_EQ(second.Body(), "the relay is full\n");
}

TEST(RelayTransport, ALateWatcherGetsALogLongerThanTheSendCapInPiecesAsItReads) {
  RelayOptions options;
  options.port = 0;
  options.session.seats = 1;
  options.session.start = TimeOfDay{8, 30, 0, 0};
  // Room for a lot of keys between two horizons.
  options.session.delay = 10 * kBaseRateHz;
  RelayInProcess relay(options);
  ASSERT_TRUE(relay.Listening()) << relay.Log();
  RawPeer seat(relay.Port(), relay.Target());
  seat.Send(HelloFrom(Role::Seat));
  ASSERT_TRUE(NextOf<online::Welcome>(seat));
  // About 1.1 MB of Keys messages, past the 1 MiB a peer may have waiting.
  const std::vector<online::LoggedKey> typed = TypeKeys(seat, 100'000);

  RawPeer watcher(relay.Port(), relay.Target());
  watcher.Send(HelloFrom(Role::Watcher));
  ASSERT_TRUE(NextOf<online::Welcome>(watcher));
  std::vector<online::LoggedKey> got;
  std::optional<online::Frontier> frontier;
  std::string end;
  while (const std::optional<online::RelayMessage> message = watcher.Next()) {
    if (const auto* keys = std::get_if<online::Keys>(&*message)) got.insert(got.end(), keys->keys.begin(), keys->keys.end());
    if (const auto* at = std::get_if<online::Frontier>(&*message)) frontier = *at;
    if (const auto* ended = std::get_if<online::End>(&*message)) end = ended->reason;
    if (frontier || !end.empty()) break;
  }
  EXPECT_EQ(end, "");
  EXPECT_TRUE(got == typed) << got.size() << " keys of " << typed.size();
  ASSERT_TRUE(frontier) << "the frontier comes once the log is in";
  EXPECT_GT(frontier->at, typed.back().at);
}

TEST(RelayTransport, PeersThatDoNotReadAreDroppedBeforeAllTheirMessagesTogetherPassTheRelaysBound) {
  RelayOptions options;
  options.port = 0;
  options.session.seats = 1;
  options.session.start = TimeOfDay{8, 30, 0, 0};
  options.session.delay = 10 * kBaseRateHz;
  // Each reader alone stays far below the 1 MiB one peer may have waiting; only the
  // bound for all of them together can drop them. Nor may the pings do it first.
  options.max_waiting_bytes = 64 << 10;
  options.grace_ms = 60'000;
  RelayInProcess relay(options);
  ASSERT_TRUE(relay.Listening()) << relay.Log();
  RawPeer seat(relay.Port(), relay.Target());
  seat.Send(HelloFrom(Role::Seat));
  ASSERT_TRUE(NextOf<online::Welcome>(seat));
  constexpr int kSleepers = 4;
  std::vector<std::unique_ptr<RawPeer>> sleepers;
  for (int i = 0; i < kSleepers; ++i) {
    sleepers.push_back(std::make_unique<RawPeer>(relay.Port(), relay.Target(), std::chrono::seconds(5), 4096));
    sleepers.back()->Send(HelloFrom(Role::Watcher));
  }
  // About 1 MB for each sleeper: past what the system holds for it, short of the 1 MiB
  // one peer may have waiting in the relay.
  TypeKeys(seat, 90'000);
  relay.Finish();
  std::size_t dropped = 0;
  for (std::size_t at = relay.Log().find(": too slow to follow the session"); at != std::string::npos;
       at = relay.Log().find(": too slow to follow the session", at + 1)) {
    ++dropped;
  }
  EXPECT_EQ(dropped, static_cast<std::size_t>(kSleepers)) << "the sleepers, and not the seat that reads\n" << relay.Log();
}

}  // namespace
}  // namespace vingurkas::server
