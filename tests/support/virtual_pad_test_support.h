#pragma once
// A game controller with no hardware: SDL's virtual joystick, laid out as a standard
// controller so that SDL's controller support takes it for one.
#include <SDL2/SDL.h>

#include <string>

namespace vingurkas::testing {

class VirtualPad {
 public:
  explicit VirtualPad(const std::string& name) : name_(name) {}
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // Needs SDL's joystick support started; false, with SDL's reason, when SDL refuses.
  bool PlugIn() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name_.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    joystick_ = SDL_JoystickOpen(index);
    if (joystick_ == nullptr) return false;
    id_ = SDL_JoystickInstanceID(joystick_);
    return true;
  }

  void Unplug() {
    if (joystick_ == nullptr) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    // The device's place in SDL's list, which unplugging others may have moved.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
        SDL_JoystickDetachVirtual(i);
        break;
      }
    }
  }

  // The button goes down (or up) at SDL's next look at its joysticks.
  void Set(SDL_GameControllerButton button, bool down) {
    if (joystick_ != nullptr) SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
  }

  bool PluggedIn() const { return joystick_ != nullptr; }

 private:
  std::string name_;
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

}  // namespace vingurkas::testing
