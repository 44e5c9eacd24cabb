#include "host/browser/browser_keys.h"

#include <SDL2/SDL_keyboard.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace vingurkas {

namespace {

using CodeName = std::pair<std::string_view, SDL_Scancode>;

// The keys whose position the translation looks at, by the names browsers give them.
// Every other key reaches the game, if at all, through the text it types.
constexpr std::array kNamedCodes = {
    CodeName{"Minus", SDL_SCANCODE_MINUS},       CodeName{"Equal", SDL_SCANCODE_EQUALS},
    CodeName{"Enter", SDL_SCANCODE_RETURN},      CodeName{"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    CodeName{"Escape", SDL_SCANCODE_ESCAPE},     CodeName{"Backspace", SDL_SCANCODE_BACKSPACE},
    CodeName{"Tab", SDL_SCANCODE_TAB},           CodeName{"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    CodeName{"ArrowUp", SDL_SCANCODE_UP},        CodeName{"ArrowDown", SDL_SCANCODE_DOWN},
    CodeName{"ArrowLeft", SDL_SCANCODE_LEFT},    CodeName{"ArrowRight", SDL_SCANCODE_RIGHT},
    CodeName{"Home", SDL_SCANCODE_HOME},         CodeName{"End", SDL_SCANCODE_END},
    CodeName{"PageUp", SDL_SCANCODE_PAGEUP},     CodeName{"PageDown", SDL_SCANCODE_PAGEDOWN},
    CodeName{"Insert", SDL_SCANCODE_INSERT},     CodeName{"Delete", SDL_SCANCODE_DELETE},
    CodeName{"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
};

// A single digit or letter at the end of a name ("KeyQ", "Digit7", "Numpad7", "F7", "F12").
std::optional<int> NumberAfter(std::string_view code, std::string_view prefix) {
  if (!code.starts_with(prefix)) return std::nullopt;
  const std::string_view rest = code.substr(prefix.size());
  if (rest.empty() || rest.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

SDL_Scancode ScancodeOf(std::string_view code) {
  for (const CodeName& named : kNamedCodes) {
    if (named.first == code) return named.second;
  }
  // SDL numbers the letters, the top-row digits (1 to 9, then 0), the keypad digits (the
  // same order) and F1 to F12 each in one run.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (code[3] - 'A'));
  }
  const auto digit_in_run = [](int digit, SDL_Scancode one) {
    return static_cast<SDL_Scancode>(one + (digit == 0 ? 9 : digit - 1));
  };
  if (std::optional<int> digit = NumberAfter(code, "Digit"); digit && *digit <= 9) {
    return digit_in_run(*digit, SDL_SCANCODE_1);
  }
  if (std::optional<int> digit = NumberAfter(code, "Numpad"); digit && *digit <= 9) {
    return digit_in_run(*digit, SDL_SCANCODE_KP_1);
  }
  if (std::optional<int> f = NumberAfter(code, "F"); f && *f >= 1 && *f <= 12) {
    return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (*f - 1));
  }
  return SDL_SCANCODE_UNKNOWN;
}

bool IsKeypadCursorKey(std::string_view code) {
  return code == "NumpadDecimal" || (NumberAfter(code, "Numpad").value_or(10) <= 9);
}

// What SDL reports as the key's symbol: the layout's unshifted character. Only the Ctrl
// combinations of the letters look at it.
SDL_Keycode KeycodeOf(std::string_view text) {
  if (text.size() != 1) return SDLK_UNKNOWN;
  char c = text[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return static_cast<SDL_Keycode>(static_cast<unsigned char>(c));
}

}  // namespace

KeyPress ToKeyPress(const PageKeyDown& event) {
  KeyPress press;
  press.scancode = ScancodeOf(event.code);
  press.keycode = KeycodeOf(event.text);
  // AltGr types characters; some systems report it as Ctrl and Alt held together.
  const bool alt = event.alt && !event.alt_graph;
  const bool ctrl = event.ctrl && !event.alt_graph;
  // The browser has already decided whether a keypad key is a digit or a cursor key, by
  // rules of its system's own (a Mac has no Num Lock). Num Lock is set so that the
  // window's rule (cursor keys when Num Lock and Shift agree) comes to the same answer.
  const bool num_lock = IsKeypadCursorKey(event.code) ? event.text.empty() == event.shift : event.num_lock;
  std::uint16_t modifiers = 0;
  if (event.shift) modifiers |= KMOD_LSHIFT;
  if (ctrl) modifiers |= KMOD_LCTRL;
  if (alt) modifiers |= KMOD_LALT;
  if (num_lock) modifiers |= KMOD_NUM;
  press.modifiers = modifiers;
  return press;
}

PageKeyResult PageKeyTranslator::KeyDown(const PageKeyDown& event) {
  PageKeyResult result;
  const KeyPress press = ToKeyPress(event);
  if (IsFullScreenToggle(press)) {
    translator_.KeyDown(press);
    result.full_screen = true;
    return result;
  }
  if (std::optional<Key> key = translator_.KeyDown(press)) result.keys.push_back(*key);
  // With the system's key held the browser or the system acts, as SDL types no text then.
  if (!event.text.empty() && !event.meta) {
    for (const Key& key : translator_.Text(event.text)) result.keys.push_back(key);
  }
  return result;
}

}  // namespace vingurkas
