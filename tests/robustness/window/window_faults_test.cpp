// The window's faults: no sound device, no display, the window closed while a tone
// sounds and while a dialogue pauses, and SIGTERM or SIGINT at every stage of the game.
// The window host runs in this process on a virtual X display (Xvfb) with SDL's dummy
// sound driver; these tests are skipped, saying why, where Xvfb is missing.
//
// Every run plays the same key script, so its virtual timeline is known from a headless
// run of the same keys: a fault is set off at a moment chosen inside the stage it is
// meant for, by a host that wraps the window host and acts just before it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/game_run.h"
#include "gameflow/run_game.h"
#include "host/host.h"
#include "host/key_script.h"
#include "host/window/window_host.h"
#include "host/window/window_picture.h"
#include "support/child_process_test_support.h"
#include "support/live_heap_test_support.h"
#include "robustness/window/x_window_place.h"
#include "support/screen_test_support.h"
#include "support/text_screen_test_support.h"
#include "support/seconds_test_support.h"
#include "support/whole_file_test_support.h"
#include "support/x_server_test_support.h"

namespace vingurkas {
namespace {

namespace fs = std::filesystem;

using testing::Seconds;
Key Char(char c) { return Key::Ordinary(static_cast<std::uint8_t>(c)); }
const Key kEnter = Key::Ordinary(13);
const Key kEsc = Key::Ordinary(27);

// A start whose first match, with the keys below, is won early: at about 20 s, the
// earliest of the first 200 seconds after 10:00 (the clock seeds the random numbers).
constexpr TimeOfDay kStart{10, 0, 56, 0};

// The session's keys, each at its virtual time: the title, the dialogue (with sound
// when `sound`), play, Esc answered no twice, and then, from `winner_at` on, whatever
// `winner_keys` give.
std::vector<StampedKey> SessionKeys(bool sound) {
  std::vector<StampedKey> keys;
  const auto at = [&keys](double seconds, Key key) { keys.push_back({Seconds(seconds), key}); };
  at(0.5, Char(' '));
  at(1.0, kEnter);
  at(1.5, Char(sound ? 't' : 'n'));
  at(2.0, Char('J')), at(2.1, Char('o')), at(2.5, kEnter);
  at(3.0, Char('q')), at(3.5, Char('a'));
  at(4.0, kEnter), at(4.5, Char('w')), at(5.0, Char('s'));
  at(5.5, kEnter), at(6.0, Char('e')), at(6.5, Char('d'));
  at(7.0, Char('1')), at(7.5, kEnter);
  at(8.0, Char('n')), at(8.5, Char('n'));
  at(10.0, kEsc), at(11.0, Char('n')), at(12.0, Char('n'));
  return keys;
}

// The keys up to and including the one stamped `through`.
std::vector<StampedKey> KeysThrough(std::vector<StampedKey> keys, double through) {
  std::erase_if(keys, [through](const StampedKey& key) { return key.at > Seconds(through); });
  return keys;
}

// An X display of its own for each test, and SDL's sound driver that plays to nowhere.
class WindowFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::XServer::Available()) {
      GTEST_SKIP() << "the window's faults need Xvfb (Debian: xvfb; tools/install-deps.sh installs it); not run";
    }
    server_ = std::make_unique<testing::XServer>("1280x1024x24");
    ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server_->Display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_VIDEODRIVER");
  }

  void TearDown() override {
    server_.reset();
    unsetenv("DISPLAY");
    unsetenv("SDL_AUDIODRIVER");
  }

  std::unique_ptr<testing::XServer> server_;
};

using Act = std::function<void(Machine&, const WindowHost&)>;

// Wraps the window host: `act` sees the machine at every sync point just before the
// window host does, and the run is stopped at `limit` should nothing else end it.
class FaultHost final : public Host {
 public:
  FaultHost(std::unique_ptr<WindowHost> window, Act act, VirtualTime limit)
      : window_(std::move(window)), act_(std::move(act)), limit_(limit) {}

  void Begin(Machine& machine) override { window_->Begin(machine); }
  void Sync(Machine& machine, SyncReason reason) override {
    if (reason == SyncReason::TimeMark) {
      act_(machine, *window_);
      if (machine.Now() >= limit_) machine.Stop();
    }
    window_->Sync(machine, reason);
  }
  RunReport Finish(const ProgramResult& result) override { return window_->Finish(result); }

