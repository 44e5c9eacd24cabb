#include "host/key_translator.h"

#include <SDL2/SDL_keyboard.h>

#include "services/code_page_437.h"
#include "services/scan_codes.h"

namespace vingurkas {

namespace {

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
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return scan::AltLetter(static_cast<char>('A' + (scancode - SDL_SCANCODE_A)));
  }
  // SDL numbers 1 to 9, 0 from 30 to 39, like the PC's order from 2 to 11.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return static_cast<std::uint8_t>(scan::kAlt1 + (scancode - SDL_SCANCODE_1));
  }
  if (scancode == SDL_SCANCODE_MINUS) return scan::kAlt1 + 10;
  if (scancode == SDL_SCANCODE_EQUALS) return scan::kAlt1 + 11;
  return std::nullopt;
}

// The cursor keys of both blocks: the separate block always, the keypad when Num Lock
// is off, or on with Shift held (the two cancel, as on the PC).
std::optional<std::uint8_t> CursorScanCode(int scancode, const Modifiers& modifiers) {
  switch (scancode) {
    case SDL_SCANCODE_UP: return scan::kUp;
    case SDL_SCANCODE_DOWN: return scan::kDown;
    case SDL_SCANCODE_LEFT: return scan::kLeft;
    case SDL_SCANCODE_RIGHT: return scan::kRight;
    case SDL_SCANCODE_HOME: return scan::kHome;
    case SDL_SCANCODE_END: return scan::kEnd;
    case SDL_SCANCODE_PAGEUP: return scan::kPageUp;
    case SDL_SCANCODE_PAGEDOWN: return scan::kPageDown;
    case SDL_SCANCODE_INSERT: return scan::kInsert;
    case SDL_SCANCODE_DELETE: return scan::kDelete;
    default: break;
  }
  if (modifiers.num_lock != modifiers.shift) return std::nullopt;
  switch (scancode) {
    case SDL_SCANCODE_KP_8: return scan::kUp;
    case SDL_SCANCODE_KP_2: return scan::kDown;
    case SDL_SCANCODE_KP_4: return scan::kLeft;
    case SDL_SCANCODE_KP_6: return scan::kRight;
    case SDL_SCANCODE_KP_7: return scan::kHome;
    case SDL_SCANCODE_KP_1: return scan::kEnd;
    case SDL_SCANCODE_KP_9: return scan::kPageUp;
    case SDL_SCANCODE_KP_3: return scan::kPageDown;
    case SDL_SCANCODE_KP_0: return scan::kInsert;
    case SDL_SCANCODE_KP_PERIOD: return scan::kDelete;
    default: return std::nullopt;
  }
}

// Ctrl with a cursor key: only these have codes the game can see.
std::optional<std::uint8_t> CtrlCursorScanCode(std::uint8_t cursor) {
  switch (cursor) {
    case scan::kLeft: return scan::kCtrlLeft;
    case scan::kRight: return scan::kCtrlRight;
    case scan::kEnd: return scan::kCtrlEnd;
    case scan::kPageDown: return scan::kCtrlPageDown;
    case scan::kHome: return scan::kCtrlHome;
    case scan::kPageUp: return scan::kCtrlPageUp;
    default: return std::nullopt;
  }
}

std::optional<Key> FunctionKey(int scancode, const Modifiers& modifiers) {
  int index = -1;  // 0 for F1
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) index = scancode - SDL_SCANCODE_F1;
  if (index < 0) return std::nullopt;
  if (index < 10) {
    const std::uint8_t base = modifiers.alt    ? scan::kAltF1
                              : modifiers.ctrl  ? scan::kCtrlF1
                              : modifiers.shift ? scan::kShiftF1
                                                : scan::kF1;
    return Key::Extended(static_cast<std::uint8_t>(base + index));
  }
  const std::uint8_t base = modifiers.alt    ? scan::kAltF11
                            : modifiers.ctrl  ? scan::kCtrlF11
                            : modifiers.shift ? scan::kShiftF11
                                              : scan::kF11;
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
      return modifiers.shift ? Key::Extended(scan::kShiftTab) : Key::Ordinary(9);
    case SDL_SCANCODE_PRINTSCREEN:
      if (modifiers.ctrl && !modifiers.alt) return Key::Extended(scan::kCtrlPrintScreen);
      return std::nullopt;
    default:
      break;
  }
  // Ctrl and Alt together are how some systems type AltGr: leave those to the text.
  if (modifiers.ctrl && !modifiers.alt) {
    if (press.keycode >= SDLK_a && press.keycode <= SDLK_z) {
      return Key::Ordinary(static_cast<std::uint8_t>(press.keycode - SDLK_a + 1));
    }
    if (press.scancode == SDL_SCANCODE_2) return Key::Extended(scan::kCtrl2);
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
