// Game controllers in a whole window run: the window host in this process on SDL's
// dummy display (and dummy sound), virtual controllers plugged in, pressed and pulled
// out at chosen virtual times by a host wrapped around the window host.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_run.h"
#include "gameflow/run_game.h"
#include "host/headless/headless_host.h"
#include "host/host.h"
#include "host/key_script.h"
#include "host/window/window_host.h"
#include "services/machine.h"
#include "support/host_test_support.h"
#include "support/scratch_dir_test_support.h"
#include "support/virtual_pad_test_support.h"

namespace vingurkas {
namespace {

using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::Seconds;
using testing::VirtualPad;

constexpr TimeOfDay kStart{10, 0, 56, 0};

struct PadStep {
  enum Kind { PlugIn, Unplug, Press, Hold, LetGo };
  double at;  // virtual seconds
  int pad;
  Kind kind;
  SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
};

// Carries out the plan at the sync points, just before the window host looks at SDL's
// events. A pressed button is let go at the next sync point, after the window host has
// seen it go down; the run is stopped at `limit` should nothing else end it.
class PadHost final : public Host {
 public:
  PadHost(std::unique_ptr<Host> window, std::vector<std::unique_ptr<VirtualPad>>& pads, std::vector<PadStep> plan,
          double limit_seconds)
      : window_(std::move(window)), pads_(pads), plan_(std::move(plan)), limit_(Seconds(limit_seconds)) {}

  void Begin(Machine& machine) override { window_->Begin(machine); }
  void Sync(Machine& machine, SyncReason reason) override {
    if (reason == SyncReason::TimeMark) {
      for (const auto& [pad, button] : held_) pads_[static_cast<std::size_t>(pad)]->Set(button, false);
      held_.clear();
      while (next_ < plan_.size() && machine.Now() >= Seconds(plan_[next_].at)) Carry(plan_[next_++]);
      if (machine.Now() >= limit_) machine.Stop();
    }
    window_->Sync(machine, reason);
  }
  RunReport Finish(const ProgramResult& result) override { return window_->Finish(result); }

 private:
  void Carry(const PadStep& step) {
    VirtualPad& pad = *pads_[static_cast<std::size_t>(step.pad)];
    switch (step.kind) {
      case PadStep::PlugIn: EXPECT_TRUE(pad.PlugIn()) << SDL_GetError(); break;
      case PadStep::Unplug: pad.Unplug(); break;
      case PadStep::Press:
        pad.Set(step.button, true);
        held_.emplace_back(step.pad, step.button);
        break;
      case PadStep::Hold: pad.Set(step.button, true); break;
      case PadStep::LetGo: pad.Set(step.button, false); break;
    }
  }

  std::unique_ptr<Host> window_;
  std::vector<std::unique_ptr<VirtualPad>>& pads_;
  std::vector<PadStep> plan_;
  std::size_t next_ = 0;
  std::vector<std::pair<int, SDL_GameControllerButton>> held_;
  VirtualTime limit_;
};

class WindowControllerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy display gives no window the keyboard focus, and SDL keeps controllers'
    // buttons from a game without it, as it keeps the keyboard's.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    for (int i = 0; i < 4; ++i) pads_.push_back(std::make_unique<VirtualPad>("pad " + std::to_string(i)));
  }
  void TearDown() override {
    pads_.clear();
    SDL_Quit();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
  }

  // The program in a window beside the plan; the window host's report.
  RunReport Run(const HostOptions& options, const std::string& record_path, const std::vector<PadStep>& plan,
                double limit_seconds, const std::function<void(Machine&)>& program, ProgramResult& result) {
    WindowHostOptions window;
    window.window.scale = 1;
    window.record_path = record_path;
    // The plan is in virtual time: the run need not wait for wall time.
    window.clock = WallClock::Kind::Jumping;
    std::string error;
    std::unique_ptr<Host> window_host = MakeWindowHost(options, window, KeyScript{kStart, {}}, error);
    EXPECT_NE(window_host, nullptr) << error;
    if (!window_host) return {};
    PadHost host(std::move(window_host), pads_, plan, limit_seconds);
    const auto machine = std::make_unique<Machine>(kStart, &host);
    host.Begin(*machine);
    result = RunProgram(*machine, program);
    return host.Finish(result);
  }

  std::vector<std::unique_ptr<VirtualPad>> pads_;
};

struct KeyRead {
  VirtualTime at;
  Key key;
};

