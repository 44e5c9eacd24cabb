#pragma once
// The PC keyboard's scan codes by which the game knows its extended keys: the one table
// of them, for the keyboard, the line editor, the key scripts and every host's keys.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vingurkas::scan {

inline constexpr std::uint8_t kCtrl2 = 3;
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kAltQ = 16;  // Alt+Q to Alt+P: 16 to 25, along the row
inline constexpr std::uint8_t kAltA = 30;  // Alt+A to Alt+L: 30 to 38
inline constexpr std::uint8_t kAltZ = 44;  // Alt+Z to Alt+M: 44 to 50
inline constexpr std::uint8_t kF1 = 59;    // F1 to F10: 59 to 68
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77;
inline constexpr std::uint8_t kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // 84 to 93
inline constexpr std::uint8_t kCtrlF1 = 94;   // 94 to 103
inline constexpr std::uint8_t kAltF1 = 104;   // 104 to 113
inline constexpr std::uint8_t kCtrlPrintScreen = 114;
inline constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt+1 to Alt+0, Alt+-, Alt+=: 120 to 131
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kF11 = 133, kF12 = 134;  // F11, F12
inline constexpr std::uint8_t kShiftF11 = 135;         // 135, 136
inline constexpr std::uint8_t kCtrlF11 = 137;          // 137, 138
inline constexpr std::uint8_t kAltF11 = 139;           // 139, 140

// Keys that no keyboard types, for the buttons of game controllers and phones. A PC
// keyboard's extended keys end at 166 (Alt with the keypad's Enter), so whatever key a
// player picks at a keyboard, it is none of these, and no button shares it.
inline constexpr int kButtonPairs = 8;          // controllers 1 to 8; the phones of seats 1 to 8
inline constexpr std::uint8_t kPadButton1 = 192;    // A and B of controller N: 192 + 2(N - 1) and the next
inline constexpr std::uint8_t kTouchButton1 = kPadButton1 + 2 * kButtonPairs;  // buttons 1 and 2 of seat N's phone

// Button 0 (A; the phone's 1) or 1 (B; the phone's 2) of pair `number`, from 1.
constexpr std::uint8_t PadButton(int number, int button) {
  return static_cast<std::uint8_t>(kPadButton1 + 2 * (number - 1) + button);
}
constexpr std::uint8_t TouchButton(int seat, int button) {
  return static_cast<std::uint8_t>(kTouchButton1 + 2 * (seat - 1) + button);
}
constexpr bool IsButton(std::uint8_t scan) { return scan >= kPadButton1 && scan < kTouchButton1 + 2 * kButtonPairs; }

// F1 to F12, numbered from 1.
constexpr std::uint8_t FunctionKey(int f) {
  return static_cast<std::uint8_t>(f <= 10 ? kF1 + (f - 1) : kF11 + (f - 11));
}

// The scan code Alt gives with a letter from 'A' to 'Z': the letter key's own, numbered
// along the keyboard's rows; nothing for any other character.
constexpr std::optional<std::uint8_t> AltLetter(char letter) {
  constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr std::uint8_t kFirst[] = {kAltQ, kAltA, kAltZ};
  for (int row = 0; row < 3; ++row) {
    const std::size_t at = kRows[row].find(letter);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kFirst[row] + at);
  }
  return std::nullopt;
}

}  // namespace vingurkas::scan
