#pragma once
// The keyboard buffer and the three ways the game reads it: a poll that never waits,
// a wait for characters, and a line input with an editor.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "services/scan_codes.h"
#include "services/virtual_time.h"

namespace vingurkas {

class Machine;

// A key as read: empty, one byte, or NUL followed by the scan code of an extended key.
using KeyCode = std::string;

// A key as the keyboard delivers it into the buffer: an ordinary key by its code page
// 437 byte, an extended key by code 0 and its scan code.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;

  static constexpr Key Ordinary(std::uint8_t byte) { return Key{byte, 0}; }
  static constexpr Key Extended(std::uint8_t scan_code) { return Key{0, scan_code}; }
  constexpr bool IsExtended() const { return code == 0; }
  friend bool operator==(const Key&, const Key&) = default;
};

// A key on its way to the buffer: it enters at the first poll at or after `at`.
struct StampedKey {
  VirtualTime at = 0;
  Key key;
};

// The buffer holds 15 keys; a key that arrives while it is full is dropped.
inline constexpr std::size_t kKeyBufferCapacity = 15;

struct Keyboard {
  std::deque<Key> buffer;
  std::deque<StampedKey> arriving;  // in stamp order
  VirtualTime last_stamp = 0;       // of the key handed over last
  // Every poll since program start, whatever it found. A host that watches this sees
  // whether the program is still listening to the players.
  std::uint64_t polls = 0;
};

namespace keys {
inline const KeyCode kUp{'\0', static_cast<char>(scan::kUp)};
inline const KeyCode kDown{'\0', static_cast<char>(scan::kDown)};
inline const KeyCode kLeft{'\0', static_cast<char>(scan::kLeft)};
inline const KeyCode kRight{'\0', static_cast<char>(scan::kRight)};
inline const KeyCode kEnter{"\r"};
inline const KeyCode kEsc{"\x1b"};
}  // namespace keys

// Whether an extended key with this scan code reaches the game as a two-byte KeyCode.
bool IsDeliveredScanCode(std::uint8_t scan);

// Hands a key to the keyboard. Keys enter the buffer in the order handed over, so that
// must be their stamp order: a key stamped before the last one is refused with
// std::invalid_argument.
void DeliverKey(Machine& machine, VirtualTime at, Key key);

// One poll of the keyboard: the keys that have arrived enter the buffer, then the
// oldest key is taken as the keyboard gave it, if there is one. Never waits.
std::optional<Key> PollKey(Machine& machine);

KeyCode ReadKeyNoWait(Machine& machine);
std::string WaitKeys(Machine& machine, int count);
void ReadLineWithPrompt(Machine& machine, std::string_view prompt, std::string& destination);

// Upper-casing: only a to z change; every other byte stays as it is.
std::string UpperCase(std::string_view text);

}  // namespace vingurkas