TEST_F(WindowControllerRun, ControllersPluggedInAndPulledOutDuringARunGiveTheirKeysAtOnceAndHeldArrowsRepeat) {
  // One controller is there before the window opens; SDL's support has to be up for it.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  ASSERT_TRUE(pads_[0]->PlugIn()) << SDL_GetError();
  const std::vector<PadStep> plan = {
      {0.5, 0, PadStep::Press, SDL_CONTROLLER_BUTTON_A},      // controller 1: Pad1A
      {1.0, 1, PadStep::PlugIn},                              // controller 2
      {1.5, 1, PadStep::Press, SDL_CONTROLLER_BUTTON_A},      // Pad2A
      {2.0, 0, PadStep::Unplug},                              // 1 is free
      {2.5, 2, PadStep::PlugIn},                              // controller 1 again
      {3.0, 2, PadStep::Press, SDL_CONTROLLER_BUTTON_B},      // Pad1B
      {3.5, 1, PadStep::Press, SDL_CONTROLLER_BUTTON_START},  // Enter
      {3.8, 1, PadStep::Hold, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},   // Right, and from 4.3 s
      {4.9, 1, PadStep::LetGo, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},  // every 0.05 s: 12 more
      {5.0, 2, PadStep::Hold, SDL_CONTROLLER_BUTTON_B},            // Pad1B once
  };
  // A program that only listens, for six seconds.
  std::vector<KeyRead> reads;
  const auto listen = [&reads](Machine& m) {
    while (m.Now() < Seconds(6)) {
      if (std::optional<Key> key = PollKey(m)) reads.push_back({m.Now(), *key});
      m.Charge(kBaseRateHz / 1000);
    }
  };
  const ScratchDir dir;
  ProgramResult result;
  const RunReport report = Run(HostOptions{}, dir / "recording.txt", plan, 10, listen, result);
  EXPECT_EQ(result.kind, EndKind::Ended);
  EXPECT_TRUE(report.problems.empty());

  const std::pair<double, Key> expected[] = {
      {0.5, Key::Extended(192)}, {1.5, Key::Extended(194)}, {3.0, Key::Extended(193)}, {3.5, Key::Ordinary(13)}};
  ASSERT_EQ(reads.size(), std::size(expected) + 1 + 12 + 1);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(reads[i].key, expected[i].second) << i;
    // Read at the sync point of the press, or the few virtual milliseconds after it.
    EXPECT_GE(reads[i].at, Seconds(expected[i].first)) << i;
    EXPECT_LT(reads[i].at, Seconds(expected[i].first + 0.05)) << i;
  }
  // The held arrow: at once, then repeated from half a second on, each repeat read at
  // the first sync point at or after its moment (32 ms apart at most while nothing moves).
  const VirtualTime first = reads[4].at;
  EXPECT_GE(first, Seconds(3.8));
  EXPECT_LT(first, Seconds(3.85));
  for (std::size_t i = 4; i < 4 + 13; ++i) {
    EXPECT_EQ(reads[i].key, Key::Extended(77)) << i;
    if (i == 4) continue;
    const VirtualTime due = first + Seconds(0.5 + 0.05 * static_cast<double>(i - 5));
    EXPECT_GE(reads[i].at, due) << i;
    EXPECT_LT(reads[i].at, due + Seconds(0.035)) << i;
  }
  EXPECT_EQ(reads[17].key, Key::Extended(193)) << "a held button but an arrow gives one key";
  // The recording names the presses by the keys they gave.
  const KeyScript recording = ParseKeyScript(ReadWholeFile(dir / "recording.txt"), "recording");
  ASSERT_EQ(recording.keys.size(), reads.size());
  const std::string text = ReadWholeFile(dir / "recording.txt");
  for (const char* name : {" Pad1A\n", " Pad2A\n", " Pad1B\n", " Enter\n"}) EXPECT_NE(text.find(name), std::string::npos) << name;
}

