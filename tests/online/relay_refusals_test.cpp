// What the relay refuses, each row a peer that breaks a rule: it is told why (in its
// last message or the HTTP answer), the relay's log names the reason, and a good seat
// plays on with the relay up.
#include <gtest/gtest.h>

#include "online/beast.h"
#include "online/protocol.h"
#include "support/processes_test_support.h"
#include "support/raw_peer_test_support.h"

namespace vingurkas::online {
namespace {

using testing::HelloFrom;
using testing::LastLineOf;
using testing::Program;
using testing::RawPeer;
using testing::ReadWholeFile;
using testing::RelayProgram;
using testing::ScratchDir;

TEST(RelayRefusals, EachRuleBreakerIsToldWhyAndTheSessionGoesOn) {
  ScratchDir dir;
  RelayProgram relay(dir, {"--seats", "2", "--start", "08:30:00.00"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  const std::string good = "/" + relay.Key();

  {
    RawPeer wrong_key(relay.Port(), "/" + std::string(relay.Key().size(), 'A'));
    EXPECT_FALSE(wrong_key.Upgraded());
    EXPECT_EQ(wrong_key.Status(), 403u);
    EXPECT_EQ(wrong_key.Body(), "wrong access key\n");
    RawPeer no_key(relay.Port(), "/");
    EXPECT_EQ(no_key.Status(), 403u);
  }

  const std::string protocol = std::to_string(kProtocolVersion);
  const std::string next_protocol = std::to_string(kProtocolVersion + 1);
  const struct {
    const char* name;
    std::vector<Bytes> messages;
    std::string reason;  // in the End message and the relay's log
  } rows[] = {
      {"another program version", {HelloFrom(Role::Seat, "0.0.9")},
       "this relay runs vingurkas " VINGURKAS_VERSION " (protocol " + protocol + "); the peer runs vingurkas 0.0.9 (protocol " +
           protocol + ")"},
      {"another protocol", {HelloFrom(Role::Seat, VINGURKAS_VERSION, static_cast<std::uint16_t>(kProtocolVersion + 1))},
       "this relay runs vingurkas " VINGURKAS_VERSION " (protocol " + protocol + "); the peer runs vingurkas " VINGURKAS_VERSION
       " (protocol " + next_protocol + ")"},
      // A peer of the first protocol, whose hello had no rejoin token, still learns why.
      {"the first protocol's hello", {{1, 1, 0, 0, 5, '0', '.', '1', '.', '0'}},
       "this relay runs vingurkas " VINGURKAS_VERSION " (protocol " + protocol + "); the peer runs vingurkas 0.1.0 (protocol 1)"},
      {"a malformed message", {HelloFrom(Role::Seat), {2, 1, 2}}, "a malformed message"},
      {"a message before the hello", {Encode(PeerMessage{Horizon{1}})}, "a message before the hello"},
      {"a key no keyboard delivers", {HelloFrom(Role::Seat), Encode(PeerMessage{AskKey{1, Key::Extended(0xee)}})},
       "key code 0:238 cannot come from a keyboard"},
      {"a watcher typing", {HelloFrom(Role::Watcher), Encode(PeerMessage{AskKey{1, Key::Ordinary('q')}})},
       "a watcher sent a key"},
  };
  for (const auto& row : rows) {
    RawPeer peer(relay.Port(), good);
    ASSERT_TRUE(peer.Upgraded()) << row.name;
    for (const Bytes& message : row.messages) peer.Send(message);
    EXPECT_EQ(peer.LastWord(), row.reason) << row.name;
    EXPECT_TRUE(relay.Shows(row.reason, true)) << row.name;
  }

  {
    RawPeer typist(relay.Port(), good);
    typist.Send(HelloFrom(Role::Seat));
    // Keys over the rate are dropped and cost nothing: the link is still there to be
    // refused for the next rule it breaks.
    for (int i = 0; i < 100; ++i) typist.Send(Encode(PeerMessage{AskKey{1, Key::Ordinary('q')}}));
    typist.Send(Encode(PeerMessage{AskKey{1, Key::Extended(0xee)}}));
    EXPECT_EQ(typist.LastWord(), "key code 0:238 cannot come from a keyboard");
  }
  {
    RawPeer big(relay.Port(), good);
    big.Send(HelloFrom(Role::Watcher));
    big.Send(Bytes(kMaxMessageBytes + 1, 3));
    big.LastWord();
    EXPECT_TRUE(relay.Shows("a frame over 1024 bytes", true));
  }
  {
    // Idle connections past an address's part are closed, its oldest first; those within it stay.
    asio::io_context io;
    std::vector<std::unique_ptr<tcp::socket>> crowd;
    for (int i = 0; i < 101; ++i) {
      crowd.push_back(std::make_unique<tcp::socket>(io));
      crowd.back()->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), std::stoi(relay.Port())));
    }
    EXPECT_TRUE(relay.Shows("it had shown no key when newer connections needed the room", true));
  }

