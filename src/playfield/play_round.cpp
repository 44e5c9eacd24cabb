#include "playfield/play_round.h"

#include "playfield/cycle.h"
#include "playfield/tick.h"
#include "services/arithmetic.h"
#include "services/display.h"
#include "services/random.h"

namespace vingurkas {

void PrepareBurstDirections(Machine& machine, PlayField& field) {
  for (int k = 1; k <= kBurstDirections; ++k) {
    // The sine and cosine are kept as singles before the random reach scales them.
    Point& direction = field.burst_directions[static_cast<std::size_t>(k - 1)];
    direction.x = static_cast<float>(Cosine(k)) * RandomUnit(machine);
    direction.y = static_cast<float>(Sine(k)) * RandomUnit(machine);
  }
}

namespace {

// -2 or -1 with equal chance: a runner may start at double speed until its first wall.
float StartingVelocity(Machine& machine) { return Floor(RandomUnit(machine) * 2.0f) - 2.0f; }

}  // namespace

void StartRound(Machine& machine, Game& game) {
  PlayField& field = game.field;
  for (std::size_t i = 0; i < field.runners.size(); ++i) {
    Runner& runner = field.runners[i];
    runner.name = game.settings.names[i];
    runner.up_down_key = game.settings.up_down_keys[i];
    runner.sideways_key = game.settings.sideways_keys[i];
  }
  field.scored_on_interior = {};

  ClearScreen(machine);
  SetScreenMode(machine, 12);
  SetTextGrid(machine, 80, 60);

  Runner& red = RunnerOf(field, RunnerId::Red);
  Runner& green = RunnerOf(field, RunnerId::Green);
  Runner& cyan = RunnerOf(field, RunnerId::Cyan);
  // Only cyan's ring is cleared: red and green erase where they were last round, and cyan
  // goes on from where it stopped.
  cyan.trail = {};
  red.vx = StartingVelocity(machine);
  red.vy = 1.0f;
  cyan.vx = 1.0f;
  cyan.vy = StartingVelocity(machine);
  red.x = 100.0f;
  red.y = 100.0f;
  field.small_target.x = 300.0f;
  field.small_target.y = 200.0f;
  field.large_target.x = 100.0f;
  field.large_target.y = 150.0f;
  green.x = 150.0f;
  green.y = 10.0f;
  green.vy = 1.0f;
  green.vx = StartingVelocity(machine);

  StartCycle(machine, game);
}

PlayOutcome PlayRound(Machine& machine, Game& game) {
  StartRound(machine, game);
  while (true) {
    if (const auto outcome = PlayTick(machine, game)) return *outcome;
  }
}

}  // namespace vingurkas
