#include "services/keyboard.h"

#include <array>
#include <stdexcept>

#include "services/cost_table.h"
#include "services/machine.h"

namespace vingurkas {

namespace {

// The extended keys whose scan codes the keyboard hands to the game; the rest (keypad
// 5, the Alt+arrows and the like) are swallowed on the way.
constexpr std::array<bool, 256> MakeDeliveredScanCodes() {
  std::array<bool, 256> delivered{};
  const auto mark = [&delivered](int first, int last) {
    for (int scan = first; scan <= last; ++scan) delivered[static_cast<std::size_t>(scan)] = true;
  };
  mark(3, 3);      // Ctrl+2
  mark(15, 15);    // Shift+Tab
  mark(16, 25);    // Alt+Q to Alt+P
  mark(30, 38);    // Alt+A to Alt+L
  mark(44, 50);    // Alt+Z to Alt+M
  mark(59, 68);    // F1 to F10
  mark(71, 73);    // Home, Up, Page Up
  mark(75, 75);    // Left
  mark(77, 77);    // Right
  mark(79, 83);    // End, Down, Page Down, Insert, Delete
  mark(84, 113);   // Shift, Ctrl and Alt with F1 to F10
  mark(114, 114);  // Ctrl+Print Screen
  mark(115, 119);  // Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+Page Down, Ctrl+Home
  mark(120, 131);  // Alt+1 to Alt+0, Alt+-, Alt+=
  mark(132, 132);  // Ctrl+Page Up
  mark(133, 140);  // F11, F12 and their Shift, Ctrl and Alt forms
  return delivered;
}

constexpr std::array<bool, 256> kDeliveredScanCodes = MakeDeliveredScanCodes();

// Keys whose stamp has come enter the buffer; a key that finds it full is lost.
void TakeArrivedKeys(Machine& machine) {
  Keyboard& keyboard = machine.keyboard;
  while (!keyboard.arriving.empty() && keyboard.arriving.front().at <= machine.Now()) {
    if (keyboard.buffer.size() < kKeyBufferCapacity) keyboard.buffer.push_back(keyboard.arriving.front().key);
    keyboard.arriving.pop_front();
  }
}

}  // namespace

bool IsDeliveredScanCode(std::uint8_t scan) { return kDeliveredScanCodes[scan]; }

void DeliverKey(Machine& machine, VirtualTime at, Key key) {
  Keyboard& keyboard = machine.keyboard;
  if (at < keyboard.last_stamp) throw std::invalid_argument("a key stamped before the key handed over last");
  keyboard.last_stamp = at;
  keyboard.arriving.push_back({at, key});
}

std::optional<Key> PollKey(Machine& machine) {
  TakeArrivedKeys(machine);
  Keyboard& keyboard = machine.keyboard;
  ++keyboard.polls;
  machine.Charge(cost::kKeyPoll);
  if (keyboard.buffer.empty()) return std::nullopt;
  const Key key = keyboard.buffer.front();
  keyboard.buffer.pop_front();
  return key;
}

KeyCode ReadKeyNoWait(Machine& machine) {
  const std::optional<Key> key = PollKey(machine);
  if (!key) return {};
  if (!key->IsExtended()) return KeyCode(1, static_cast<char>(key->code));
  if (!IsDeliveredScanCode(key->scan)) return {};
  return KeyCode{'\0', static_cast<char>(key->scan)};
}

std::string WaitKeys(Machine& machine, int count) {
  std::string typed;
  for (int i = 0; i < count; ++i) {
    std::optional<Key> key = PollKey(machine);
    while (!key) key = PollKey(machine);
    // An extended key gives only its leading 0; the scan code is not handed on.
    typed.push_back(static_cast<char>(key->code));
  }
  return typed;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace vingurkas
