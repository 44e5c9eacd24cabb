// A day of random play in one process: players who steer, hit, press Esc and give every
// answer there is, program run after program run, until 24 virtual hours have passed.
// Memory must stay flat from the first hour to the last, the keyboard must never go
// unread for long, and every run must replay from its recorded keys to the same end,
// which holds only if the random numbers are drawn in the same order every time.
//
// VINGURKAS_SOAK_HOURS sets the length. The plain build runs the whole day (about two
// minutes); the sanitizer build, some twenty times slower, runs one hour by default and
// samples the memory every quarter of an hour instead of every hour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/game_run.h"
#include "fuzz/poll_watch.h"
#include "host/headless/headless_host.h"
#include "host/host.h"
#include "host/key_script.h"
#include "services/services.h"
#include "support/live_heap_test_support.h"
#include "support/scratch_dir_test_support.h"
#include "support/seconds_test_support.h"
#include "support/session_test_support.h"

namespace vingurkas {
namespace {

constexpr VirtualTime kHour = VirtualTime{3600} * kBaseRateHz;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
constexpr double kDefaultHours = 1;
constexpr VirtualTime kSampleEvery = kHour / 4;
#else
constexpr bool kSanitized = false;
constexpr double kDefaultHours = 24;
constexpr VirtualTime kSampleEvery = kHour;
#endif
// A soak this long has given every answer of the game; a shorter one may not have.
constexpr double kHoursForEveryWay = 12;

using testing::Seconds;

struct MemorySample {
  std::size_t resident_bytes = 0;
  std::size_t heap_bytes = 0;  // held by the program's allocations
};

MemorySample SampleMemory() {
  MemorySample sample;
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages >> pages;  // total, then resident
  sample.resident_bytes = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  sample.heap_bytes = testing::LiveHeapBytes();
  return sample;
}

// What the players did, to show that the soak went everywhere.
struct Deeds {
  int runs = 0;
  int matches_won = 0;       // winner screens reached
  int esc_quit = 0;          // Esc, then yes to quitting
  int esc_reconfigure = 0;   // Esc, no, yes to changing
  int esc_play_on = 0;       // Esc, no, no
  int winner_same = 0;       // t, then t
  int winner_new = 0;        // t, then n
  int winner_finish = 0;     // t, then another key
  int winner_no = 0;         // n
  int winner_credits = 0;    // ?
  int dialogue_again = 0;    // t at the change question, or at any other question
};

using testing::Char;
using testing::Screen;
using testing::ScreenOf;

// A key that a player can press for a configured steering key, if there is one (a key
// chosen twice has a three-byte sideways key that no key press gives).
std::optional<Key> PressableKey(const KeyCode& code) {
  if (code.size() == 1) return Key::Ordinary(static_cast<std::uint8_t>(code[0]));
  if (code.size() == 2 && code[0] == '\0') return Key::Extended(static_cast<std::uint8_t>(code[1]));
  return std::nullopt;
}

// Three players at one keyboard, taking their decisions from their own random numbers
// at a human pace, and the host that runs the day: it takes the tones, samples the
// memory at every kSampleEvery of the day and stops the last run when the day is over.
class RandomPlayers final : public Host {
 public:
  // The keys typed go to `recording` as a key script, one line each, so that a long
  // run's keys take no memory of their own.
  RandomPlayers(std::mt19937& dice, const Game& game, Deeds& deeds, VirtualTime day_so_far, VirtualTime day,
                std::vector<MemorySample>& samples, const std::string& recording)
      : dice_(dice), game_(game), deeds_(deeds), day_so_far_(day_so_far), day_(day), samples_(samples),
        recording_(recording, std::ios::binary | std::ios::trunc) {}

  void Begin(Machine&) override {}