 private:
  std::unique_ptr<WindowHost> window_;
  Act act_;
  VirtualTime limit_;
};

struct WindowRun {
  ProgramResult result;
  std::unique_ptr<Display> last_picture;
  std::uint64_t polls = 0;
};

// The whole program in a window on `keys`, with `act` beside it.
WindowRun RunInWindow(const std::vector<StampedKey>& keys, const Act& act, double limit_seconds) {
  WindowRun run;
  HostOptions options;
  WindowHostOptions window;
  window.window.scale = 1;
  // Every fault is placed in virtual time: the run need not wait for wall time.
  window.clock = WallClock::Kind::Jumping;
  std::string error;
  std::unique_ptr<WindowHost> window_host = MakeWindowHost(options, window, KeyScript{kStart, keys}, error);
  EXPECT_NE(window_host, nullptr) << error;
  if (!window_host) return run;
  FaultHost host(std::move(window_host), act, Seconds(limit_seconds));
  GameRun game;
  game.RunOn(host, kStart);
  run.result = game.result;
  run.last_picture = std::make_unique<Display>(game.machine->display);
  run.polls = game.machine->keyboard.polls;
  return run;
}

WindowRun RunInWindow(const std::vector<StampedKey>& keys, const std::function<void(Machine&)>& act,
                      double limit_seconds) {
  return RunInWindow(keys, [&act](Machine& m, const WindowHost&) { act(m); }, limit_seconds);
}

// The same keys headless, for the virtual time at which `reached` first holds.
std::optional<VirtualTime> HeadlessTimeOf(const std::vector<StampedKey>& keys,
                                          const std::function<bool(const Machine&)>& reached, double limit_seconds) {
  testing::WatchedMachine watched(kStart, limit_seconds);
  std::optional<VirtualTime> at;
  watched.host.watch = [&](Machine& m) {
    if (!at && reached(m)) at = m.Now();
  };
  for (const StampedKey& key : keys) DeliverKey(watched.machine, key.at, key.key);
  Game game;
  RunProgram(watched.machine, [&](Machine& m) { RunGame(m, game); });
  return at;
}

bool OnWinnerScreen(const Machine& m) { return m.display.mode == ScreenMode::Vga320x200 && m.Now() > Seconds(5); }

// A close button pressed, as SDL reports it.
void PressCloseButton() {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&event);
}

TEST_F(WindowFaults, ClosedWhileAToneSoundsTheGameStopsThere) {
  // Sound on: the five tones of the check from 1.5 s, one clock tick each.
  std::optional<VirtualTime> closed_at;
  VirtualTime sounding_until = 0;
  const WindowRun run = RunInWindow(
      KeysThrough(SessionKeys(/*sound=*/true), 1.5),
      [&](Machine& m) {
        if (closed_at || m.Now() < Seconds(1.5) || m.tones.sounding_until <= m.Now()) return;
        closed_at = m.Now();
        sounding_until = m.tones.sounding_until;
        PressCloseButton();
      },
      10);
  ASSERT_TRUE(closed_at.has_value()) << "no tone sounded";
  EXPECT_EQ(run.result.kind, EndKind::Stopped);
  EXPECT_EQ(run.result.exit_status, 0);
  EXPECT_LT(run.result.at, sounding_until) << "the tone had ended before the window closed";
}

TEST_F(WindowFaults, ClosedWhileADialoguePausesTheGameStopsThere) {
  // Esc at 10 s: the quit box, then its pause on the clock; 'n' at 11 s: the change box
  // and its pause. The close comes once a box's answer letters are out, which is where
  // its pause begins; no key has been polled for since when the run stops.
  for (const double keys_through : {10.0, 11.0}) {
    SCOPED_TRACE(keys_through);
    std::optional<VirtualTime> closed_at;
    std::uint64_t polls_at_close = 0;
    const int answer_row = keys_through == 10.0 ? 32 : 33;
    const WindowRun run = RunInWindow(
        KeysThrough(SessionKeys(false), keys_through),
        [&](Machine& m) {
          if (closed_at || m.Now() < Seconds(keys_through)) return;
          if (!testing::ShowsText(m.display, answer_row, 43, "N", 15)) return;
          closed_at = m.Now();
          polls_at_close = m.keyboard.polls;
          PressCloseButton();
        },
        20);
    ASSERT_TRUE(closed_at.has_value()) << "no box came up";
    EXPECT_EQ(run.result.kind, EndKind::Stopped);
    EXPECT_EQ(run.result.exit_status, 0);
    EXPECT_EQ(run.polls, polls_at_close) << "the pause had ended before the window closed";
    EXPECT_LT(run.result.at, *closed_at + Seconds(0.3));
  }
}

