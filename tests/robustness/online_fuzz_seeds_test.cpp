// The online fuzz targets' committed seeds, written from the recipes here
// (VINGURKAS_WRITE_SEEDS=1 writes them again): a peer under relays that play fair and
// relays that do not, and the links peers join by. Every seat, watcher and link passes
// the targets' checks, and the recipes that show a rule end as that rule says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/join_link_check.h"
#include "fuzz/peer_rules_check.h"
#include "support/fuzz_inputs_test_support.h"

namespace vingurkas::fuzz {
namespace {

RelayEvent Pause() { return {RelayEvent::Pause, {}}; }
// Keys as (gap in quarter milliseconds, seat, code); a gap with its top bit set counts
// back from the frontier.
RelayEvent KeysOf(const std::vector<std::uint8_t>& gap_seat_code) { return {RelayEvent::Keys, gap_seat_code}; }
RelayEvent FrontierOn(std::uint8_t advance_ms, std::uint8_t waiting = 0) { return {RelayEvent::Frontier, {advance_ms, waiting}}; }
RelayEvent WelcomeAgain(std::uint8_t seat, std::uint8_t token) { return {RelayEvent::WelcomeAgain, {seat, token, 0}}; }
RelayEvent Roster(bool one_seat_too_many = false) { return {RelayEvent::Roster, {one_seat_too_many}}; }
RelayEvent Press(char key) { return {RelayEvent::Press, {static_cast<std::uint8_t>(key)}}; }
RelayEvent End() { return {RelayEvent::End, {}}; }
RelayEvent Raw(const online::RelayMessage& message) { return {RelayEvent::Raw, online::Encode(message)}; }

std::vector<RelayEvent> Times(int times, const std::vector<RelayEvent>& events) {
  std::vector<RelayEvent> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), events.begin(), events.end());
  return all;
}

std::vector<RelayEvent> Then(std::vector<RelayEvent> events, const std::vector<RelayEvent>& more) {
  events.insert(events.end(), more.begin(), more.end());
  return events;
}

struct PeerSeed {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::size_t asks;         // keys the peer must have asked for
  const char* stopped;      // a word of why the driver stopped it; null: it ran to its end
};

constexpr VirtualTime kMs = kBaseRateHz / 1000;

std::vector<PeerSeed> PeerSeeds() {
  constexpr std::uint8_t kFirstToken = 1;  // the first welcome's
  const auto watcher_again = [](int seats, VirtualTime delay_ms) {
    return online::Welcome{online::kProtocolVersion, 0, seats, 0, delay_ms * kMs, 0};
  };
  return {
      // A watcher follows two seats' keys past a few whole seconds.
      {"watcher-follows",
       EncodePeerRun(0, 3, 60, {}, Then({Roster()}, Times(40, {KeysOf({4, 1, 'a', 8, 2, 'b'}), FrontierOn(30, 1), Pause(),
                                                                Pause(), Pause()}))),
       0, "lost the relay"},
      // A seat whose player types while its keys come back from the log.
      {"seat-types",
       EncodePeerRun(1, 2, 50, {},
                     Times(30, {Press('q'), FrontierOn(20), Pause(), KeysOf({40, 1, 'q'}), Pause(), Pause()})),
       30, "lost the relay"},
      // A scripted seat, its keys asked for a delay ahead.
      {"script-seat",
       EncodePeerRun(2, 2, 60, {{100, 'w'}, {100, 's'}, {100, 'w'}, {100, 's'}, {100, 'w'}, {100, 's'}},
                     Times(40, {FrontierOn(30), Pause(), Pause(), Pause()})),
       6, "lost the relay"},
      // Welcomed again onto another seat, its player types before that seat's log is in.
      {"another-seat-before-its-log",
       EncodePeerRun(3, 3, 50, {},
                     {FrontierOn(10), Press('x'), Press('x'), Press('x'), Pause(), Pause(),
                      Raw(online::Welcome{online::kProtocolVersion, 1, 3, 0, 50 * kMs, 2}), Press('y'),
                      Raw(online::Frontier{10 * kMs, 0}), Pause(), Pause(), Pause(), Pause(), Pause(),
                      Pause(), Pause(), Pause()}),
       4, "lost the relay"},
      // After a welcome again the resent log goes on with a key behind the frontier the
      // peer already had (at 20 ms, where it had the log to 30 ms), before any frontier.
      {"late-key-after-welcome-again",
       EncodePeerRun(0, 2, 50, {},
                     {FrontierOn(10), KeysOf({0, 1, 'a'}), FrontierOn(20), Pause(), Pause(), Pause(), Pause(),
                      Raw(watcher_again(2, 50)), Raw(online::Keys{{{10 * kMs, 1, Key::Ordinary('a')}}}),
                      Raw(online::Keys{{{20 * kMs, 2, Key::Ordinary('b')}}}), Raw(online::Frontier{30 * kMs, 0}),
                      Pause(), Pause()}),
       0, "broke the session's rules"},
      // A scripted seat away while the others played on past its script, back on its seat;
      // the session then waits for it to catch up and goes on.
      {"away-past-its-script",
       EncodePeerRun(1, 2, 50, {{20, 'a'}, {20, 'b'}, {20, 'c'}, {20, 'd'}, {20, 'e'}, {20, 'f'}, {20, 'g'}},
                     Then(Then({FrontierOn(5), Pause(), Pause(), WelcomeAgain(1, kFirstToken), FrontierOn(250)},
                               Times(120, {Pause()})),
                          Times(50, {Pause(), Pause(), Pause(), FrontierOn(10)}))),
       3 + 7, "lost the relay"},
      // Then nothing holds the seat back any more: a key asked for now could only come at
      // the end of time, where it waits; the session's end then stops nothing, as the
      // peer has every key.
      {"no-limit-then-end",
       EncodePeerRun(1, 1, 60, {},
                     Then(Times(20, {FrontierOn(10), Pause()}),
                          {Press('a'), Pause(), FrontierOn(10), Pause(), KeysOf({0, 1, 'a'}), Pause(), FrontierOn(255),
                           Pause(), Press('b'), Pause(), Pause(), End()})),
       1, nullptr},
      // Messages as bytes: a watcher welcomed again as a watcher, a roster with a seat too many.
      {"raw-messages",
       EncodePeerRun(0, 3, 60, {}, {FrontierOn(20), Pause(), Raw(watcher_again(3, 60)), Raw(online::Frontier{20 * kMs, 0}),
                                    Pause(), Pause(), Roster(true), Pause()}),
       0, "broke the session's rules"},
  };
}

