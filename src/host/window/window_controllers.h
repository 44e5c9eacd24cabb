#pragma once
// The window's game controllers: SDL's controller events, from the controllers present
// at start and those plugged in or pulled out later, turned into keys (controller_keys.h)
// and into the notice the window shows for a moment when a controller comes or goes.
#include <optional>
#include <string>
#include <vector>

#include "host/controller_keys.h"

union SDL_Event;

namespace vingurkas {

struct ControllerEvent {
  std::optional<Key> key;
  std::string notice;  // what to show, empty for nothing
};

// SDL's name for a button, in the mapping's terms; none for a button without a key.
std::optional<ControllerButton> MappedButton(int sdl_controller_button);

// The notices, in the game's language: "Pultelis 2", "Pultelis 2 atjungtas".
std::string ConnectedNotice(int number);
std::string DisconnectedNotice(int number);

class WindowControllers {
 public:
  // Starts SDL's controller support; SDL then reports the controllers already present
  // as plugged in. A system without it plays on the keyboard alone, saying so.
  WindowControllers();
  ~WindowControllers();
  WindowControllers(const WindowControllers&) = delete;
  WindowControllers& operator=(const WindowControllers&) = delete;

  // What one of SDL's events, taken at virtual time `now`, means here; nothing for
  // events that are not a controller's.
  ControllerEvent Handle(const SDL_Event& event, VirtualTime now);
  // The repeats of held d-pad arrows due by `now` (HeldArrows).
  std::vector<Key> Repeats(VirtualTime now) { return held_.Due(now); }

 private:
  bool started_ = false;
  ControllerNumbers numbers_;
  HeldArrows held_;
};

}  // namespace vingurkas
