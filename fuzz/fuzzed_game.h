#pragma once
// The whole program, headless, on a key stream made from a fuzzer's bytes, and the
// checks every such run must pass. The fuzz target and the robustness tests share it.
//
// The bytes, in order:
//   3 bytes   the time of day at program start: hundredths since midnight, big-endian,
//             taken modulo a day;
//   then, until the bytes run out, one key after another:
//   1 byte    the gap before the key: g < 200 is g hundredths of a second, and from 200
//             on (g - 199) x 2 s, so a stream can both flood the buffer and sit idle;
//   1 byte    the key: 1..255 an ordinary key with that code, 0 an extended key whose
//             scan code is the next byte.
// The run is stopped 10 virtual seconds after the last key, and at 3 virtual minutes at
// the latest: long enough for a match to 2 points and its winner screen, short enough
// for some runs a second (the score entry, which prints its number on every poll, runs
// at about 30 virtual seconds a second under the fuzzer's instrumentation).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/poll_watch.h"
#include "services/keyboard.h"
#include "services/program.h"
#include "services/virtual_time.h"

namespace vingurkas::fuzz {

inline constexpr VirtualTime kTailAfterLastKey = 10 * kBaseRateHz;
inline constexpr VirtualTime kLongestFuzzedRun = 180 * kBaseRateHz;

struct FuzzedRun {
  TimeOfDay start;
  std::vector<StampedKey> keys;  // in stamp order
  VirtualTime until = kTailAfterLastKey;
};

FuzzedRun DecodeFuzzedRun(std::span<const std::uint8_t> bytes);

// A key as a recipe writes it: the gap code before it, and the key.
struct FuzzedKey {
  std::uint8_t gap = 0;
  Key key;
};
// The bytes that DecodeFuzzedRun turns back into this start and these keys.
std::vector<std::uint8_t> EncodeFuzzedRun(const TimeOfDay& start, const std::vector<FuzzedKey>& keys);

// The screens a run went through, as far as the display tells them apart.
enum Stage : unsigned {
  kTitleStage = 1u << 0,     // 320 x 200 before any other screen
  kDialogueStage = 1u << 1,  // 640 x 480 with the 80 x 30 grid
  kPlayStage = 1u << 2,      // 640 x 480 with the 80 x 60 grid
  kWinnerStage = 1u << 3,    // 320 x 200 after play
};

struct FuzzReport {
  ProgramResult result;
  bool stopped_at_limit = false;
  VirtualTime longest_silence = 0;
  VirtualTime longest_silence_ends_at = 0;
  unsigned stages = 0;              // Stage bits
  std::size_t most_keys_buffered = 0;
};

FuzzReport RunFuzzedGame(const FuzzedRun& run);

// What is wrong with a run, if anything: a service stopped on a bad argument, an exit
// status other than 0, the keyboard left unread too long, a buffer past its capacity.
std::optional<std::string> FaultOf(const FuzzReport& report);

}  // namespace vingurkas::fuzz
