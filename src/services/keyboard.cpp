#include "services/keyboard.h"

#include <array>
#include <stdexcept>

#include "services/cost_table.h"
#include "services/machine.h"

namespace vingurkas {

namespace {

// The extended keys whose scan codes the keyboard hands to the game; the rest (keypad
// 5, the Alt+arrows and the like) are swallowed on the way. The buttons' keys come
// whole too, so a button can be a steering key.
constexpr std::array<bool, 256> MakeDeliveredScanCodes() {
  std::array<bool, 256> delivered{};
  const auto mark = [&delivered](int first, int last) {
    for (int scan = first; scan <= last; ++scan) delivered[static_cast<std::size_t>(scan)] = true;
  };
  mark(scan::kCtrl2, scan::kCtrl2);
  mark(scan::kShiftTab, scan::kShiftTab);
  mark(scan::kAltQ, scan::kAltQ + 9);  // Alt+Q to Alt+P
  mark(scan::kAltA, scan::kAltA + 8);  // Alt+A to Alt+L
  mark(scan::kAltZ, scan::kAltZ + 6);  // Alt+Z to Alt+M
  mark(scan::kF1, scan::kF1 + 9);      // F1 to F10
  mark(scan::kHome, scan::kPageUp);    // Home, Up, Page Up
  mark(scan::kLeft, scan::kLeft);
  mark(scan::kRight, scan::kRight);
  mark(scan::kEnd, scan::kDelete);          // End, Down, Page Down, Insert, Delete
  mark(scan::kShiftF1, scan::kAltF1 + 9);   // Shift, Ctrl and Alt with F1 to F10
  mark(scan::kCtrlPrintScreen, scan::kCtrlPrintScreen);
  mark(scan::kCtrlLeft, scan::kCtrlHome);   // Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+Page Down, Ctrl+Home
  mark(scan::kAlt1, scan::kAlt1 + 11);      // Alt+1 to Alt+0, Alt+-, Alt+=
  mark(scan::kCtrlPageUp, scan::kCtrlPageUp);
  mark(scan::kF11, scan::kAltF11 + 1);      // F11, F12 and their Shift, Ctrl and Alt forms
  mark(scan::kPadButton1, scan::TouchButton(scan::kButtonPairs, 1));  // the controllers' and phones' buttons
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
