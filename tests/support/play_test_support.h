#pragma once
// A play field ready for single ticks: mode 12 with the 80 x 60 grid, configured players,
// the short trail at its first tick, and runners far from the targets unless a test
// places them.
#include <cstdint>
#include <vector>

#include "playfield/game.h"
#include "playfield/targets.h"
#include "support/host_test_support.h"

namespace vingurkas::testing {

inline GameSettings DefaultSettings() {
  GameSettings settings;
  settings.speed = 3;
  settings.tone_duration = 0.6f;
  settings.names = {"Kompiuteris", "Kompiuteris", "Kompiuteris"};
  settings.up_down_keys = {"q", "a", "z"};
  settings.sideways_keys = {"w", "s", "x"};
  settings.score_to_reach = 50.0f;
  settings.extra_trail_length = 0;
  return settings;
}

// The runners take their players' names and keys, as a round start gives them.
inline void TakeSettings(Game& game) {
  for (std::size_t i = 0; i < 3; ++i) {
    game.field.runners[i].name = game.settings.names[i];
    game.field.runners[i].up_down_key = game.settings.up_down_keys[i];
    game.field.runners[i].sideways_key = game.settings.sideways_keys[i];
  }
}

inline void Place(Runner& runner, float x, float y, float vx = 1.0f, float vy = 1.0f) {
  runner.x = x;
  runner.y = y;
  runner.vx = vx;
  runner.vy = vy;
  runner.trail.fill(Point{x, y});
}

struct PlayFixture {
  explicit PlayFixture(double limit_seconds = 120.0) : test_machine({}, limit_seconds) {
    game.settings = DefaultSettings();
    TakeSettings(game);
    SetScreenMode(machine, 12);
    SetTextGrid(machine, 80, 60);
    field.trail_length = 10;
    field.trail_index = 1;
    field.small_target.x = 300.0f;
    field.small_target.y = 200.0f;
    field.large_target.x = 100.0f;
    field.large_target.y = 150.0f;
    Place(red(), 500.0f, 300.0f);
    Place(green(), 540.0f, 340.0f);
    Place(cyan(), 580.0f, 380.0f);
  }

  Runner& red() { return RunnerOf(field, RunnerId::Red); }
  Runner& green() { return RunnerOf(field, RunnerId::Green); }
  Runner& cyan() { return RunnerOf(field, RunnerId::Cyan); }
  int At(int x, int y) const { return machine.display.At(x, y); }
  std::vector<std::uint8_t> Picture() const {
    return {machine.display.pixels.begin(), machine.display.pixels.begin() + 640 * 480};
  }

  TestMachine test_machine;
  Machine& machine = test_machine.machine;
  Game game;
  PlayField& field = game.field;
};

// The generator state whose next draw leaves the state `next`: the draw as a value in
// [0, 1) is next / 2^24. Lets a fixture choose what a random draw comes out as.
inline std::uint32_t StateBefore(std::uint32_t next) {
  constexpr std::uint32_t kMultiplier = 16598013u;
  std::uint32_t inverse = kMultiplier;  // Newton's iteration doubles the good bits each time
  for (int i = 0; i < 5; ++i) inverse *= 2u - kMultiplier * inverse;
  return ((next - 12820163u) * inverse) & 0xFFFFFFu;
}

// The next `count` draws from `state`, leaving the machine's generator alone.
inline std::vector<float> DrawsFrom(std::uint32_t state, int count) {
  Machine twin;
  twin.random.state = state;
  std::vector<float> draws;
  for (int i = 0; i < count; ++i) draws.push_back(RandomUnit(twin));
  return draws;
}

// The first generator state from which the next three draws fall in the given halves
// of [0, 1): below one half when `low` says so.
inline std::uint32_t StateWithHalves(bool first_low, bool second_low, bool third_low) {
  for (std::uint32_t state = 1;; ++state) {
    const auto d = DrawsFrom(state, 3);
    if ((d[0] < 0.5f) == first_low && (d[1] < 0.5f) == second_low && (d[2] < 0.5f) == third_low) return state;
  }
}

}  // namespace vingurkas::testing