  // The relay is up and seats a good player, who plays as in a lone run: nothing the
  // rule breakers typed is in the game.
  const std::string keys = dir.Write("seat.keys", "1 Space\n");
  Program seat(dir, "seat", {"--headless", "--join", relay.Link(), "--keys", keys, "--until", "3", "--shot",
                             "3=" + dir / "seat.png"});
  Program lone(dir, "lone", {"--headless", "--keys", keys, "--start", "08:30:00.00", "--until", "3", "--shot",
                             "3=" + dir / "lone.png"});
  ASSERT_EQ(seat.Wait(), 0) << seat.Err();
  ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  EXPECT_EQ(LastLineOf(seat.Out()), LastLineOf(lone.Out()));
  EXPECT_TRUE(ReadWholeFile(dir / "seat.png") == ReadWholeFile(dir / "lone.png"));
  relay.Signal(SIGTERM);
  EXPECT_EQ(relay.Wait(), 0);
  EXPECT_TRUE(LastLineOf(relay.Out()).starts_with("session ended at ")) << relay.Out();
}

TEST(RelayRefusals, APeerWithTheWrongLinkSaysWhyAndRunsNothing) {
  ScratchDir dir;
  RelayProgram relay(dir, {});
  ASSERT_FALSE(relay.Link().empty());
  // Keeps everything up to and including the last slash, so host and port still lead to the relay
  // and only the key is wrong.
  const std::string wrong = relay.Link().substr(0, relay.Link().rfind('/') + 1) + "nottheaccesskey";
  Program peer(dir, "peer", {"--headless", "--watch", wrong, "--shot", "end=" + dir / "end.png"});
  EXPECT_EQ(peer.Wait(), 1);
  EXPECT_EQ(peer.Err(), "vingurkas: the relay refused: wrong access key\n");
  // The picture was asked for at the end of the run, so its absence shows that no game was run.
  EXPECT_FALSE(std::filesystem::exists(dir / "end.png"));
  relay.Signal(SIGINT);
  EXPECT_EQ(relay.Wait(), 0);
  // Exact, unlike in the other tests: no peer got in, so the session's clock never left zero.
  EXPECT_EQ(LastLineOf(relay.Out()), "session ended at 0.000000");
}

// Only the seats' fingerprints decide: a watcher that differs is told so and leaves, and
// the seat plays on to its end; two seats that differ end the session with one message
// naming them, and the record is kept to find the cause.
TEST(RelayRefusals, APeerOutOfStepLeavesAloneAndSeatsWithNoMajorityEndTheSession) {
  {
    ScratchDir dir;
    RelayProgram relay(dir, {"--seats", "1"});
    ASSERT_FALSE(relay.Link().empty()) << relay.Err();
    RawPeer seat(relay.Port(), "/" + relay.Key());
    RawPeer watcher(relay.Port(), "/" + relay.Key());
    seat.Send(HelloFrom(Role::Seat));
    watcher.Send(HelloFrom(Role::Watcher));
    ASSERT_TRUE(relay.Shows("a watcher (", true));
    watcher.Send(Encode(PeerMessage{Fingerprint{1, 0x2222}}));
    seat.Send(Encode(PeerMessage{Fingerprint{1, 0x1111}}));
    EXPECT_EQ(watcher.LastWord(), "this computer went out of step at second 1: its picture differs from the one the seats agree on");
    EXPECT_TRUE(relay.Shows("a watcher (", true));
    EXPECT_TRUE(relay.Shows(" went out of step at second 1; the others play on", true)) << relay.Err();
    seat.Send(Encode(PeerMessage{Done{kBaseRateHz, true}}));
    EXPECT_EQ(seat.LastWord(), "the session has ended");
    EXPECT_EQ(relay.Wait(), 0) << relay.Err();
    EXPECT_EQ(LastLineOf(relay.Out()), "session ended at 1.000000");
  }
  {
    ScratchDir dir;
    RelayProgram relay(dir, {"--seats", "2", "--record", dir / "session.keys"});
    ASSERT_FALSE(relay.Link().empty()) << relay.Err();
    RawPeer one(relay.Port(), "/" + relay.Key());
    RawPeer two(relay.Port(), "/" + relay.Key());
    RawPeer watcher(relay.Port(), "/" + relay.Key());
    one.Send(HelloFrom(Role::Seat));
    two.Send(HelloFrom(Role::Seat));
    watcher.Send(HelloFrom(Role::Watcher));
    ASSERT_TRUE(relay.Shows("a watcher (", true));
    one.Send(Encode(PeerMessage{Fingerprint{1, 0x1111}}));
    two.Send(Encode(PeerMessage{Fingerprint{1, 0x2222}}));
    const std::string message = "the game went out of step at second 1: the pictures of seats 1 and 2 differ";
    EXPECT_EQ(one.LastWord(), message);
    EXPECT_EQ(two.LastWord(), message);
    EXPECT_EQ(watcher.LastWord(), message);
    EXPECT_EQ(relay.Wait(), 1);
    EXPECT_TRUE(LastLineOf(relay.Out()).starts_with("session ended at ")) << relay.Out();
    EXPECT_TRUE(std::filesystem::exists(dir / "session.keys")) << "the log is kept to find the cause";
  }
}

}  // namespace
}  // namespace vingurkas::online
