#include "host/key_translator.h"

#include <SDL2/SDL_keyboard.h>

#include "services/code_page_437.h"

namespace vingurkas {

namespace {

// The PC keyboard's scan codes that the extended keys are named by.
namespace pc {
constexpr std::uint8_t kShiftTab = 15;
constexpr std::uint8_t kCtrl2 = 3;
constexpr std::uint8_t kF1 = 59;          // F1 to F10: 59 to 68
constexpr std::uint8_t kShiftF1 = 84;     // 84 to 93
constexpr std::uint8_t kCtrlF1 = 94;      // 94 to 103
constexpr std::uint8_t kAltF1 = 104;      // 104 to 113
constexpr std::uint8_t kF11 = 133;        // F11, F12: 133, 134; Shift 135, 136;
constexpr std::uint8_t kShiftF11 = 135;   // Ctrl 137, 138; Alt 139, 140
constexpr std::uint8_t kCtrlF11 = 137;
constexpr std::uint8_t kAltF11 = 139;
constexpr std::uint8_t kCtrlPrintScreen = 114;
constexpr std::uint8_t kAlt1 = 120;       // Alt+1 to Alt+0, Alt+-, Alt+=: 120 to 131
constexpr std::uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77;
constexpr std::uint8_t kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPageDown = 118;
constexpr std::uint8_t kCtrlHome = 119, kCtrlPageUp = 132;
}  // namespace pc

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;  // AltGr (SDL's Mode) is not Alt: it types characters
  bool num_lock = false;
};

Modifiers ReadModifiers(std::uint16_t mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_NUM) != 0};
}

// The PC scan code of the key at SDL's position, for the keys whose Alt combinations
// the game sees: the letters by their place on the keyboard, and the top row.
std::optional<std::uint8_t> AltScanCode(int scancode) {
  // SDL numbers the letters A to Z from 4 to 29; the PC numbers them by row.
  static constexpr std::uint8_t kLetters[26] = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A B C D E F G H I J K L M
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N O P Q R S T U V W X Y Z
  };
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return kLetters[scancode - SDL_SCANCODE_A];
  // SDL numbers 1 to 9, 0 from 30 to 39, like the PC's order from 2 to 11.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return static_cast<std::uint8_t>(pc::kAlt1 + (scancode - SDL_SCANCODE_1));
  }
  if (scancode == SDL_SCANCODE_MINUS) return pc::kAlt1 + 10;
  if (scancode == SDL_SCANCODE_EQUALS) return pc::kAlt1 + 11;
  return std::nullopt;
}

// The cursor keys of both blocks: the separate block always, the keypad when Num Lock
// is off, or on with Shift held (the two cancel, as on the PC).
std::optional<std::uint8_t> CursorScanCode(int scancode, const Modifiers& modifiers) {
  switch (scancode) {
    case SDL_SCANCODE_UP: return pc::kUp;
    case SDL_SCANCODE_DOWN: return pc::kDown;
    case SDL_SCANCODE_LEFT: return pc::kLeft;
    case SDL_SCANCODE_RIGHT: return pc::kRight;
    case SDL_SCANCODE_HOME: return pc::kHome;
    case SDL_SCANCODE_END: return pc::kEnd;
    case SDL_SCANCODE_PAGEUP: return pc::kPageUp;
    case SDL_SCANCODE_PAGEDOWN: return pc::kPageDown;
    case SDL_SCANCODE_INSERT: return pc::kInsert;
    case SDL_SCANCODE_DELETE: return pc::kDelete;
    default: break;
  }
  if (modifiers.num_lock != modifiers.shift) return std::nullopt;
  switch (scancode) {
    case SDL_SCANCODE_KP_8: return pc::kUp;
    case SDL_SCANCODE_KP_2: return pc::kDown;
    case SDL_SCANCODE_KP_4: return pc::kLeft;
    case SDL_SCANCODE_KP_6: return pc::kRight;
    case SDL_SCANCODE_KP_7: return pc::kHome;
    case SDL_SCANCODE_KP_1: return pc::kEnd;
    case SDL_SCANCODE_KP_9: return pc::kPageUp;
    case SDL_SCANCODE_KP_3: return pc::kPageDown;
    case SDL_SCANCODE_KP_0: return pc::kInsert;
    case SDL_SCANCODE_KP_PERIOD: return pc::kDelete;
    default: return std::nullopt;
  }
}

// Ctrl with a cursor key: only these have codes the game can see.
std::optional<std::uint8_t> CtrlCursorScanCode(std::uint8_t cursor) {
  switch (cursor) {
    case pc::kLeft: return pc::kCtrlLeft;
    case pc::kRight: return pc::kCtrlRight;
    case pc::kEnd: return pc::kCtrlEnd;
    case pc::kPageDown: return pc::kCtrlPageDown;
    case pc::kHome: return pc::kCtrlHome;
    case pc::kPageUp: return pc::kCtrlPageUp;
    default: return std::nullopt;
  }
}