TEST(OnlineFuzzSeeds, ThePeerSeedsAreTheirRecipesAndEndAsTheirRulesSay) {
  for (const PeerSeed& seed : PeerSeeds()) {
    SCOPED_TRACE(seed.name);
    EXPECT_EQ(testing::CommittedSeed("peer_rules", seed.name, seed.bytes), seed.bytes)
        << "the seed differs from its recipe; VINGURKAS_WRITE_SEEDS=1 writes it";
    const PeerReport report = RunPeerRules(DecodePeerRun(seed.bytes));
    EXPECT_EQ(report.fault, std::nullopt);
    EXPECT_EQ(report.asks, seed.asks);
    if (seed.stopped == nullptr) {
      EXPECT_EQ(report.stopped, std::nullopt);
    } else {
      EXPECT_NE(report.stopped.value_or("").find(seed.stopped), std::string::npos) << report.stopped.value_or("");
    }
  }
}

TEST(OnlineFuzzSeeds, EveryCommittedPeerInputKeepsThePeersRules) {
  for (const auto& input : testing::FuzzInputsOf("peer_rules")) {
    EXPECT_EQ(RunPeerRules(DecodePeerRun(testing::ReadBytes(input))).fault, std::nullopt) << input;
  }
}

TEST(OnlineFuzzSeeds, TheJoinLinkSeedsAreTheirRecipesAndPassTheChecks) {
  const struct {
    const char* name;
    const char* text;
  } seeds[] = {
      {"relay.link", "ws://127.0.0.1:7723/3pZpDiooagR5F-SgWCO3K8"},
      {"secure-path.link", "wss://your.host:8443/games/v_1.0/3pZpDiooagR5F-SgWCO3K8"},
      {"ipv6.link", "ws://[fe80::1]/3pZpDiooagR5F-SgWCO3K8"},
      {"served-page.link", "http://192.168.1.20:7723/3pZpDiooagR5F-SgWCO3K8/"},
      {"secure-page.link", "https://your.host/vingurkas/3pZpDiooagR5F-SgWCO3K8/index.html"},
      {"page-settings.link", "http://localhost:8080/?scale=2#name=Ona&join=ws%3A%2F%2Fh%3A1%2F3pZpDiooagR5F-SgWCO3K8"},
      {"two-links.link", "http://h:1/#join=ws://h:1/K&watch=ws://h:1/L"},
      {"line-end.link", "http://h:1/#join=ws%3A%2F%2Fh%3A1%2FK%0D%0AHost:%20x"},
  };
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    const std::string text = seed.text;
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(testing::CommittedSeed("join_link", seed.name, bytes), bytes)
        << "the seed differs from its recipe; VINGURKAS_WRITE_SEEDS=1 writes it";
  }
  for (const auto& input : testing::FuzzInputsOf("join_link")) {
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(input);
    EXPECT_EQ(JoinLinkFaultOf(std::string(bytes.begin(), bytes.end())), std::nullopt) << input;
  }
}

}  // namespace
}  // namespace vingurkas::fuzz
