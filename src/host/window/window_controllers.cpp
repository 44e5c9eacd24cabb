/*
 * Turns SDL's controller events into game keys and into notices of controllers coming and going.
 * Handle works by SDL's instance id: numbers_ gives an id the number used for its keys and
 * notices, and held_ tracks pressed buttons so that Repeats can return the arrows due. A
 * controller has to be connected here before its button presses give keys.
 */
#include "host/window/window_controllers.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace vingurkas {

std::optional<ControllerButton> MappedButton(int sdl_controller_button) {
  switch (sdl_controller_button) {
    case SDL_CONTROLLER_BUTTON_A: return ControllerButton::A;
    case SDL_CONTROLLER_BUTTON_B: return ControllerButton::B;
    case SDL_CONTROLLER_BUTTON_X: return ControllerButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return ControllerButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return ControllerButton::Back;
    case SDL_CONTROLLER_BUTTON_START: return ControllerButton::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return ControllerButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return ControllerButton::DpadRight;
    default: return std::nullopt;
  }
}

std::string ConnectedNotice(int number) { return "Pultelis " + std::to_string(number); }
std::string DisconnectedNotice(int number) { return "Pultelis " + std::to_string(number) + " atjungtas"; }

WindowControllers::WindowControllers() {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) std::fprintf(stderr, "vingurkas: no game controllers (%s); playing on the keyboard\n", SDL_GetError());
}

WindowControllers::~WindowControllers() {
  // Quitting the subsystem closes every controller opened here.
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

ControllerEvent WindowControllers::Handle(const SDL_Event& event, VirtualTime now) {
  ControllerEvent result;
  // Without the subsystem, events give an empty result, with neither key nor notice.
  if (!started_) return result;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // `which` is the device's place in SDL's list here, its instance id everywhere else.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller == nullptr) return result;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      // Opening a controller that is already open returns the same object with its reference count
      // raised, so the close below drops just the extra reference.
      if (numbers_.NumberOf(id)) {
        // Already ours (SDL can report a controller twice at start): one opening is enough.
        SDL_GameControllerClose(controller);
        return result;
      }
      result.notice = ConnectedNotice(numbers_.Connect(id));
      return result;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const std::optional<int> number = numbers_.Disconnect(event.cdevice.which);
      if (!number) return result;
      // Without this, an arrow held while its controller is pulled out could go on repeating. It
      // works by instance id, like the number just given up.
      held_.Forget(event.cdevice.which);
      if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(event.cdevice.which)) {
        SDL_GameControllerClose(controller);
      }
      result.notice = DisconnectedNotice(*number);
      return result;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
      const std::optional<int> number = numbers_.NumberOf(event.cbutton.which);
      const std::optional<ControllerButton> button = MappedButton(event.cbutton.button);
      // An unnumbered controller or an unmapped button leaves the key empty. A key therefore
      // implies that the button has a value, which the next line relies on.
      if (number && button) result.key = ControllerKey(*number, *button);
      if (result.key) held_.Press(event.cbutton.which, *button, *result.key, now);
      return result;
    }
    case SDL_CONTROLLERBUTTONUP: {
      // A release gives no key of its own; it only ends the hold that the press began.
      if (const std::optional<ControllerButton> button = MappedButton(event.cbutton.button)) {
        held_.Release(event.cbutton.which, *button);
      }
      return result;
    }
    default:
      return result;
  }
}

}  // namespace vingurkas