// The whole dialogue and a match on three controllers alone: each presses its A and B
// at the steering prompts and steers its runner, and X ("n") on the winner screen ends
// the program. The recording then replays headless to the same pictures.
std::vector<PadStep> MatchPlan() {
  std::vector<PadStep> plan;
  const auto press = [&plan](double at, int pad, SDL_GameControllerButton button) {
    plan.push_back({at, pad, PadStep::Press, button});
  };
  plan.push_back({0.1, 0, PadStep::PlugIn});
  plan.push_back({0.2, 1, PadStep::PlugIn});
  plan.push_back({0.3, 2, PadStep::PlugIn});
  press(0.5, 0, SDL_CONTROLLER_BUTTON_START);   // the title
  press(0.8, 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);  // the speed: 495, 505, 500
  press(0.9, 1, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  press(1.0, 2, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  press(1.2, 0, SDL_CONTROLLER_BUTTON_START);
  press(1.5, 1, SDL_CONTROLLER_BUTTON_X);  // no sound
  for (int pad = 0; pad < 3; ++pad) {
    const double from = 2.0 + 1.5 * pad;
    press(from, pad, SDL_CONTROLLER_BUTTON_START);  // no name: "Kompiuteris"
    press(from + 0.5, pad, SDL_CONTROLLER_BUTTON_A);
    press(from + 1.0, pad, SDL_CONTROLLER_BUTTON_B);
  }
  // The score to reach, from 50 down to 2.
  for (int i = 0; i < 48; ++i) press(6.6 + 0.05 * i, i % 3, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  press(9.2, 2, SDL_CONTROLLER_BUTTON_START);
  press(9.5, 0, SDL_CONTROLLER_BUTTON_X);  // short runners
  press(9.8, 1, SDL_CONTROLLER_BUTTON_X);  // no change: play
  // Each runner is steered by its own controller, mostly up and down, now and then
  // sideways, at uneven gaps; X every two seconds goes unheard in play and ends the
  // program once the match is won.
  const double gaps[] = {2.3, 3.1, 4.7};
  for (int pad = 0; pad < 3; ++pad) {
    int i = 0;
    for (double t = 10.5 + 0.4 * pad; t < 170; t += gaps[(i + pad) % 3], ++i) {
      press(t, pad, i % 3 == 2 ? SDL_CONTROLLER_BUTTON_B : SDL_CONTROLLER_BUTTON_A);
    }
  }
  for (double t = 12.05; t < 170; t += 2) press(t, 0, SDL_CONTROLLER_BUTTON_X);
  std::stable_sort(plan.begin(), plan.end(), [](const PadStep& a, const PadStep& b) { return a.at < b.at; });
  return plan;
}

TEST_F(WindowControllerRun, ThreeControllersPlayAWholeMatchAndItsRecordingReplaysHeadlessToTheSamePictures) {
  const ScratchDir dir;
  std::vector<std::string> times = {"1.1", "5", "9.1", "12", "16"};
  const auto shots = [&dir, &times](const std::string& run) {
    std::vector<ShotRequest> requests;
    for (const std::string& time : times) requests.push_back({ParseSeconds(time), dir / (run + "-" + time + ".png")});
    requests.push_back({std::nullopt, dir / (run + "-end.png")});
    return requests;
  };
  HostOptions window_options;
  window_options.shots = shots("window");
  Game window_game;
  ProgramResult window_result;
  const RunReport window_report = Run(window_options, dir / "recording.txt", MatchPlan(), 180,
                                      [&](Machine& m) { RunGame(m, window_game); }, window_result);
  ASSERT_EQ(window_result.kind, EndKind::Ended) << "the match was not over in time";
  EXPECT_TRUE(window_report.problems.empty());
  // Each controller steered its own runner with its own two keys, Pad1A Pad1B, Pad2A Pad2B, ...
  for (int player = 0; player < 3; ++player) {
    EXPECT_EQ(window_game.settings.up_down_keys[player], KeyCode({'\0', static_cast<char>(192 + 2 * player)}));
    EXPECT_EQ(window_game.settings.sideways_keys[player], KeyCode({'\0', static_cast<char>(193 + 2 * player)}));
  }
  EXPECT_GT(std::max({window_game.field.runners[0].score, window_game.field.runners[1].score,
                      window_game.field.runners[2].score}),
            2.0f);

  const KeyScript recording = ReadKeyScript(dir / "recording.txt");
  HostOptions headless_options;
  headless_options.shots = shots("headless");
  const std::unique_ptr<Host> headless = MakeHeadlessHost(headless_options, {}, recording);
  GameRun headless_run;
  headless_run.RunOn(*headless, StartTimeOf(headless_options, recording));
  EXPECT_TRUE(headless_run.report.problems.empty());
  EXPECT_EQ(headless_run.result.kind, EndKind::Ended);
  EXPECT_EQ(headless_run.result.at, window_result.at);
  times.push_back("end");
  for (const std::string& time : times) {
    const std::string window_shot = ReadWholeFile(dir / ("window-" + time + ".png"));
    EXPECT_FALSE(window_shot.empty()) << time;
    EXPECT_TRUE(window_shot == ReadWholeFile(dir / ("headless-" + time + ".png"))) << "the shot at " << time;
  }
}

}  // namespace
}  // namespace vingurkas
