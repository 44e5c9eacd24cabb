// Who is connected, as the relay tells every peer: a newcomer hears it with its welcome,
// and everyone hears it again as seats come, drop, are given up after the grace, and as
// a crowd of watchers comes and goes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "online/protocol.h"
#include "support/processes_test_support.h"
#include "support/raw_peer_test_support.h"

namespace vingurkas::online {
namespace {

using testing::HelloFrom;
using testing::RawPeer;
using testing::RelayProgram;
using testing::ScratchDir;

// Reads `peer`'s messages until a roster equal to `wanted` comes; false when the link
// ends or falls silent first. The rosters on the way go to `heard`.
bool HearsRoster(RawPeer& peer, const Roster& wanted, std::vector<Roster>* heard = nullptr) {
  for (std::optional<RelayMessage> message = peer.Next(); message; message = peer.Next()) {
    const auto* roster = std::get_if<Roster>(&*message);
    if (roster == nullptr) continue;
    if (heard) heard->push_back(*roster);
    if (*roster == wanted) return true;
  }
  return false;
}

TEST(RelayRoster, FollowsSeatsAndWatchersAsTheyComeDropAndAreGivenUp) {
  using enum SeatState;
  ScratchDir dir;
  RelayProgram relay(dir, {"--seats", "2"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  const std::string target = "/" + relay.Key();

  RawPeer one(relay.Port(), target);
  one.Send(HelloFrom(Role::Seat));
  const std::optional<RelayMessage> welcome = one.Next();
  ASSERT_TRUE(welcome && std::holds_alternative<Welcome>(*welcome));
  ASSERT_TRUE(HearsRoster(one, {{Playing, Open}, 0}));

  RawPeer watcher(relay.Port(), target, std::chrono::minutes(1));
  watcher.Send(HelloFrom(Role::Watcher));
  EXPECT_TRUE(HearsRoster(watcher, {{Playing, Open}, 1})) << "the watcher's own welcome counts it";
  EXPECT_TRUE(HearsRoster(one, {{Playing, Open}, 1}));
  // It reads on, as a watcher does: a link that answers no ping is dropped.
  std::thread watching([&watcher] { watcher.LastWord(); });

  {
    RawPeer two(relay.Port(), target);
    two.Send(HelloFrom(Role::Seat));
    EXPECT_TRUE(HearsRoster(one, {{Playing, Playing}, 1}));
    two.Close();
  }
  EXPECT_TRUE(HearsRoster(one, {{Playing, Away}, 1})) << "seat 2 dropped: it holds the game through the grace";
  EXPECT_TRUE(HearsRoster(one, {{Playing, Gone}, 1})) << "then the game goes on without it";

  // Thirty watchers come and go, all at once: whatever the relay said on the way, it
  // ends with the one watcher that stayed.
  {
    std::vector<std::unique_ptr<RawPeer>> crowd;
    for (int i = 0; i < 30; ++i) {
      crowd.push_back(std::make_unique<RawPeer>(relay.Port(), target));
      crowd.back()->Send(HelloFrom(Role::Watcher));
    }
    EXPECT_TRUE(HearsRoster(one, {{Playing, Gone}, 31}));
    for (auto& peer : crowd) peer->Close();
  }
  std::vector<Roster> heard;
  EXPECT_TRUE(HearsRoster(one, {{Playing, Gone}, 1}, &heard));
  for (const Roster& roster : heard) EXPECT_EQ(roster.seats, (std::vector<SeatState>{Playing, Gone}));

  relay.Signal(SIGTERM);
  EXPECT_EQ(relay.Wait(), 0);
  watching.join();
}

}  // namespace
}  // namespace vingurkas::online
