#pragma once
// The game's program-wide records. Everything starts zero and empty, and lives for the
// whole run: the play field is never rebuilt, so a round inherits what the last one left.
#include <array>
#include <cstdint>
#include <string>

#include "services/display.h"
#include "services/keyboard.h"

namespace vingurkas {

// The answers of the configuration dialogue; only the dialogue writes them.
struct GameSettings {
  std::int16_t speed = 0;        // counted-pause length, 3..2000; larger is slower
  float tone_duration = 0.0f;    // clock ticks of the hit tone: 0.6 with sound, else 0
  std::array<std::string, 3> names;
  std::array<KeyCode, 3> up_down_keys;
  std::array<KeyCode, 3> sideways_keys;
  float score_to_reach = 0.0f;   // the match ends when a score becomes greater
  std::int16_t extra_trail_length = 0;  // 0 or 20
};

struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

inline constexpr int kTrailSlots = 30;

// Head centres of the most recent ticks; slot k (1-based in the game's words) is
// element k - 1. Only the first trail-length slots are used.
using TrailRing = std::array<Point, kTrailSlots>;

struct Runner {
  ColorIndex colour = 0;
  std::string name;
  KeyCode up_down_key;
  KeyCode sideways_key;
  float x = 0.0f, y = 0.0f;
  float vx = 0.0f, vy = 0.0f;
  TrailRing trail{};
  float score = 0.0f;
};

struct Target {
  float x = 0.0f, y = 0.0f;  // top-left corner of the outer frame, not always whole
  float fill_colour = 0.0f;  // kept unrounded; drawn as RoundToInt of it
};

inline constexpr int kBurstRingSlots = 260;
inline constexpr int kBurstDirections = 30;

// The spray after a hit.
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
  std::array<Runner, 3> runners{};  // red, green, cyan
  Target small_target;
  Target large_target;
  std::int16_t trail_length = 0;
  std::int16_t trail_index = 0;
  float pause_limit = 0.0f;
  float pause_counter = 0.0f;
  Burst burst;
  BurstDirections burst_directions{};
  KeyCode last_key;
  ColorIndex background = 0;
};

enum class PlayOutcome { MatchOver, Reconfigure };

// Everything the game keeps for the whole run.
struct Game {
  GameSettings settings;
  PlayField field;
};

}  // namespace vingurkas
