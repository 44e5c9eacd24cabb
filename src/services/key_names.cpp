/*
 * Translates between keys and their written names in both directions by searching one shared table
 * from front to back. Several names may lead to one key, but a key leads back only to the earliest
 * name listed for it, so the order in which the table is filled matters. A name or key without an
 * entry gives an empty result.
 */
#include "services/key_names.h"

#include <vector>

#include "services/scan_codes.h"

namespace vingurkas {

namespace {

struct NamedKey {
  std::string name;
  Key key;
};

// Every named key. Where two names give the same key (Ctrl+M is Enter, Ctrl+H is
// Backspace), a key is written with the first one listed.
const std::vector<NamedKey>& NamedKeys() {
  // Built on the first call only; later calls return the same unchanging table.
  static const std::vector<NamedKey> table = [] {
    std::vector<NamedKey> named = {
        {"Enter", Key::Ordinary(13)},
        {"Esc", Key::Ordinary(27)},
        {"Tab", Key::Ordinary(9)},
        {"Backspace", Key::Ordinary(8)},
        {"Space", Key::Ordinary(32)},
        {"Ctrl+Enter", Key::Ordinary(10)},
        {"Up", Key::Extended(scan::kUp)},
        {"Down", Key::Extended(scan::kDown)},
        {"Left", Key::Extended(scan::kLeft)},
        {"Right", Key::Extended(scan::kRight)},
        {"Home", Key::Extended(scan::kHome)},
        {"End", Key::Extended(scan::kEnd)},
        {"PgUp", Key::Extended(scan::kPageUp)},
        {"PgDn", Key::Extended(scan::kPageDown)},
        {"Ins", Key::Extended(scan::kInsert)},
        {"Del", Key::Extended(scan::kDelete)},
        {"Shift+Tab", Key::Extended(scan::kShiftTab)},
        {"Ctrl+Left", Key::Extended(scan::kCtrlLeft)},
        {"Ctrl+Right", Key::Extended(scan::kCtrlRight)},
        {"Ctrl+Home", Key::Extended(scan::kCtrlHome)},
        {"Ctrl+End", Key::Extended(scan::kCtrlEnd)},
        {"Ctrl+PgUp", Key::Extended(scan::kCtrlPageUp)},
        {"Ctrl+PgDn", Key::Extended(scan::kCtrlPageDown)},
        {"F11", Key::Extended(scan::kF11)},
        {"F12", Key::Extended(scan::kF12)},
    };
    for (int f = 1; f <= 10; ++f) {
      named.push_back({std::string("F").append(std::to_string(f)), Key::Extended(scan::FunctionKey(f))});
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      // A gives 1 and Z gives 26, so Ctrl+I (9) and Ctrl+J (10) repeat Tab and Ctrl+Enter. These
      // entries must stay after the list above, or NameOfKey would return the Ctrl names instead.
      named.push_back({std::string("Ctrl+") + letter, Key::Ordinary(static_cast<std::uint8_t>(letter - 'A' + 1))});
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      // Dereferenced unchecked, so AltLetter must have a code for every letter from A to Z.
      named.push_back({std::string("Alt+") + letter, Key::Extended(*scan::AltLetter(letter))});
    }
    // The buttons no keyboard has: A and B of each game controller, 1 and 2 of each seat's phone.
    for (int pair = 1; pair <= scan::kButtonPairs; ++pair) {
      const std::string number = std::to_string(pair);
      named.push_back({"Pad" + number + "A", Key::Extended(scan::PadButton(pair, 0))});
      named.push_back({"Pad" + number + "B", Key::Extended(scan::PadButton(pair, 1))});
      // The button argument counts from 0 but the name from 1: pair 2, button 0 is "Touch2.1".
      named.push_back({"Touch" + number + ".1", Key::Extended(scan::TouchButton(pair, 0))});
      named.push_back({"Touch" + number + ".2", Key::Extended(scan::TouchButton(pair, 1))});
    }
    return named;
  }();
  return table;
}

}  // namespace

// The match is exact, case included: "enter" finds nothing.
std::optional<Key> KeyNamed(std::string_view name) {
  for (const NamedKey& named : NamedKeys()) {
    if (named.name == name) return named.key;
  }
  return std::nullopt;
}

// A name read by KeyNamed may come back different: "Ctrl+I" returns as "Tab".
std::optional<std::string> NameOfKey(const Key& key) {
  for (const NamedKey& named : NamedKeys()) {
    if (named.key == key) return named.name;
  }
  return std::nullopt;
}

}  // namespace vingurkas
