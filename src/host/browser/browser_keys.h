#pragma once
// From the page's key-downs to the machine's keys. The page describes a press the way a
// browser does (KeyboardEvent); we restate it in SDL's terms and hand it to the window's
// KeyTranslator, so that every key gives in the browser exactly what it gives in the
// window.
#include <string_view>
#include <vector>

#include "host/key_translator.h"

namespace vingurkas {

// One keydown (or its automatic repeat) as the page saw it. `code` names where the key
// sits ("KeyA", "ArrowUp", "Numpad8"), `key` what the layout makes of it ("a", "ArrowUp",
// "8"), and `text` is the character it types, empty when it types none.
struct PageKeyDown {
  std::string_view code;
  std::string_view key;
  std::string_view text;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool alt_graph = false;  // AltGr is held: the press types a character
  bool meta = false;       // the system's own key (Cmd, Super): never the game's
  bool num_lock = false;
};

// The same press as SDL would report it.
KeyPress ToKeyPress(const PageKeyDown& event);

struct PageKeyResult {
  std::vector<Key> keys;     // what the game receives, in order
  bool full_screen = false;  // the press asks for full screen or back, as in the window
  // The game (or the full-screen toggle) takes the press, so the browser must not act on it.
  bool Taken() const { return full_screen || !keys.empty(); }
};

class PageKeyTranslator {
 public:
  PageKeyResult KeyDown(const PageKeyDown& event);

 private:
  KeyTranslator translator_;
};

}  // namespace vingurkas
