#include "playfield/cycle.h"

#include "playfield/targets.h"
#include "services/clock.h"
#include "services/program.h"

namespace vingurkas {

namespace {

// The pause length is 2 x speed as a 16-bit integer, an Overflow outside it; the speeds
// the selector offers (3..2000) never come near the limit.
float PauseLimit(std::int16_t speed) {
  const int product = 2 * speed;
  if (product < -32768 || product > 32767) throw ArgumentError{"Overflow"};
  return static_cast<float>(product);
}

}  // namespace

void StartCycle(Machine& machine, Game& game) {
  PlayField& field = game.field;
  Burst& burst = field.burst;
  burst.write_index = 0;
  burst.erase_index = 0;
  burst.pixel_count = 0;
  burst.radius = 0.0f;
  burst.centre = {};

  DrawTargets(machine, field);

  field.pause_limit = PauseLimit(game.settings.speed);
  field.pause_counter = CountedPause(machine, field.pause_limit);

  field.trail_length = static_cast<std::int16_t>(game.settings.extra_trail_length + kShortTrailLength);
  field.trail_index = 1;
}

}  // namespace vingurkas