// The score entry prints its value again on every poll while it waits: the window shows
// that picture once, not at the display's rate. The title's color cycle, drawn anew
// all the time, is still shown as it goes.
TEST_F(WindowFaults, APictureDrawnAgainTheSameIsNotPresentedAgain) {
  std::vector<std::int64_t> presented;  // at 0.2, 0.45, 7, 9 s
  const std::vector<double> moments = {0.2, 0.45, 7.0, 9.0};
  RunInWindow(
      KeysThrough(SessionKeys(false), 6.5),
      [&](Machine& m, const WindowHost& window) {
        if (presented.size() < moments.size() && m.Now() >= Seconds(moments[presented.size()])) {
          presented.push_back(window.PicturesPresented());
        }
      },
      9.1);
  ASSERT_EQ(presented.size(), moments.size());
  EXPECT_GE(presented[1] - presented[0], 4) << "the color cycle";
  // An expose from the X server may ask for the picture back once.
  EXPECT_LE(presented[3] - presented[2], 1) << "the score entry, 2 s";
}

// A bare X server has no window manager to make a window full screen: the game covers
// the display itself, from the start and by the toggle, and comes back to its window.
TEST_F(WindowFaults, FullScreenWithoutAWindowManagerCoversTheWholeDisplay) {
  std::string error;
  const auto picture = WindowPicture::Open({.scale = 1, .fullscreen = true}, error);
  ASSERT_NE(picture, nullptr) << error;
  const auto display = std::make_unique<Display>();
  display->mode = ScreenMode::Vga640x480;
  display->width = 640;
  display->height = 480;
  using testing::XPlace;
  using testing::XPlaceOfWindow;
  const XPlace screen{0, 0, 1280, 1024};
  // Its own window holds the picture and a band above and below it for what it says.
  const XPlace window{320, (1024 - 544) / 2, 640, 480 + 2 * kStatusBandHeight};
  picture->Show(*display);
  EXPECT_EQ(XPlaceOfWindow("vingurkas", screen), screen) << "started full screen";
  picture->ToggleFullScreen();
  picture->Show(*display);
  EXPECT_EQ(XPlaceOfWindow("vingurkas", window), window) << "back in its window";
  picture->ToggleFullScreen();
  picture->Show(*display);
  EXPECT_EQ(XPlaceOfWindow("vingurkas", screen), screen) << "full screen again";
}

// A stage of the game, the keys that lead there, and a moment inside it.
struct Stage {
  const char* name;
  double keys_through;  // the keys of SessionKeys up to this time; the winner's keys on top
  double signal_at;     // seconds; from the winner screen's start for the winner's stages
  bool still;           // the screen waits unchanged, so the picture is known to the pixel
  std::vector<std::pair<double, Key>> winner_keys = {};  // seconds after the winner screen
  bool after_winner = false;
};

std::vector<Stage> Stages() {
  return {
      {"the title's drawing", 0, 0.2, false},
      {"the title's color cycle", 0, 0.45, false},
      {"the speed selector", 0.5, 0.8, false},
      {"the sound question", 1.0, 1.3, true},
      {"a name being typed", 2.1, 2.3, true},
      {"a steering key prompt", 2.5, 2.8, true},
      {"the score to reach", 7.0, 7.3, true},
      {"the longer runners question", 7.5, 7.8, true},
      {"the change question", 8.0, 8.3, true},
      {"play", 8.5, 9.5, false},
      {"the quit box", 10.0, 10.6, true},
      {"the change box", 11.0, 11.6, true},
      {"the winner's fireworks", 12.0, 0.5, false, {}, true},
      {"the replay question", 12.0, 1.5, true, {{1.0, Char('t')}}, true},
      {"the credits", 12.0, 1.5, true, {{1.0, Char('?')}}, true},
      {"the tile wipe", 12.0, 2.0, false, {{1.0, Char('t')}, {1.2, kEnter}}, true},
  };
}