std::optional<Key> FunctionKey(int scancode, const Modifiers& modifiers) {
  int index = -1;  // 0 for F1
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) index = scancode - SDL_SCANCODE_F1;
  if (index < 0) return std::nullopt;
  if (index < 10) {
    const std::uint8_t base = modifiers.alt    ? pc::kAltF1
                              : modifiers.ctrl  ? pc::kCtrlF1
                              : modifiers.shift ? pc::kShiftF1
                                                : pc::kF1;
    return Key::Extended(static_cast<std::uint8_t>(base + index));
  }
  const std::uint8_t base = modifiers.alt    ? pc::kAltF11
                            : modifiers.ctrl  ? pc::kCtrlF11
                            : modifiers.shift ? pc::kShiftF11
                                              : pc::kF11;
  return Key::Extended(static_cast<std::uint8_t>(base + index - 10));
}

std::optional<Key> Translate(const KeyPress& press) {
  const Modifiers modifiers = ReadModifiers(press.modifiers);
  if (std::optional<Key> key = FunctionKey(press.scancode, modifiers)) return key;
  if (std::optional<std::uint8_t> cursor = CursorScanCode(press.scancode, modifiers)) {
    if (modifiers.alt) return std::nullopt;
    if (modifiers.ctrl) {
      const std::optional<std::uint8_t> ctrl = CtrlCursorScanCode(*cursor);
      if (!ctrl) return std::nullopt;
      return Key::Extended(*ctrl);
    }
    return Key::Extended(*cursor);
  }
  switch (press.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      if (modifiers.alt) return std::nullopt;
      // Ctrl+Enter is the line feed, which the line editor ignores.
      return Key::Ordinary(modifiers.ctrl ? 10 : 13);
    case SDL_SCANCODE_ESCAPE:
      if (modifiers.alt || modifiers.ctrl) return std::nullopt;
      return Key::Ordinary(27);
    case SDL_SCANCODE_BACKSPACE:
      if (modifiers.alt || modifiers.ctrl) return std::nullopt;
      return Key::Ordinary(8);
    case SDL_SCANCODE_TAB:
      if (modifiers.alt || modifiers.ctrl) return std::nullopt;
      return modifiers.shift ? Key::Extended(pc::kShiftTab) : Key::Ordinary(9);
    case SDL_SCANCODE_PRINTSCREEN:
      if (modifiers.ctrl && !modifiers.alt) return Key::Extended(pc::kCtrlPrintScreen);
      return std::nullopt;
    default:
      break;
  }
  // Ctrl and Alt together are how some systems type AltGr: leave those to the text.
  if (modifiers.ctrl && !modifiers.alt) {
    if (press.keycode >= SDLK_a && press.keycode <= SDLK_z) {
      return Key::Ordinary(static_cast<std::uint8_t>(press.keycode - SDLK_a + 1));
    }
    if (press.scancode == SDL_SCANCODE_2) return Key::Extended(pc::kCtrl2);
    return std::nullopt;
  }
  if (modifiers.alt && !modifiers.ctrl) {
    if (std::optional<std::uint8_t> scan = AltScanCode(press.scancode)) return Key::Extended(*scan);
    return std::nullopt;
  }
  return std::nullopt;
}

// One character from the front of UTF-8 text; malformed bytes become U+FFFD.
char32_t TakeCharacter(std::string_view& text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 1;
  char32_t character = 0xFFFD;
  if (lead < 0x80) {
    character = lead;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    character = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    character = lead & 0x07;
  } else {
    text.remove_prefix(1);
    return 0xFFFD;
  }
  if (text.size() < length) {
    text.remove_prefix(text.size());
    return 0xFFFD;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      text.remove_prefix(i);
      return 0xFFFD;
    }
    character = (character << 6) | (byte(i) & 0x3F);
  }
  text.remove_prefix(length);
  return character;
}

}  // namespace

bool IsFullScreenToggle(const KeyPress& press) {
  const Modifiers modifiers = ReadModifiers(press.modifiers);
  return modifiers.alt && !modifiers.ctrl &&
         (press.scancode == SDL_SCANCODE_RETURN || press.scancode == SDL_SCANCODE_KP_ENTER);
}

std::optional<Key> KeyTranslator::KeyDown(const KeyPress& press) {
  const std::optional<Key> key = IsFullScreenToggle(press) ? std::nullopt : Translate(press);
  const Modifiers modifiers = ReadModifiers(press.modifiers);
  // Whatever text a Ctrl or Alt combination types is not a key of its own.
  text_spoken_for_ = key.has_value() || IsFullScreenToggle(press) || (modifiers.ctrl != modifiers.alt);
  return key;
}

std::vector<Key> KeyTranslator::Text(std::string_view utf8) {
  std::vector<Key> keys;
  if (text_spoken_for_) {
    text_spoken_for_ = false;
    return keys;
  }
  while (!utf8.empty()) {
    if (std::optional<std::uint8_t> code = UnicodeToCodePage437(TakeCharacter(utf8))) {
      keys.push_back(Key::Ordinary(*code));
    }
  }
  return keys;
}

}  // namespace vingurkas
