#pragma once
// The page's gamepads (the browser's Gamepad API), which the page looks at whenever the
// game yields to it. A gamepad whose layout the browser knows ("standard" mapping)
// numbers its buttons the same on every make: these become the controllers' keys of
// controller_keys.h, numbered as the window numbers its controllers.
#include <optional>
#include <vector>

#include "host/controller_keys.h"

namespace vingurkas {

// A button of the standard layout, by its place in Gamepad.buttons, in the mapping's
// terms; none for a button without a key.
std::optional<ControllerButton> StandardGamepadButton(int index);

class PageGamepads {
 public:
  // The gamepad the browser has at `slot` (Gamepad.index) is there: its number.
  int Connected(int slot) { return numbers_.Connect(slot); }
  // It has gone: the number it had, 0 when it had none.
  int Disconnected(int slot);
  // The key a button pressed at `now` gives; none for a button without one or a gamepad
  // that was never connected.
  std::optional<Key> Pressed(int slot, int button, VirtualTime now);
  void Released(int slot, int button);
  // The repeats of held d-pad arrows due by `now` (HeldArrows).
  std::vector<Key> Repeats(VirtualTime now) { return held_.Due(now); }

 private:
  ControllerNumbers numbers_;
  HeldArrows held_;
};

}  // namespace vingurkas
