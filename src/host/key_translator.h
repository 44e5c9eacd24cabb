#pragma once
// From the window's keyboard events to the keys of the machine's keyboard.
//
// A press reaches us twice: as a key-down (which key, which modifiers) and, when it
// types something, as text. Characters come from the text, so the layout, Shift and
// Caps Lock decide them; control keys and extended keys come from the key-down. Each
// press gives one key at most.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "services/keyboard.h"

namespace vingurkas {

// A key-down as SDL reports it, in SDL's own numbering: SDL_Scancode (where the key
// sits), SDL_Keycode (what the layout makes of it) and SDL_Keymod.
struct KeyPress {
  int scancode = 0;
  std::int32_t keycode = 0;
  std::uint16_t modifiers = 0;
};

// Alt+Enter belongs to the window (full screen and back), never to the game.
bool IsFullScreenToggle(const KeyPress& press);

class KeyTranslator {
 public:
  // The key a key-down (or its automatic repeat) gives, if it gives one here.
  std::optional<Key> KeyDown(const KeyPress& press);
  // The keys of typed text (UTF-8); none when the press that typed it has already given
  // its key, and none for characters code page 437 lacks.
  std::vector<Key> Text(std::string_view utf8);

 private:
  bool text_spoken_for_ = false;
};

}  // namespace vingurkas