  void Sync(Machine& machine, SyncReason reason) override {
    machine.TakeToneEvents();
    watch_.Observe(machine);
    if (reason == SyncReason::ProgramEnd) return;
    const VirtualTime day_now = day_so_far_ + machine.Now();
    if (day_now >= (samples_.size() + 1) * kSampleEvery) samples_.push_back(SampleMemory());
    if (day_now >= day_) {
      stopped_ = true;
      machine.Stop();
    }
    const Screen screen = ScreenOf(machine.display, past_title_);
    if (screen == Screen::Dialogue || screen == Screen::Play) past_title_ = true;
    if (screen == Screen::Winner && screen_ != Screen::Winner) ++deeds_.matches_won;
    if (screen != screen_) {
      screen_ = screen;
      // A player takes a moment to see that the screen has changed.
      next_at_ = machine.Now() + Seconds(Uniform(0.3, 1.5));
    }
    if (machine.Now() >= next_at_) Act(machine, screen);
  }

  RunReport Finish(const ProgramResult&) override { return {stopped_, {}}; }

  bool Stopped() const { return stopped_; }
  const fuzz::PollWatch& Watch() const { return watch_; }

 private:
  double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(dice_); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(dice_); }
  bool Chance(double p) { return Uniform(0, 1) < p; }

  // Types `key` `after` seconds from now (never before a key already typed).
  void Type(Machine& machine, Key key, double after = 0) {
    const VirtualTime at = std::max(machine.Now() + Seconds(after), last_typed_at_);
    DeliverKey(machine, at, key);
    recording_ << FormatKeyScript(KeyScript{std::nullopt, {StampedKey{at, key}}});
    last_typed_at_ = at;
  }

  Key AnyKey() {
    if (Chance(0.2)) return Key::Extended(static_cast<std::uint8_t>(Pick(256)));
    return Key::Ordinary(static_cast<std::uint8_t>(1 + Pick(255)));
  }

  void Act(Machine& machine, Screen screen) {
    switch (screen) {
      case Screen::Title:
        Type(machine, Char(static_cast<char>('a' + Pick(26))));
        next_at_ = machine.Now() + Seconds(Uniform(1, 3));
        break;
      case Screen::Dialogue:
        Type(machine, DialogueKey());
        next_at_ = machine.Now() + Seconds(Uniform(0.1, 0.8));
        break;
      case Screen::Play:
        Play(machine);
        break;
      case Screen::Winner:
        Answer(machine);
        break;
      case Screen::None:
        break;
    }
  }

  // Mostly what moves the dialogue on (Enter ends a name, the speed and the score;
  // any key answers a question), with arrows, digits, letters and now and then any key
  // at all, Esc (which leaves the program at the speed selector) and Ctrl+C (which
  // leaves it at a name).
  Key DialogueKey() {
    const double roll = Uniform(0, 1);
    if (roll < 0.35) return Char('\r');
    if (roll < 0.45) return Key::Extended(static_cast<std::uint8_t>(Pick(2) == 0 ? 75 : 77));
    if (roll < 0.55) return Char(static_cast<char>('0' + Pick(10)));
    if (roll < 0.60) {
      ++deeds_.dialogue_again;
      return Char('t');
    }
    if (roll < 0.90) return Char(static_cast<char>('a' + Pick(26)));
    if (roll < 0.995) return AnyKey();
    if (roll < 0.998) return Char(27);
    return Char(3);
  }

  void Play(Machine& machine) {
    if (Chance(1.0 / 400)) {
      Type(machine, Char(27));
      const double answer = Uniform(0, 1);
      if (answer < 0.25) {
        ++deeds_.esc_quit;
        Type(machine, Char('t'), Uniform(0.5, 2));
      } else {
        Type(machine, Chance(0.5) ? Char('n') : AnyKey(), Uniform(0.5, 2));
        if (Chance(0.4)) {
          ++deeds_.esc_reconfigure;
          Type(machine, Char('T'), Uniform(0.5, 2));
        } else {
          ++deeds_.esc_play_on;
          Type(machine, Char('n'), Uniform(0.5, 2));
        }
      }
      next_at_ = machine.Now() + Seconds(Uniform(4, 8));
      return;
    }
    const Runner& runner = game_.field.runners[static_cast<std::size_t>(Pick(3))];
    const std::optional<Key> steer = PressableKey(Chance(0.5) ? runner.up_down_key : runner.sideways_key);
    Type(machine, steer ? *steer : AnyKey());
    next_at_ = machine.Now() + Seconds(Uniform(0.05, 1.5));
  }

