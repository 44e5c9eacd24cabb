#include "host/browser/browser_gamepads.h"

namespace vingurkas {

std::optional<ControllerButton> StandardGamepadButton(int index) {
  // The standard layout: the right cluster bottom, right, left, top; then the shoulders
  // and triggers (4 to 7), back and start, the sticks' buttons, and the d-pad from 12.
  switch (index) {
    case 0: return ControllerButton::A;
    case 1: return ControllerButton::B;
    case 2: return ControllerButton::X;
    case 3: return ControllerButton::Y;
    case 8: return ControllerButton::Back;
    case 9: return ControllerButton::Start;
    case 14: return ControllerButton::DpadLeft;
    case 15: return ControllerButton::DpadRight;
    default: return std::nullopt;
  }
}

int PageGamepads::Disconnected(int slot) {
  held_.Forget(slot);
  return numbers_.Disconnect(slot).value_or(0);
}

std::optional<Key> PageGamepads::Pressed(int slot, int button, VirtualTime now) {
  const std::optional<int> number = numbers_.NumberOf(slot);
  const std::optional<ControllerButton> mapped = StandardGamepadButton(button);
  if (!number || !mapped) return std::nullopt;
  const std::optional<Key> key = ControllerKey(*number, *mapped);
  if (key) held_.Press(slot, *mapped, *key, now);
  return key;
}

void PageGamepads::Released(int slot, int button) {
  if (const std::optional<ControllerButton> mapped = StandardGamepadButton(button)) held_.Release(slot, *mapped);
}

}  // namespace vingurkas
