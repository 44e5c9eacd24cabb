// The fuzz targets' committed seeds. The game's seeds are written from the recipes
// here (VINGURKAS_WRITE_SEEDS=1 writes them again); each reaches the screens it is
// meant to lead the fuzzer to, and every seed passes the targets' checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzzed_game.h"
#include "fuzz/key_script_check.h"
#include "host/host.h"
#include "host/key_script.h"
#include "support/fuzz_inputs_test_support.h"

namespace vingurkas::fuzz {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;
const fs::path kCorpus = testing::kFuzzCorpus;

// Gap codes: hundredths of a second below 200, then steps of 2 s.
constexpr std::uint8_t kNoGap = 0;
constexpr std::uint8_t kBeat = 20;       // 0.2 s, a player's pace
constexpr std::uint8_t kHalfMinute = 213;  // (213 - 199) x 2 s = 28 s

FuzzedKey Press(char c, std::uint8_t gap = kBeat) { return {gap, Key::Ordinary(static_cast<std::uint8_t>(c))}; }
FuzzedKey PressExtended(std::uint8_t scan, std::uint8_t gap = kBeat) { return {gap, Key::Extended(scan)}; }
constexpr char kEnter = '\r';
constexpr char kEsc = 27;

std::vector<FuzzedKey> Then(std::vector<FuzzedKey> keys, const std::vector<FuzzedKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// The title, then the dialogue with empty names, keys q a, w s, e d, the score to
// reach 2 and short runners.
std::vector<FuzzedKey> ToPlay() {
  return {Press(' '), Press(kEnter), Press('n'), Press(kEnter), Press('q'), Press('a'), Press(kEnter),
          Press('w'),  Press('s'),    Press(kEnter), Press('e'), Press('d'), Press('1'), Press(kEnter),
          Press('n'),  Press('n')};
}

// Idle long enough for a match to 2 points to end, then keys on the winner screen.
std::vector<FuzzedKey> ToWinner() {
  return Then(ToPlay(), {Press('a', kHalfMinute), Press('q', kHalfMinute), Press('x', kHalfMinute)});
}

// A name typed to the editor's limit, then edited there: tabs past the end, insert mode
// at the front, words, the end, and the blank the right arrow types at it.
std::vector<FuzzedKey> LongNameEditing() {
  std::vector<FuzzedKey> keys = {Press(' '), Press(kEnter), Press('n')};
  for (int i = 0; i < 250; ++i) keys.push_back(Press(static_cast<char>('a' + i % 26), 1));
  return Then(keys, {Press(9), Press(9), PressExtended(82), PressExtended(71), Press('y'), Press('y'),
                     PressExtended(116), PressExtended(79), Press(8), PressExtended(75), PressExtended(77),
                     PressExtended(77), Press(kEnter), Press('q'), Press('a')});
}

struct GameSeed {
  const char* name;
  TimeOfDay start;
  std::vector<FuzzedKey> keys;
  unsigned stages;  // the screens the run must have shown
  EndKind end;
};

std::vector<GameSeed> GameSeeds() {
  const unsigned to_play = kTitleStage | kDialogueStage | kPlayStage;
  return {
      {"title-idle", {9, 0, 0, 0}, {}, kTitleStage, EndKind::Stopped},
      {"speed-esc", {9, 0, 0, 0}, {Press(' '), PressExtended(77), PressExtended(75), Press(kEsc)},
       kTitleStage | kDialogueStage, EndKind::Ended},
      {"dialogue-editing", {14, 30, 0, 0},
       {Press('x'), Press(kEnter), Press('t'), Press('J'), Press('o'), PressExtended(75), PressExtended(82),
        Press('n'), Press(9), PressExtended(71), Press(8), Press(kEnter), PressExtended(72), PressExtended(72),
        Press(kEnter), Press('k'), Press('m'), Press(kEnter), Press('1'), Press('1'), PressExtended(77),
        PressExtended(75), Press('0'), Press(kEnter), Press('t'), Press('t')},
       kTitleStage | kDialogueStage, EndKind::Stopped},
      {"name-ctrl-c", {9, 0, 0, 0}, {Press(' '), Press(kEnter), Press('n'), Press('a'), Press(3)},
       kTitleStage | kDialogueStage, EndKind::UserBreak},
      {"long-name-editing", {9, 0, 0, 0}, LongNameEditing(), kTitleStage | kDialogueStage, EndKind::Stopped},
      {"flooded-name", {9, 0, 0, 0},
       Then({Press(' '), Press(kEnter), Press('n')}, std::vector<FuzzedKey>(40, Press('z', kNoGap))),
       kTitleStage | kDialogueStage, EndKind::Stopped},
      {"play-steering", {10, 0, 0, 0},
       Then(ToPlay(), {Press('q', 100), Press('a'), Press('w'), Press('s'), Press('e'), Press('d'), Press('q'),
                       Press('a', 50), Press('s')}),
       to_play, EndKind::Stopped},
      {"play-esc-quit", {10, 0, 0, 0}, Then(ToPlay(), {Press(kEsc, 100), Press('t')}), to_play, EndKind::Ended},
      {"play-esc-change", {10, 0, 0, 0}, Then(ToPlay(), {Press(kEsc, 100), Press('n'), Press('t')}), to_play,
       EndKind::Stopped},
      {"winner-again", {10, 0, 0, 0}, Then(ToWinner(), {Press('t'), Press('t')}), to_play | kWinnerStage,
       EndKind::Stopped},
      {"winner-new", {10, 0, 0, 0}, Then(ToWinner(), {Press('t'), Press('n')}), to_play | kWinnerStage,
       EndKind::Stopped},
      {"winner-wipe", {10, 0, 0, 0}, Then(ToWinner(), {Press('t'), Press(kEnter)}), to_play | kWinnerStage,
       EndKind::Ended},
      {"winner-credits", {10, 0, 0, 0}, Then(ToWinner(), {Press('?'), Press('x')}), to_play | kWinnerStage,
       EndKind::Ended},
      {"winner-no", {23, 59, 30, 0}, Then(ToWinner(), {Press('n')}), to_play | kWinnerStage, EndKind::Ended},
  };
}

TEST(FuzzSeeds, TheGameSeedsAreTheirRecipesAndReachTheirScreens) {
  for (const GameSeed& seed : GameSeeds()) {
    SCOPED_TRACE(seed.name);
    const std::vector<std::uint8_t> bytes = EncodeFuzzedRun(seed.start, seed.keys);
    EXPECT_EQ(testing::CommittedSeed("game", seed.name, bytes), bytes)
        << "the seed differs from its recipe; VINGURKAS_WRITE_SEEDS=1 writes it";

    const FuzzReport report = RunFuzzedGame(DecodeFuzzedRun(bytes));
    EXPECT_EQ(report.stages & seed.stages, seed.stages) << std::hex << report.stages;
    EXPECT_EQ(report.result.kind, seed.end) << FormatReportSeconds(report.result.at);
    EXPECT_EQ(FaultOf(report), std::nullopt);
  }
}

TEST(FuzzSeeds, EveryCommittedGameInputPassesTheChecks) {
  for (const fs::path& input : testing::FuzzInputsOf("game")) {
    const FuzzReport report = RunFuzzedGame(DecodeFuzzedRun(ReadBytes(input)));
    EXPECT_EQ(FaultOf(report), std::nullopt) << input;
  }
}

TEST(FuzzSeeds, TheKeyScriptSeedsParseOrAreRefusedAtTheirLine) {
  // The line each seed is refused at; 0 for the seeds that parse.
  const std::map<std::string, int> refused_at = {
      {"game.keys", 0},      {"every-name.keys", 0}, {"lone-quote.keys", 0}, {"backwards.keys", 2},
      {"bad-start.keys", 1}, {"unclosed.keys", 1},   {"bad-codes.keys", 1},  {"late-start.keys", 2},
  };
  for (const auto& [name, line] : refused_at) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = ReadBytes(kCorpus / "key_script" / name);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(KeyScriptFaultOf(text), std::nullopt);
    int refused = 0;
    try {
      ParseKeyScript(text, "seed");
    } catch (const KeyScriptError& error) {
      refused = error.Line();
    }
    EXPECT_EQ(refused, line);
  }
  for (const fs::path& input : testing::FuzzInputsOf("key_script")) {
    const std::vector<std::uint8_t> bytes = ReadBytes(input);
    EXPECT_EQ(KeyScriptFaultOf(std::string(bytes.begin(), bytes.end())), std::nullopt) << input;
  }
}

// The checks themselves: each rule a run can break is seen.
TEST(FuzzChecks, EachBrokenRuleIsNamed) {
  struct Case {
    const char* what;
    FuzzReport report;
    const char* named;  // a word of the fault; null when the run is sound
  };
  const auto report = [](EndKind kind, int status, VirtualTime silence, std::size_t buffered) {
    FuzzReport r;
    r.result.kind = kind;
    r.result.exit_status = status;
    r.result.error = kind == EndKind::ArgumentError ? "Illegal function call" : "";
    r.stopped_at_limit = kind == EndKind::Stopped;
    r.longest_silence = silence;
    r.most_keys_buffered = buffered;
    return r;
  };
  const Case cases[] = {
      {"a sound run", report(EndKind::Ended, 0, kLongestAllowedSilence, kKeyBufferCapacity), nullptr},
      {"a user break", report(EndKind::UserBreak, 0, 0, 0), nullptr},
      {"stopped at the limit", report(EndKind::Stopped, 0, 0, 0), nullptr},
      {"a bad argument", report(EndKind::ArgumentError, 1, 0, 0), "Illegal function call"},
      {"a failing status", report(EndKind::Ended, 3, 0, 0), "exit status 3"},
      {"silent too long", report(EndKind::Ended, 0, kLongestAllowedSilence + 1, 0), "no keyboard poll"},
      {"an overfull buffer", report(EndKind::Ended, 0, 0, kKeyBufferCapacity + 1), "keys in a buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> fault = FaultOf(c.report);
    if (c.named == nullptr) {
      EXPECT_EQ(fault, std::nullopt);
    } else {
      ASSERT_TRUE(fault.has_value());
      EXPECT_NE(fault->find(c.named), std::string::npos) << *fault;
    }
  }
}

TEST(FuzzChecks, TheKeyBytesDecodeToStampedKeys) {
  // 12:00:00.00, then "a" after 0.5 s, Up 4 s later, byte 255 at once.
  const std::vector<std::uint8_t> bytes = {0x41, 0xEB, 0x00, 50, 'a', 200 + 1, 0, 72, 0, 255, 7};
  const FuzzedRun run = DecodeFuzzedRun(bytes);
  EXPECT_EQ(FormatTimeOfDay(run.start), "12:00:00.00");
  ASSERT_EQ(run.keys.size(), 3u);  // the lone gap byte at the end brings no key
  EXPECT_EQ(run.keys[0].at, kBaseRateHz / 2);
  EXPECT_EQ(run.keys[0].key, Key::Ordinary('a'));
  EXPECT_EQ(run.keys[1].at, kBaseRateHz / 2 + 4 * kBaseRateHz);
  EXPECT_EQ(run.keys[1].key, Key::Extended(72));
  EXPECT_EQ(run.keys[2].at, run.keys[1].at);
  EXPECT_EQ(run.keys[2].key, Key::Ordinary(255));
  EXPECT_EQ(run.until, run.keys[2].at + kTailAfterLastKey);
  // A key a second: the stream is cut where the longest run ends, 180 s.
  const FuzzedRun long_run = DecodeFuzzedRun(std::vector<std::uint8_t>(1000, 100));
  EXPECT_EQ(long_run.keys.size(), 179u);
  EXPECT_EQ(long_run.until, kLongestFuzzedRun);
}

}  // namespace
}  // namespace vingurkas::fuzz
