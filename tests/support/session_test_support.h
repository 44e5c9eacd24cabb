#pragma once
// Whole sessions in-process, for the robustness tests: the screens a run goes through,
// and players who wait for a screen before they type its keys.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "fuzz/poll_watch.h"
#include "gameflow/run_game.h"
#include "support/screen_test_support.h"

namespace vingurkas::testing {

enum class Screen { None, Title, Dialogue, Play, Winner };

// The screen as the display tells it: the title and the winner share their mode, and
// the title only ever comes first.
inline Screen ScreenOf(const Display& display, bool seen_other_screens) {
  if (display.mode == ScreenMode::Vga320x200) return seen_other_screens ? Screen::Winner : Screen::Title;
  if (display.mode == ScreenMode::Vga640x480) return display.grid.rows == 60 ? Screen::Play : Screen::Dialogue;
  return Screen::None;
}

inline Key Char(char c) { return Key::Ordinary(static_cast<std::uint8_t>(c)); }

// The whole dialogue with default names, keys q a, w s, e d, the score to reach 2,
// short runners and no change.
inline std::vector<Key> DialogueKeys() {
  return {kEnterKey, Char('n'), kEnterKey, Char('q'), Char('a'), kEnterKey, Char('w'), Char('s'),
          kEnterKey, Char('e'),  Char('d'), Char('1'), kEnterKey, Char('n'), Char('n')};
}

struct SessionRun {
  ProgramResult result;
  std::vector<Screen> screens;  // in the order they came, each change once
  fuzz::PollWatch watch;
  std::unique_ptr<Game> game = std::make_unique<Game>();
};

// A screen counts once it has stood this long: between a mode switch and the grid that
// follows it a sync point can see a screen that is not there.
inline constexpr VirtualTime kScreenSettles = kBaseRateHz / 20;

// Runs the whole program from `start`. Whenever a screen comes up for the n-th time
// (counting from 1), the keys `plan[{screen, n}]` are typed, one after the other, each
// once the one before has been read. `look` sees the machine at every sync point. The
// run is stopped at `limit_seconds`.
using SessionPlan = std::map<std::pair<Screen, int>, std::vector<Key>>;
using SessionLook = std::function<void(const Machine&, Screen)>;

inline SessionRun RunSession(TimeOfDay start, const SessionPlan& plan, const SessionLook& look = {},
                             double limit_seconds = 900) {
  SessionRun run;
  WatchedMachine watched(start, limit_seconds);
  std::map<Screen, int> times_shown;
  bool seen_other_screens = false;
  Screen candidate = Screen::None;
  VirtualTime candidate_since = 0;
  watched.host.watch = [&](Machine& machine) {
    machine.tones.events.clear();
    run.watch.Observe(machine);
    const Screen screen = ScreenOf(machine.display, seen_other_screens);
    if (screen == Screen::Dialogue || screen == Screen::Play) seen_other_screens = true;
    if (look) look(machine, screen);
    if (screen != candidate) {
      candidate = screen;
      candidate_since = machine.Now();
    }
    if (machine.Now() - candidate_since < kScreenSettles) return;
    if (!run.screens.empty() && run.screens.back() == screen) return;
    run.screens.push_back(screen);
    const auto keys = plan.find({screen, ++times_shown[screen]});
    if (keys == plan.end()) return;
    watched.host.script.insert(watched.host.script.end(), keys->second.begin(), keys->second.end());
  };
  run.result = RunProgram(watched.machine, [&](Machine& m) { RunGame(m, *run.game); });
  run.watch.Observe(watched.machine);
  return run;
}

}  // namespace vingurkas::testing
