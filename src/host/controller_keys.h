#pragma once
// Game controllers and a phone's buttons as extra keyboards. Every press of a mapped
// button is the key it gives, so the game sees keys only, and a run played with them is
// recorded and replayed like any other. The window and the page share this mapping:
//
//     A, B of controller N   its own two keys, Pad<N>A and Pad<N>B
//     d-pad left, right      Left, Right arrow
//     Start                  Enter
//     Back (Select)          Esc
//     Y                      t (yes)
//     X                      n (no)
//
// A and B, and a phone's two steering buttons, type keys that no keyboard has
// (scan_codes.h), so a key chosen at the keyboard never steers a controller's runner
// too. Nothing but a steering-key prompt listens to them: menus and dialogs ignore them
// (or take them as no) and the line editor does nothing with them, so a stray press
// never types into a name.
#include <optional>
#include <utility>
#include <vector>

#include "services/keyboard.h"
#include "services/scan_codes.h"
#include "services/virtual_time.h"

namespace vingurkas {

enum class ControllerButton { A, B, X, Y, Back, Start, DpadLeft, DpadRight };

// Controllers 1 to this have keys of their own; a later one has every other button.
inline constexpr int kControllersWithOwnKeys = scan::kButtonPairs;

// The key a button of controller `number` (1, 2, ...) gives; none for A and B of a
// controller past kControllersWithOwnKeys.
std::optional<Key> ControllerKey(int number, ControllerButton button);

// The key steering button `button` (1 or 2) of the phone playing `seat` gives. Online
// each seat's phone has a pair of its own, since the game reads one key buffer for all
// its players; a page playing alone (seat 0) or watching has seat 1's.
Key TouchSteeringKey(int seat, int button);

// A held d-pad arrow repeats as a held arrow key does, so the speed and the score to
// reach run on while it is held: after kArrowRepeatDelay, every kArrowRepeatInterval of
// virtual time. The other buttons give one key a press: a held steering button that
// repeated would flip its runner back and forth.
inline constexpr VirtualTime kArrowRepeatDelay = kBaseRateHz / 2;
inline constexpr VirtualTime kArrowRepeatInterval = kBaseRateHz / 20;

class HeldArrows {
 public:
  // A button of the controller the system calls `id` went down at `at`, giving `key`.
  void Press(int id, ControllerButton button, Key key, VirtualTime at);
  void Release(int id, ControllerButton button);
  // The controller has gone: nothing of it is held.
  void Forget(int id);
  // The repeats due by `now`: one for each arrow held that long. One that comes due
  // while no one looks (a long wait) is not made up for later.
  std::vector<Key> Due(VirtualTime now);

 private:
  struct Held {
    int id;
    ControllerButton button;
    Key key;
    VirtualTime next;
  };
  std::vector<Held> held_;
};

// Numbers controllers as they are found, 1 first. An unplugged controller's number goes
// to the next one found, the lowest free number first, so a controller plugged back in
// steers the runner it steered before.
class ControllerNumbers {
 public:
  // The number of the controller the system calls `id`; the same again when it already has one.
  int Connect(int id);
  // The number the controller had; none when it had none.
  std::optional<int> Disconnect(int id);
  std::optional<int> NumberOf(int id) const;

 private:
  std::vector<std::pair<int, int>> numbered_;  // (id, number)
};

}  // namespace vingurkas