  void Answer(Machine& machine) {
    const double roll = Uniform(0, 1);
    if (roll < 0.45) {
      Type(machine, Char('t'));
      const double replay = Uniform(0, 1);
      if (replay < 0.45) {
        ++deeds_.winner_same;
        Type(machine, Char('t'), Uniform(0.3, 2));
      } else if (replay < 0.85) {
        ++deeds_.winner_new;
        Type(machine, Char('N'), Uniform(0.3, 2));
      } else {
        ++deeds_.winner_finish;
        Type(machine, AnyKey(), Uniform(0.3, 2));
      }
      next_at_ = machine.Now() + Seconds(5);
    } else if (roll < 0.53) {
      ++deeds_.winner_no;
      Type(machine, Char('n'));
    } else if (roll < 0.61) {
      ++deeds_.winner_credits;
      Type(machine, Char('?'));
      Type(machine, AnyKey(), Uniform(0.5, 3));
    } else {
      // Keys that mean nothing here; the fireworks go on.
      Type(machine, Chance(0.5) ? Char('x') : Key::Extended(72));
      next_at_ = machine.Now() + Seconds(Uniform(0.5, 4));
    }
  }

  std::mt19937& dice_;
  const Game& game_;
  Deeds& deeds_;
  VirtualTime day_so_far_;
  VirtualTime day_;
  std::vector<MemorySample>& samples_;
  fuzz::PollWatch watch_;
  std::ofstream recording_;
  VirtualTime last_typed_at_ = 0;
  Screen screen_ = Screen::None;
  bool past_title_ = false;
  VirtualTime next_at_ = 0;
  bool stopped_ = false;
};

// How a run ended, in enough detail that a replay drawing its random numbers in
// another order would differ.
struct RunEnd {
  EndKind kind = EndKind::Ended;
  VirtualTime at = 0;
  std::uint32_t random_state = 0;
  std::array<float, 3> scores{};
  std::uint64_t picture_hash = 0;

