/*
 * Turns controller and phone buttons into keys and keeps the state this needs between presses.
 * ControllerNumbers maps the system's ids to small player numbers, which pick the keys of A and B;
 * HeldArrows works on the system's ids and hands out repeats when polled with the current virtual
 * time.
 */
#include "host/controller_keys.h"

#include <algorithm>


namespace vingurkas {

std::optional<Key> ControllerKey(int number, ControllerButton button) {
  switch (button) {
    case ControllerButton::A:
    case ControllerButton::B: {
      // Only A and B depend on the number; the other buttons give the same key for every
      // controller.
      if (number < 1 || number > kControllersWithOwnKeys) return std::nullopt;
      return Key::Extended(scan::PadButton(number, button == ControllerButton::A ? 0 : 1));
    }
    case ControllerButton::X: return Key::Ordinary('n');
    case ControllerButton::Y: return Key::Ordinary('t');
    case ControllerButton::Back: return Key::Ordinary(27);
    case ControllerButton::Start: return Key::Ordinary(13);
    case ControllerButton::DpadLeft: return Key::Extended(scan::kLeft);
    case ControllerButton::DpadRight: return Key::Extended(scan::kRight);
  }
  return std::nullopt;
}

Key TouchSteeringKey(int seat, int button) {
  // Seat 0 and seats beyond the last pair fall back to pair 1, so the scan code stays in range.
  const int pair = seat >= 1 && seat <= scan::kButtonPairs ? seat : 1;
  return Key::Extended(scan::TouchButton(pair, button == 2 ? 1 : 0));
}

void HeldArrows::Press(int id, ControllerButton button, Key key, VirtualTime at) {
  if (button != ControllerButton::DpadLeft && button != ControllerButton::DpadRight) return;
  // A second press without a release in between replaces the first entry, so one arrow never
  // repeats twice over, and its delay starts afresh.
  Release(id, button);
  held_.push_back({id, button, key, at + kArrowRepeatDelay});
}

void HeldArrows::Release(int id, ControllerButton button) {
  std::erase_if(held_, [&](const Held& held) { return held.id == id && held.button == button; });
}

void HeldArrows::Forget(int id) {
  std::erase_if(held_, [id](const Held& held) { return held.id == id; });
}

std::vector<Key> HeldArrows::Due(VirtualTime now) {
  std::vector<Key> keys;
  for (Held& held : held_) {
    if (now < held.next) continue;
    keys.push_back(held.key);
    held.next += kArrowRepeatInterval;
    // With an interval of 50 and a repeat due at 100, a call at 120 sets the next to 150, keeping
    // the rhythm; a call at 400 gives one key and sets 450.
    if (held.next <= now) held.next = now + kArrowRepeatInterval;
  }
  return keys;
}

int ControllerNumbers::Connect(int id) {
  if (std::optional<int> number = NumberOf(id)) return *number;
  int number = 1;
  // Tries numbers upwards until one is free: with 1 and 3 taken, the new controller gets 2.
  while (std::any_of(numbered_.begin(), numbered_.end(), [number](const auto& entry) { return entry.second == number; })) {
    ++number;
  }
  numbered_.emplace_back(id, number);
  return number;
}

std::optional<int> ControllerNumbers::Disconnect(int id) {
  const auto found = std::find_if(numbered_.begin(), numbered_.end(), [id](const auto& entry) { return entry.first == id; });
  if (found == numbered_.end()) return std::nullopt;
  const int number = found->second;
  numbered_.erase(found);
  return number;
}

std::optional<int> ControllerNumbers::NumberOf(int id) const {
  const auto found = std::find_if(numbered_.begin(), numbered_.end(), [id](const auto& entry) { return entry.first == id; });
  if (found == numbered_.end()) return std::nullopt;
  return found->second;
}

}  // namespace vingurkas