void PrintTo(const Stage& stage, std::ostream* out) { *out << stage.name; }

class SignalAtEveryStage : public WindowFaults, public ::testing::WithParamInterface<Stage> {};

TEST_P(SignalAtEveryStage, EndsTheRunThereWithStatusZero) {
  const Stage& stage = GetParam();
  std::vector<StampedKey> keys = KeysThrough(SessionKeys(false), stage.keys_through);
  double signal_at = stage.signal_at;
  if (stage.after_winner) {
    const std::optional<VirtualTime> winner = HeadlessTimeOf(keys, OnWinnerScreen, 120);
    ASSERT_TRUE(winner.has_value());
    ASSERT_LT(*winner, Seconds(40)) << "the first match should be won early; choose another kStart";
    const double winner_at = ToSeconds(*winner);
    for (const auto& [after, key] : stage.winner_keys) keys.push_back({Seconds(winner_at + after), key});
    signal_at += winner_at;
  }
  // What the screen shows at that moment, from the headless run of the same keys.
  testing::WatchedMachine headless(kStart, signal_at + 0.05);
  for (const StampedKey& key : keys) DeliverKey(headless.machine, key.at, key.key);
  Game headless_game;
  RunProgram(headless.machine, [&](Machine& m) { RunGame(m, headless_game); });

  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(std::string(stage.name) + (signal_number == SIGTERM ? ", SIGTERM" : ", SIGINT"));
    bool sent = false;
    const WindowRun run = RunInWindow(
        keys,
        [&](Machine& m) {
          if (sent || m.Now() < Seconds(signal_at)) return;
          sent = true;
          raise(signal_number);
        },
        signal_at + 10);
    ASSERT_TRUE(sent);
    EXPECT_EQ(run.result.kind, EndKind::Stopped);
    EXPECT_EQ(run.result.exit_status, 0);
    EXPECT_LT(run.result.at, Seconds(signal_at + 0.1)) << "the signal took effect late";
    const Display& shown = *run.last_picture;
    const Display& expected = headless.machine.display;
    EXPECT_EQ(shown.mode, expected.mode);
    EXPECT_EQ(shown.grid.rows, expected.grid.rows);
    if (stage.still) {
      EXPECT_TRUE(shown.pixels == expected.pixels) << "the picture differs from the headless run's";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, SignalAtEveryStage, ::testing::ValuesIn(Stages()),
                         [](const ::testing::TestParamInfo<Stage>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST_F(WindowFaults, WithoutASoundDeviceTheGamePlaysSilently) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::vector<StampedKey> keys = KeysThrough(SessionKeys(/*sound=*/true), 8.5);
  keys.push_back({Seconds(9.5), kEsc});
  keys.push_back({Seconds(10.0), Char('t')});
  ::testing::internal::CaptureStderr();
  const WindowRun run = RunInWindow(keys, [](Machine&) {}, 20);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no sound device"), std::string::npos) << said;
  // Through the sound check and play to a quit through the tile wipe, as with sound.
  EXPECT_EQ(run.result.kind, EndKind::Ended);
  EXPECT_EQ(run.result.exit_status, 0);
  EXPECT_GT(run.result.at, Seconds(10));
}

TEST_F(WindowFaults, AnUnrecordedRunDoesNotKeepTheKeysItHasHandedOver) {
  // 100000 keys at 1 s, the like of a held key's repeats over hours of play. They are
  // extended keys that the keyboard drops (scan code 0), so the title takes them all
  // and stays, and nothing else changes on the screen. The keys are kept for a
  // recording only; without one, what the window holds does not grow with them.
  const std::vector<StampedKey> keys(100000, StampedKey{Seconds(1.0), Key::Extended(0)});
  std::optional<std::size_t> before;
  std::optional<std::size_t> after;
  std::size_t most_buffered = 0;
  RunInWindow(
      keys,
      [&](Machine& m) {
        most_buffered = std::max(most_buffered, m.keyboard.buffer.size());
        if (!before && m.Now() >= Seconds(0.8)) before = testing::LiveHeapBytes();
        if (!after && m.Now() >= Seconds(1.5)) {
          after = testing::LiveHeapBytes();
          m.Stop();
        }
      },
      3);
  ASSERT_TRUE(before && after);
  EXPECT_GE(most_buffered, kKeyBufferCapacity / 2) << "the keys never reached the game";
  // A key takes 16 bytes: kept, the 100000 would take 1.6 MB.
  EXPECT_LT(*after, *before + 64 * 1024) << *before << " bytes, then " << *after;
}

// The built program with `args`, its environment this process's without the variables
// in `drop` and with those in `add`; its exit status and what it printed.
struct ProgramOutcome {
  int status = -1;
  std::string output;
};

// For the program built with the sanitizers, which opens SDL as this one does.
const std::string kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

ProgramOutcome RunBinary(const std::vector<std::string>& args, const std::vector<std::string>& drop,
                         const std::vector<std::string>& add,
                         const std::function<void(testing::ChildProcess&)>& meanwhile = {}) {
  std::vector<std::string> argv = {VINGURKAS_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string output = fs::temp_directory_path() / ("vingurkas-fault-" + std::to_string(getpid()) + ".out");
  ProgramOutcome outcome;
  {
    testing::ChildProcess program(argv, testing::ChildProcess::Options().With(add).Without(drop).OutputTo(output));
    if (program.Started() && meanwhile) meanwhile(program);
    outcome.status = program.Wait().value_or(-1);
  }
  outcome.output = testing::ReadWholeFile(output);
  fs::remove(output);
  return outcome;
}

TEST_F(WindowFaults, ASignalToTheProgramEndsItWithStatusZero) {
  // The program's own way from a signal to its exit status, the window's process and
  // its signal handling as they are; SignalAtEveryStage places the signal on each stage
  // in virtual time.
  const fs::path script = fs::temp_directory_path() / ("vingurkas-fault-" + std::to_string(getpid()) + ".keys");
  std::ofstream(script) << FormatKeyScript({kStart, KeysThrough(SessionKeys(false), 8.5)});
  // The signal comes once the game has reached play.
  const fs::path in_play = fs::temp_directory_path() / ("vingurkas-fault-" + std::to_string(getpid()) + ".png");
  for (const int signal_number : {SIGTERM, SIGINT}) {
    const auto signal_in_play = [&](testing::ChildProcess& program) {
      if (testing::AwaitFile(in_play, program)) program.Signal(signal_number);
    };
    const ProgramOutcome outcome = RunBinary(
        {"--scale", "1", "--keys", script.string(), "--shot", "9=" + in_play.string()}, {}, {kNoLeakCheck},
        signal_in_play);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("stopped at "), std::string::npos) << outcome.output;
    fs::remove(in_play);
  }
  fs::remove(script);
}

TEST(NoDisplay, TheWindowSaysWhyAndHeadlessRunsNeedNone) {
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  const ProgramOutcome window = RunBinary({}, no_display, {kNoLeakCheck});
  EXPECT_EQ(window.status, 1);
  EXPECT_NE(window.output.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos) << window.output;
  EXPECT_NE(window.output.find("--headless"), std::string::npos) << window.output;

  // A whole session headless, to the quit through the tile wipe.
  const fs::path script = fs::temp_directory_path() / ("vingurkas-nodisplay-" + std::to_string(getpid()) + ".keys");
  std::vector<StampedKey> keys = KeysThrough(SessionKeys(/*sound=*/true), 8.5);
  keys.push_back({Seconds(9.5), kEsc});
  keys.push_back({Seconds(10.0), Char('t')});
  std::ofstream(script) << FormatKeyScript({kStart, keys});
  const ProgramOutcome headless = RunBinary({"--headless", "--keys", script.string()}, no_display, {});
  fs::remove(script);
  EXPECT_EQ(headless.status, 0) << headless.output;
  EXPECT_NE(headless.output.find("ended at "), std::string::npos) << headless.output;
}

}  // namespace
}  // namespace vingurkas
