#pragma once
// The pace of play in virtual time, measured the same way by the pace test and the play
// benchmark: ticks per second in a run without hits, how long a burst is seen, and how
// long a round takes to start.
#include <algorithm>

#include "support/play_test_support.h"
#include "playfield/burst.h"
#include "playfield/play_round.h"
#include "playfield/targets.h"
#include "playfield/tick.h"

namespace vingurkas::testing {

struct TickPace {
  double ticks_per_second = 0;
  double round_start_seconds = 0;  // from the round start to the first tick
  bool any_hit = false;
};

// The first 100 cycles of a first round with the default names and the short trail,
// after the dialogue left the screen in mode 12 with the 80 x 30 grid. The first hit of
// that round comes later, in its 1035th tick.
inline TickPace MeasureTickPace(std::int16_t speed, int ticks = 1000) {
  TestMachine test_machine({}, 600.0);
  Machine& machine = test_machine.machine;
  Game game;
  game.settings = DefaultSettings();
  game.settings.speed = speed;
  SetScreenMode(machine, 12);

  TickPace pace;
  const VirtualTime round_start = machine.Now();
  StartRound(machine, game);
  const VirtualTime first_tick = machine.Now();
  pace.round_start_seconds = ToSeconds(first_tick - round_start);
  for (int tick = 0; tick < ticks; ++tick) PlayTick(machine, game);
  pace.ticks_per_second = ticks / ToSeconds(machine.Now() - first_tick);
  for (const Runner& runner : game.field.runners) pace.any_hit |= runner.score != 0.0f;
  return pace;
}

// Looks at the screen around the burst at every sync point: from the first to the last
// one that shows a spark is how long the burst is seen.
class SparkWatcher final : public HostLink {
 public:
  SparkWatcher(int centre_x, int centre_y) : x_(centre_x), y_(centre_y) {}
  void Sync(Machine& machine, SyncReason) override {
    const int reach = 40;  // sparks fly at most 36 pixels out
    for (int y = std::max(0, y_ - reach); y <= std::min(479, y_ + reach); ++y) {
      for (int x = std::max(0, x_ - reach); x <= std::min(639, x_ + reach); ++x) {
        const int color = machine.display.At(x, y);
        if (color == 14 || color == 15) {
          if (first_seen_ == 0) first_seen_ = machine.Now();
          last_seen_ = machine.Now();
          return;
        }
      }
    }
  }
  double SecondsSeen() const { return ToSeconds(last_seen_ - first_seen_); }

 private:
  int x_, y_;
  VirtualTime first_seen_ = 0;
  VirtualTime last_seen_ = 0;
};

inline double MeasureBurstSeconds() {
  SparkWatcher watcher(320, 240);
  Machine machine({}, &watcher);
  Game game;
  game.settings = DefaultSettings();
  game.settings.speed = 500;
  SetScreenMode(machine, 12);
  SetTextGrid(machine, 80, 60);
  PrepareBurstDirections(machine, game.field);
  game.field.burst.centre = {320, 240};
  PlayBurst(machine, game);
  return watcher.SecondsSeen();
}

}  // namespace vingurkas::testing