  friend bool operator==(const RunEnd&, const RunEnd&) = default;
};

RunEnd EndOf(const ProgramResult& result, const Machine& machine, const Game& game) {
  RunEnd end{result.kind, result.at, machine.random.state, {}, 1469598103934665603ULL};
  for (std::size_t i = 0; i < 3; ++i) end.scores[i] = game.field.runners[i].score;
  for (std::uint8_t pixel : machine.display.pixels) end.picture_hash = (end.picture_hash ^ pixel) * 1099511628211ULL;
  return end;
}

// The recorded keys again, through the headless host, as `vingurkas --headless` would.
RunEnd Replay(const TimeOfDay& start, const std::string& recording, VirtualTime until) {
  KeyScript script = ReadKeyScript(recording);
  script.start = start;
  HeadlessOptions headless;
  headless.until = until;
  const std::unique_ptr<Host> host = MakeHeadlessHost({}, headless, script);
  GameRun run;
  run.RunOn(*host, start);
  return EndOf(run.result, *run.machine, *run.game);
}

double SoakHours() {
  const char* hours = std::getenv("VINGURKAS_SOAK_HOURS");
  return hours != nullptr ? std::atof(hours) : kDefaultHours;
}

TEST(Soak, ADayOfRandomPlayKeepsMemoryFlatAndEveryRunReplays) {
  const double hours = SoakHours();
  ASSERT_GE(static_cast<double>(kHour) * hours, 2.0 * static_cast<double>(kSampleEvery))
      << "the memory figures need a sample after the first";
  const VirtualTime day = static_cast<VirtualTime>(hours * static_cast<double>(kHour));
  const testing::ScratchDir dir;
  const std::string recording = dir / "run.keys";
  std::mt19937 dice(20240601);
  Deeds deeds;
  std::vector<MemorySample> samples;
  // Room for every sample from the start, so the list itself never grows.
  samples.reserve(static_cast<std::size_t>(day / kSampleEvery) + 2);
  // The heap between runs, when nothing of a run is left: at the first run end past the
  // first sample, and at the last.
  std::optional<std::size_t> quiet_heap_first;
  std::size_t quiet_heap_last = 0;
  VirtualTime day_so_far = 0;
  VirtualTime longest_silence = 0;
  int replays_differing = 0;

  while (day_so_far < day) {
    // Any time of day, the last minutes before midnight included.
    const int start_hundredths = std::uniform_int_distribution<int>(0, 8640000 - 1)(dice);
    const TimeOfDay start = TimeOfDayFromHundredths(static_cast<std::uint64_t>(start_hundredths));
    RunEnd end;
    {
      GameRun run;
      RandomPlayers players(dice, *run.game, deeds, day_so_far, day, samples, recording);
      run.RunOn(players, start);
      const ProgramResult& result = run.result;
      ASSERT_NE(result.kind, EndKind::ArgumentError) << result.error << " in run " << deeds.runs;
      ASSERT_EQ(result.exit_status, 0);
      ASSERT_TRUE(result.kind != EndKind::Stopped || players.Stopped());
      longest_silence = std::max(longest_silence, players.Watch().LongestSilence());
      end = EndOf(result, *run.machine, *run.game);
      day_so_far += result.at;
    }
    ++deeds.runs;
    // A run the day's end stopped is replayed up to the same moment.
    if (!(Replay(start, recording, end.kind == EndKind::Stopped ? end.at : kDayUnits) == end)) ++replays_differing;
    quiet_heap_last = testing::LiveHeapBytes();
    if (!quiet_heap_first && !samples.empty()) quiet_heap_first = quiet_heap_last;
  }

  EXPECT_EQ(replays_differing, 0) << "of " << deeds.runs << " runs";
  EXPECT_LE(longest_silence, fuzz::kLongestAllowedSilence) << FormatReportSeconds(longest_silence);

  std::printf("soak: %.1f virtual hours, %d runs, %d winner screens; Esc: %d quit, %d reconfigure, %d play on; "
              "winner: %d same, %d new, %d finish, %d n, %d ?; longest stretch without a poll %s s\n",
              hours, deeds.runs, deeds.matches_won, deeds.esc_quit, deeds.esc_reconfigure, deeds.esc_play_on,
              deeds.winner_same, deeds.winner_new, deeds.winner_finish, deeds.winner_no, deeds.winner_credits,
              FormatReportSeconds(longest_silence).c_str());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::printf("soak: after %5.2f h: resident %7zu KiB, heap in use %9zu bytes\n",
                ToSeconds((i + 1) * kSampleEvery) / 3600, samples[i].resident_bytes / 1024,
                samples[i].heap_bytes);
  }
  if (hours >= kHoursForEveryWay) {
    for (const int deed : {deeds.matches_won, deeds.esc_quit, deeds.esc_reconfigure, deeds.esc_play_on,
                           deeds.winner_same, deeds.winner_new, deeds.winner_finish, deeds.winner_no,
                           deeds.winner_credits, deeds.dialogue_again}) {
      EXPECT_GT(deed, 0) << "the soak missed one of the ways through the game";
    }
  }

  ASSERT_GE(samples.size(), 2u);
  const MemorySample& first = samples.front();
  const MemorySample& last = samples.back();
  std::printf("soak: heap in use between runs: %zu bytes after the first sample, %zu at the end\n",
              *quiet_heap_first, quiet_heap_last);
  // Between runs nothing of the game is held, so the figure comes back to the byte; any
  // block a run loses stays in it.
  EXPECT_EQ(quiet_heap_last, *quiet_heap_first);
  // Within a run the figure moves with what the run holds at that moment (the names,
  // the keys in flight); a record that grows with play goes past this margin within
  // the day.
  constexpr std::size_t kHeapMargin = 8 * 1024;
  EXPECT_LE(last.heap_bytes, first.heap_bytes + kHeapMargin);
  // AddressSanitizer keeps freed blocks in quarantine and so grows the resident set for
  // a while by design; there only the heap in use is held to its margin.
  if (!kSanitized) {
    constexpr std::size_t kResidentMargin = 1024 * 1024;
    EXPECT_LE(last.resident_bytes, first.resident_bytes + kResidentMargin);
  }
}

}  // namespace
}  // namespace vingurkas
