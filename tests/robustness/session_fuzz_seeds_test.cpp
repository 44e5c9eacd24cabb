// The relay's session and the messages' fuzz targets: their committed seeds, written
// from the recipes here (VINGURKAS_WRITE_SEEDS=1 writes them again), and every committed
// input passing the targets' checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/message_check.h"
#include "fuzz/session_check.h"
#include "online/protocol.h"
#include "support/fuzz_inputs_test_support.h"

namespace vingurkas::fuzz {
namespace {

using online::Bytes;
using testing::CommittedSeed;
using testing::FuzzInputsOf;
using testing::ReadBytes;

// The session's events, as session_check.cpp reads them.
struct Script {
  // The options byte opens every script, so it goes in once, here, before any event. Judging by
  // the recipes below, its low bits hold the seats less one (2 gives three seats, 0x41 two, 0x60
  // one), and the higher bits choose the delay.
  explicit Script(std::uint8_t options) { bytes.push_back(options); }
  // Events are appended back to back with no length or separator, so each must have exactly the
  // bytes its reader takes; one too few or too many would shift the meaning of all that follow.
  // Returning the script lets a recipe read in event order.
  Script& Op(std::initializer_list<std::uint8_t> op) {
    bytes.insert(bytes.end(), op);
    return *this;
  }
  Script& JoinSeat(std::uint8_t how = 0) { return Op({0, how}); }
  Script& JoinWatcher() { return Op({1}); }
  Script& Leave(std::uint8_t peer) { return Op({2, peer}); }
  Script& Expire() { return Op({3, 0}); }
  // The time goes in as 16 bits, low byte first, in sixteenths of a millisecond: 4000 is 250 ms
  // and becomes 0xa0, 0x0f.
  Script& HorizonNear(std::uint8_t peer, std::uint16_t sixteenths_ms) {
    return Op({5, peer, 2, static_cast<std::uint8_t>(sixteenths_ms), static_cast<std::uint8_t>(sixteenths_ms >> 8)});
  }
  Script& AskNear(std::uint8_t peer, std::uint16_t sixteenths_ms) {
    return Op({6, peer, 2, static_cast<std::uint8_t>(sixteenths_ms), static_cast<std::uint8_t>(sixteenths_ms >> 8)});
  }
  // The same event as AskNear, with 6 in place of 2 as the byte that says how the time is meant.
  Script& AskAtTheTop(std::uint8_t peer) { return Op({6, peer, 6, 1, 0}); }
  Script& Print(std::uint8_t peer, std::uint8_t hash) { return Op({7, peer, hash}); }
  Script& DoneNear(std::uint8_t peer) { return Op({8, peer, 2, 0, 0, 1}); }
  Script& Advance() { return Op({9}); }
  Script& Clock(std::uint8_t tenths) { return Op({10, tenths}); }
  Script& Round() { return Op({11}); }
  Bytes bytes;
};

struct Seed {
  const char* name;
  Bytes bytes;
};

std::vector<Seed> SessionSeeds() {
  Script three(2);  // three seats, the default delay
  three.JoinSeat().JoinSeat().JoinSeat().JoinWatcher();
  // i % 4 goes round all four who joined, so the watcher, peer 3, sends asks too.
  for (int i = 0; i < 20; ++i) three.AskNear(static_cast<std::uint8_t>(i % 4), 100).Round();
  three.Print(0, 1).Print(1, 1).Print(2, 2).Print(3, 1).Round();

  Script back(1);  // two seats: one drops, comes back with its secret, another expires
  // Whoever comes back is addressed as peer 2 from here on, not as peer 0 again.
  back.JoinSeat().JoinSeat().Round().AskNear(0, 300).Leave(0).JoinSeat(1).AskNear(2, 50).Round();
  back.Leave(1).Expire().JoinSeat(2).Round().DoneNear(2).DoneNear(1).Round().AskAtTheTop(2).Advance();

  Script frozen(0x41);  // two seats at a 10 ms delay: one never moves, the clock runs past the grace
  frozen.JoinSeat().JoinSeat().HorizonNear(1, 160).Advance();
  // Five steps of ten tenths move the clock 5 s, while peer 1 repeats the same horizon, 160
  // sixteenths or 10 ms.
  for (int i = 0; i < 5; ++i) frozen.Clock(10).HorizonNear(1, 160).Advance();
  frozen.AskNear(0, 0).HorizonNear(0, 4000).Round();

  Script flood(0x60);  // one seat at a 4 s delay types far more than it may
  flood.JoinSeat();
  // The asks lie 10 ms apart, the last at 119 * 160 = 19040, or 1190 ms. The cast would wrap from
  // i = 410 on.
  for (int i = 0; i < 120; ++i) flood.AskNear(0, static_cast<std::uint16_t>(i * 160));
  flood.HorizonNear(0, 60000).Round().Round();
  return {{"three-seats", three.bytes}, {"rejoin-and-end", back.bytes}, {"frozen-seat", frozen.bytes},
          {"flood", flood.bytes}};
}

// The bytes come from the protocol's own encoder, so a change to the encoding makes the committed
// seeds differ from their recipes until they are written again.
std::vector<Seed> MessageSeeds() {
  using namespace online;
  return {
      {"hello", Encode(PeerMessage{Hello{kProtocolVersion, Role::Watcher, "0.1.0", 77}})},
      {"horizon", Encode(PeerMessage{Horizon{123456}})},
      {"ask-key", Encode(PeerMessage{AskKey{99, Key::Extended(0x4b)}})},
      {"fingerprint", Encode(PeerMessage{Fingerprint{3, 0xfeed}})},
      {"done", Encode(PeerMessage{Done{kNoFrontier, false}})},
      {"welcome", Encode(RelayMessage{Welcome{kProtocolVersion, 2, 3, 4000, 71590, 5}})},
      {"keys", Encode(RelayMessage{Keys{{{10, 1, Key::Ordinary('a')}, {10, 2, Key::Extended(0x48)}}}})},
      {"frontier", Encode(RelayMessage{Frontier{500, 0b101}})},
      {"end", Encode(RelayMessage{End{"the session has ended"}})},
      {"roster", Encode(RelayMessage{Roster{{SeatState::Playing, SeatState::Away, SeatState::Finished}, 4}})},
  };
}

TEST(SessionFuzzSeeds, TheSeedsAreTheirRecipesAndPassTheChecks) {
  for (const Seed& seed : SessionSeeds()) {
    EXPECT_EQ(CommittedSeed("session", seed.name, seed.bytes), seed.bytes) << seed.name << " differs from its recipe";
    EXPECT_EQ(SessionFaultOf(seed.bytes.data(), seed.bytes.size()), std::nullopt) << seed.name;
  }
  for (const Seed& seed : MessageSeeds()) {
    EXPECT_EQ(CommittedSeed("message", seed.name, seed.bytes), seed.bytes) << seed.name << " differs from its recipe";
    EXPECT_EQ(MessageFaultOf(seed.bytes.data(), seed.bytes.size()), std::nullopt) << seed.name;
  }
}

// This takes whatever inputs are committed, including those without a recipe, so there is nothing
// to compare them with and only the checks apply.
TEST(SessionFuzzSeeds, EveryCommittedInputPassesTheChecks) {
  for (const std::filesystem::path& input : FuzzInputsOf("session")) {
    const Bytes bytes = ReadBytes(input);
    EXPECT_EQ(SessionFaultOf(bytes.data(), bytes.size()), std::nullopt) << input;
  }
  for (const std::filesystem::path& input : FuzzInputsOf("message")) {
    const Bytes bytes = ReadBytes(input);
    EXPECT_EQ(MessageFaultOf(bytes.data(), bytes.size()), std::nullopt) << input;
  }
}

}  // namespace
}  // namespace vingurkas::fuzz
