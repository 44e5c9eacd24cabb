/*
 * Turns a string of bytes into a whole run of the game with typed keys, plays it, and says what
 * went wrong, if anything. Decoding yields a start time, stamped keys and an end time; the host
 * delivers the keys before the game begins, gathers figures at each sync and stops the game at the
 * end time. Those figures and the game's result make up the report, in which the first fault found
 * is put into words. The encoder writes the same byte format, so a chosen list of keys can serve
 * as input.
 */
#include "fuzz/fuzzed_game.h"

#include <algorithm>

#include "app/game_run.h"
#include "host/host.h"
#include "services/machine.h"

namespace vingurkas::fuzz {

namespace {

constexpr std::uint8_t kFirstLongGap = 200;
constexpr VirtualTime kLongGapStep = 2 * kBaseRateHz;

// Codes below 200 are hundredths of a second, rounded up to whole time units, and 0 is no gap at
// all. From 200 on each code adds two seconds: 200 is 2 s, 255 is 112 s.
VirtualTime GapOf(std::uint8_t code) {
  if (code < kFirstLongGap) return (VirtualTime{code} * kBaseRateHz + 99) / 100;
  return VirtualTime{static_cast<unsigned>(code - kFirstLongGap + 1)} * kLongGapStep;
}


// The title and the winner screen share a mode, so history tells them apart: it is the title until
// a stage other than the title has been seen, and the winner screen from then on.
unsigned StageShown(const Display& display, unsigned stages_so_far) {
  switch (display.mode) {
    case ScreenMode::Vga320x200:
      return (stages_so_far & ~kTitleStage) == 0 ? kTitleStage : kWinnerStage;
    case ScreenMode::Vga640x480:
      return display.grid.rows == 60 ? kPlayStage : kDialogueStage;
    case ScreenMode::Text:
      break;
  }
  return 0;
}

// Takes the tones as a real host would (so they do not pile up), watches the polls, the
// screens and the buffer, and stops the run at its limit. The keys go in before the run.
class FuzzHost final : public Host {
 public:
  explicit FuzzHost(const FuzzedRun& run) : keys_(run.keys), until_(run.until) {}

  void Begin(Machine& machine) override {
    for (const StampedKey& key : keys_) DeliverKey(machine, key.at, key.key);
  }

  void Sync(Machine& machine, SyncReason reason) override {
    machine.TakeToneEvents();
    watch_.Observe(machine);
    stages_ |= StageShown(machine.display, stages_);
    most_keys_buffered_ = std::max(most_keys_buffered_, machine.keyboard.buffer.size());
    // `stopped_` is set only here, which tells a run cut off at its limit from one that ended by
    // itself.
    if (reason == SyncReason::TimeMark && machine.Now() >= until_) {
      stopped_ = true;
      machine.Stop();
    }
  }

  RunReport Finish(const ProgramResult&) override { return {stopped_, {}}; }

  void Fill(FuzzReport& report) const {
    report.stopped_at_limit = stopped_;
    report.longest_silence = watch_.LongestSilence();
    report.longest_silence_ends_at = watch_.LongestSilenceEndsAt();
    report.stages = stages_;
    report.most_keys_buffered = most_keys_buffered_;
  }

 private:
  // A reference, so the run must outlive the host.
  const std::vector<StampedKey>& keys_;
  VirtualTime until_;
  PollWatch watch_;
  unsigned stages_ = 0;
  std::size_t most_keys_buffered_ = 0;
  bool stopped_ = false;
};

}  // namespace

// The first three bytes are the start time in hundredths, high byte first; then come pairs of gap
// and key code. Any length is accepted: missing time bytes are left out of the number, and a lone
// last byte is ignored.
FuzzedRun DecodeFuzzedRun(std::span<const std::uint8_t> bytes) {
  FuzzedRun run;
  std::size_t i = 0;
  std::uint32_t hundredths = 0;
  for (; i < 3 && i < bytes.size(); ++i) hundredths = hundredths << 8 | bytes[i];
  run.start = TimeOfDayFromHundredths(hundredths);
  VirtualTime at = 0;
  while (i + 1 < bytes.size()) {
    at += GapOf(bytes[i]);
    const std::uint8_t code = bytes[i + 1];
    i += 2;
    Key key = Key::Ordinary(code);
    // Code 0 announces an extended key, whose scan code is a third byte; if the input ends there,
    // the key is dropped.
    if (code == 0) {
      if (i >= bytes.size()) break;
      key = Key::Extended(bytes[i++]);
    }
    // Times never go down, so no later key could fall within the limit either.
    if (at >= kLongestFuzzedRun) break;
    run.keys.push_back({at, key});
  }
  const VirtualTime last = run.keys.empty() ? 0 : run.keys.back().at;
  run.until = std::min(last + kTailAfterLastKey, kLongestFuzzedRun);
  return run;
}

std::vector<std::uint8_t> EncodeFuzzedRun(const TimeOfDay& start, const std::vector<FuzzedKey>& keys) {
  // A time within one day is at most 8,639,999 hundredths, which fits the three bytes.
  const auto hundredths = static_cast<std::uint32_t>(
      ((start.hours * 60 + start.minutes) * 60 + start.seconds) * 100 + start.hundredths);
  std::vector<std::uint8_t> bytes;
  for (const int shift : {16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(hundredths >> shift));
  for (const FuzzedKey& fuzzed : keys) {
    bytes.push_back(fuzzed.gap);
    bytes.push_back(fuzzed.key.code);
    if (fuzzed.key.IsExtended()) bytes.push_back(fuzzed.key.scan);
  }
  return bytes;
}

FuzzReport RunFuzzedGame(const FuzzedRun& run) {
  FuzzHost host(run);
  GameRun game;
  game.RunOn(host, run.start);
  FuzzReport report;
  report.result = game.result;
  host.Fill(report);
  return report;
}

// Checks run in order and the first that fails is reported. Being stopped at the limit is not a
// fault in itself, and a silence of exactly the allowed length passes.
std::optional<std::string> FaultOf(const FuzzReport& report) {
  const std::string at = " at " + FormatReportSeconds(report.result.at) + " s";
  if (report.result.kind == EndKind::ArgumentError) return "the program stopped on " + report.result.error + at;
  if (report.result.exit_status != 0) return "exit status " + std::to_string(report.result.exit_status) + at;
  if (report.longest_silence > kLongestAllowedSilence) {
    return "no keyboard poll for " + FormatReportSeconds(report.longest_silence) + " s, up to " +
           FormatReportSeconds(report.longest_silence_ends_at) + " s";
  }
  if (report.most_keys_buffered > kKeyBufferCapacity) {
    return std::to_string(report.most_keys_buffered) + " keys in a buffer of " + std::to_string(kKeyBufferCapacity);
  }
  return std::nullopt;
}

}  // namespace vingurkas::fuzz
