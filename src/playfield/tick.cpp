#include "playfield/tick.h"

#include "playfield/burst.h"
#include "playfield/cycle.h"
#include "playfield/esc.h"
#include "playfield/score_line.h"
#include "playfield/targets.h"
#include "services/display.h"
#include "services/keyboard.h"

namespace vingurkas {

namespace {

constexpr float kHeadRadius = 1.0f;

// Hits are found by color alone: 3 is always the small target and 1 the large one,
// whichever box the pixel belongs to.
std::optional<TargetId> TargetNamedBy(int color) {
  if (color == kSmallFrameColor) return TargetId::Small;
  if (color == kLargeFrameColor) return TargetId::Large;
  return std::nullopt;
}

}  // namespace

// A head on one target's interior whose fill rounds to the other target's frame color
// names that other target: it is scored and moved, the box under the head stays, and the
// head reads the same color again at every step it takes across that interior. So a
// runner that scored there skips its turn in the hit test until its head has left the
// interior. Everything else scores as before: a moved target landing with its frame, or
// with an interior of its own color, under that head; another runner standing on a
// target; the same runner on any other interior. A mark for each runner also keeps two
// runners on one such interior from taking turns for ever.
std::optional<Hit> FindHit(const PlayField& field, const std::array<int, 3>& colors_read) {
  for (std::size_t i = 0; i < field.runners.size(); ++i) {
    const auto named = TargetNamedBy(colors_read[i]);
    if (!named) continue;
    const Runner& runner = field.runners[i];
    const auto& scored_on = field.scored_on_interior[i];
    if (scored_on == OtherTarget(*named) && InInterior(field, *scored_on, runner.x, runner.y)) continue;
    return Hit{static_cast<RunnerId>(i), *named};
  }
  return std::nullopt;
}

void Steer(PlayField& field, const KeyCode& key) {
  Runner& red = RunnerOf(field, RunnerId::Red);
  Runner& green = RunnerOf(field, RunnerId::Green);
  Runner& cyan = RunnerOf(field, RunnerId::Cyan);
  if (key == red.sideways_key) red.vx = -red.vx;
  if (key == cyan.up_down_key) cyan.vy = -cyan.vy;
  if (key == cyan.sideways_key) cyan.vx = -cyan.vx;
  if (key == green.sideways_key) green.vx = -green.vx;
  if (key == red.up_down_key) red.vy = -red.vy;
  if (key == green.up_down_key) green.vy = -green.vy;
}

void BounceOffWalls(Runner& runner) {
  if (runner.x < 5.0f) runner.vx = 1.0f;
  if (runner.x > 620.0f) runner.vx = -1.0f;
  if (runner.y < 5.0f) runner.vy = 1.0f;
  if (runner.y > 470.0f) runner.vy = -1.0f;
}

bool MatchIsOver(const Game& game) {
  for (const Runner& runner : game.field.runners) {
    if (runner.score > game.settings.score_to_reach) return true;
  }
  return false;
}

void ForgetLeftInteriors(PlayField& field) {
  for (std::size_t i = 0; i < field.runners.size(); ++i) {
    auto& scored_on = field.scored_on_interior[i];
    if (scored_on && !InInterior(field, *scored_on, field.runners[i].x, field.runners[i].y)) scored_on.reset();
  }
}

std::optional<PlayOutcome> PlayTick(Machine& machine, Game& game) {
  PlayField& field = game.field;
  const auto slot = static_cast<std::size_t>(field.trail_index - 1);

  for (const Runner& runner : field.runners) {
    DrawCircle(machine, runner.trail[slot].x, runner.trail[slot].y, kHeadRadius, field.background);
  }
  for (const Runner& runner : field.runners) DrawCircle(machine, runner.x, runner.y, kHeadRadius, runner.color);
  std::array<int, 3> colors_read{};
  for (std::size_t i = 0; i < field.runners.size(); ++i) {
    colors_read[i] = ReadPixel(machine, field.runners[i].x, field.runners[i].y);
  }

  if (const auto hit = FindHit(field, colors_read)) {
    ScoreHit(machine, game, hit->runner, hit->target);
    return std::nullopt;
  }

  for (Runner& runner : field.runners) runner.trail[slot] = {runner.x, runner.y};
  for (Runner& runner : field.runners) {
    runner.x = runner.x + runner.vx;
    runner.y = runner.y + runner.vy;
  }
  ForgetLeftInteriors(field);

  if (MatchIsOver(game)) return PlayOutcome::MatchOver;

  field.last_key = ReadKeyNoWait(machine);
  Steer(field, field.last_key);
  if (field.last_key == keys::kEsc) {
    if (const auto outcome = HandleEsc(machine)) return outcome;
  }

  PrintScoreLine(machine, field);

  for (Runner& runner : field.runners) BounceOffWalls(runner);

  field.trail_index = static_cast<std::int16_t>(field.trail_index + 1);
  if (field.trail_index > field.trail_length) StartCycle(machine, game);
  return std::nullopt;
}

}  // namespace vingurkas
