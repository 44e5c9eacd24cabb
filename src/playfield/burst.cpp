#include "playfield/burst.h"

#include "playfield/cycle.h"
#include "playfield/targets.h"
#include "services/cost_table.h"
#include "services/display.h"
#include "services/machine.h"
#include "services/random.h"
#include "services/tone.h"

namespace vingurkas {

namespace {

constexpr int kHitToneHz = 4000;
constexpr ColorIndex kWhiteSpark = 15;
constexpr ColorIndex kYellowSpark = 14;

// Advances a 1-based ring index, wrapping after the last slot.
std::int16_t NextSlot(std::int16_t index) {
  return static_cast<std::int16_t>(index + 1 > kBurstRingSlots ? 1 : index + 1);
}

// One spark of the current frame. Returns false once the erasing has caught up with the
// drawing, which ends the burst.
bool DrawSpark(Machine& machine, PlayField& field, const Point& direction) {
  Burst& burst = field.burst;
  burst.write_index = NextSlot(burst.write_index);
  burst.pixel_count = static_cast<std::int16_t>(burst.pixel_count + 1);
  const Point spark{direction.x * burst.radius + burst.centre.x, direction.y * burst.radius + burst.centre.y};
  const float u = RandomUnit(machine) * 3.0f;
  SetPixel(machine, spark.x, spark.y, u >= 2.0f ? kWhiteSpark : kYellowSpark);
  burst.ring[static_cast<std::size_t>(burst.write_index - 1)] = spark;
  if (burst.pixel_count < kBurstRingSlots) return true;
  // From the ring's last slot on, two of the oldest sparks go for every new one.
  for (int erasure = 0; erasure < 2; ++erasure) {
    burst.erase_index = NextSlot(burst.erase_index);
    if (burst.erase_index == burst.write_index + 1) return false;
    const Point& old = burst.ring[static_cast<std::size_t>(burst.erase_index - 1)];
    SetPixel(machine, old.x, old.y, field.background);
  }
  return true;
}

// A hit read off the other target's interior: the runner keeps that interior as its mark
// until it has left it. The scored target moves away, so no mark can stand on it.
void MarkScoredInterior(PlayField& field, RunnerId runner_id, TargetId target_id) {
  for (auto& scored_on : field.scored_on_interior) {
    if (scored_on == target_id) scored_on.reset();
  }
  const Runner& runner = RunnerOf(field, runner_id);
  const TargetId under_head = OtherTarget(target_id);
  if (InInterior(field, under_head, runner.x, runner.y)) {
    field.scored_on_interior[static_cast<std::size_t>(runner_id)] = under_head;
  }
}

}  // namespace

void ScoreHit(Machine& machine, Game& game, RunnerId runner_id, TargetId target_id) {
  PlayField& field = game.field;
  Runner& runner = RunnerOf(field, runner_id);
  Target& target = TargetOf(field, target_id);
  runner.score = runner.score + target.value_points;
  MarkScoredInterior(field, runner_id, target_id);
  WipeTarget(machine, field, target);
  target.fill_color = RandomUnit(machine) * 14.0f + 1.0f;
  target.x = RandomUnit(machine) * 400.0f + target.place_x_from;
  target.y = RandomUnit(machine) * 300.0f + target.place_y_from;
  field.burst.centre = {runner.x, runner.y};
  PlayBurst(machine, game);
}

void PlayBurst(Machine& machine, Game& game) {
  PlayField& field = game.field;
  PlayTone(machine, kHitToneHz, game.settings.tone_duration);
  while (true) {
    field.burst.radius = field.burst.radius + 2.0f;
    for (const Point& direction : field.burst_directions) {
      if (!DrawSpark(machine, field, direction)) {
        StartCycle(machine, game);
        return;
      }
    }
    machine.Charge(cost::kBurstFramePause);
  }
}

}  // namespace vingurkas
