#pragma once
// The game's program-wide records. Everything starts zero and empty, and lives for the
// whole run: the play field is never rebuilt, so a round inherits what the last one left.
// Only what never changes is set from the start: the runners' colors and the targets'
// frames, values and sizes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "screens/screen_kit.h"
#include "services/display.h"
#include "services/keyboard.h"

namespace vingurkas {

// The answers of the configuration dialogue; only the dialogue writes them.
struct GameSettings {
  std::int16_t speed = 0;        // counted-pause length, 3..2000; larger is slower
  float tone_duration = 0.0f;    // clock ticks of the hit tone: 0.6 with sound, else 0
  std::array<std::string, 3> names;          // red, green, cyan
  std::array<KeyCode, 3> up_down_keys;       // red, green, cyan
  std::array<KeyCode, 3> sideways_keys;      // red, green, cyan
  float score_to_reach = 0.0f;   // the match ends when a score becomes greater
  std::int16_t extra_trail_length = 0;  // 0 or 20
};

inline constexpr std::int16_t kShortTrailLength = 10;

// Head centres of the most recent ticks; the trail counts its slots from 1, so slot k
// is element k - 1. Only the first trail-length slots are used.
using TrailRing = std::array<Point, kTrailSlots>;

inline constexpr ColorIndex kRedRunnerColor = 12;
inline constexpr ColorIndex kGreenRunnerColor = 10;
inline constexpr ColorIndex kCyanRunnerColor = 11;

struct Runner {
  ColorIndex color = 0;
  // The player's name and keys, taken from the settings at every round start.
  std::string name{};
  KeyCode up_down_key{};   // flips vy
  KeyCode sideways_key{};  // flips vx
  float x = 0.0f, y = 0.0f;    // head centre
  float vx = 0.0f, vy = 0.0f;  // -2, -1, +1 or +2 once a round has started
  TrailRing trail{};
  float score = 0.0f;  // always whole
};

inline constexpr ColorIndex kSmallFrameColor = 3;
inline constexpr ColorIndex kLargeFrameColor = 1;

struct Target {
  float x = 0.0f, y = 0.0f;  // top-left corner of the outer frame, not always whole
  float fill_color = 0.0f;  // kept unrounded; drawn as RoundToInt of it
  // Fixed for each target:
  ColorIndex frame_color = 0;
  float value_points = 0.0f;
  int width_pixels = 0;   // outer size: x to x + width - 1
  int height_pixels = 0;  // outer size: y to y + height - 1
  float place_x_from = 0.0f;  // a new place is drawn from here to 400 further on
  float place_y_from = 0.0f;  // ... and from here to 300 further down
};

inline constexpr int kBurstRingSlots = 260;
inline constexpr int kBurstDirections = 30;

// The spray after a hit. Ring slot k (1-based) is element k - 1.
struct Burst {
  std::array<Point, kBurstRingSlots> ring{};
  std::int16_t write_index = 0;
  std::int16_t erase_index = 0;
  std::int16_t pixel_count = 0;
  float radius = 0.0f;
  Point centre;
};

// The spray's 30 fixed directions with random reach (cosine and sine of 1..30 radians).
using BurstDirections = std::array<Point, kBurstDirections>;

enum class RunnerId : std::uint8_t { Red = 0, Green = 1, Cyan = 2 };
enum class TargetId : std::uint8_t { Small = 0, Large = 1 };

struct PlayField {
  std::array<Runner, 3> runners{Runner{.color = kRedRunnerColor},
                                Runner{.color = kGreenRunnerColor},
                                Runner{.color = kCyanRunnerColor}};
  Target small_target{.frame_color = kSmallFrameColor, .value_points = 2.0f,
                      .width_pixels = 31, .height_pixels = 16,
                      .place_x_from = 100.0f, .place_y_from = 100.0f};
  Target large_target{.frame_color = kLargeFrameColor, .value_points = 1.0f,
                      .width_pixels = 41, .height_pixels = 26,
                      .place_x_from = 110.0f, .place_y_from = 120.0f};
  std::int16_t trail_length = 0;
  std::int16_t trail_index = 0;
  float pause_limit = 0.0f;
  float pause_counter = 0.0f;
  Burst burst;
  BurstDirections burst_directions{};
  KeyCode last_key;
  ColorIndex background = 0;
  // For each runner, the target whose interior its head stood on when it last scored, as
  // long as the head has not left that interior since (see the hit test).
  std::array<std::optional<TargetId>, 3> scored_on_interior{};
};

inline Runner& RunnerOf(PlayField& field, RunnerId id) { return field.runners[static_cast<std::size_t>(id)]; }
inline const Runner& RunnerOf(const PlayField& field, RunnerId id) {
  return field.runners[static_cast<std::size_t>(id)];
}
inline Target& TargetOf(PlayField& field, TargetId id) {
  return id == TargetId::Small ? field.small_target : field.large_target;
}
inline const Target& TargetOf(const PlayField& field, TargetId id) {
  return id == TargetId::Small ? field.small_target : field.large_target;
}

inline TargetId OtherTarget(TargetId id) { return id == TargetId::Small ? TargetId::Large : TargetId::Small; }

enum class PlayOutcome { MatchOver, Reconfigure };

// Everything the game keeps for the whole run.
struct Game {
  GameSettings settings;
  PlayField field;
};

}  // namespace vingurkas
