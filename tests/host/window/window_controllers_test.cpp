// SDL's controller events turned into keys, with virtual controllers in place of
// hardware. No window here: SDL's controller support runs without one.
#include "host/window/window_controllers.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/virtual_pad_test_support.h"

namespace vingurkas {
namespace {

using testing::VirtualPad;

// A test plugs pads in and sets their buttons, then drains SDL's queue through the one
// WindowControllers and compares the keys and notices that come back. What is left undrained shows
// up in the next drain, so each step takes its own events before the next begins.
class WindowControllersTest : public ::testing::Test {
 protected:
  void SetUp() override { controllers_ = std::make_unique<WindowControllers>(); }
  void TearDown() override {
    // The pads and then the controllers go while SDL is still up; SDL_Quit comes last so that no
    // destructor runs after it.
    pads_.clear();
    controllers_.reset();
    SDL_Quit();
  }

  // The reference stays good while more pads are plugged in, since the vector holds pointers and
  // moves only those. An unplugged pad also stays in the vector until TearDown.
  VirtualPad& Plug(const std::string& name) {
    pads_.push_back(std::make_unique<VirtualPad>(name));
    EXPECT_TRUE(pads_.back()->PlugIn()) << SDL_GetError();
    return *pads_.back();
  }

  // Everything SDL has to say now, as the window host hears it.
  std::vector<ControllerEvent> Take() {
    std::vector<ControllerEvent> events;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
      ControllerEvent handled = controllers_->Handle(event, 0);
      // Events that give neither a key nor a notice are dropped, so the sizes the tests check
      // count only results.
      if (handled.key || !handled.notice.empty()) events.push_back(handled);
    }
    return events;
  }

  // One press and release; the key it gave, if any.
  std::optional<Key> Press(VirtualPad& pad, SDL_GameControllerButton button) {
    pad.Set(button, true);
    // Drained before the button is let go, so that a key can be laid to the press and not to the
    // release.
    std::vector<ControllerEvent> down = Take();
    pad.Set(button, false);
    std::vector<ControllerEvent> up = Take();
    EXPECT_TRUE(up.empty()) << "a release gives nothing";
    EXPECT_LE(down.size(), 1u);
    if (down.empty()) return std::nullopt;
    EXPECT_TRUE(down[0].notice.empty());
    return down[0].key;
  }

  // A key among the events would stand here as an empty string and fail the comparison. Calling
  // this also clears the queue.
  std::vector<std::string> Notices() {
    std::vector<std::string> notices;
    for (const ControllerEvent& event : Take()) notices.push_back(event.notice);
    return notices;
  }

  std::unique_ptr<WindowControllers> controllers_;
  std::vector<std::unique_ptr<VirtualPad>> pads_;
};

TEST_F(WindowControllersTest, EveryButtonOfTheMappingGivesItsKeyOnEachController) {
  VirtualPad& first = Plug("first");
  VirtualPad& second = Plug("second");
  VirtualPad& third = Plug("third");
  // Numbers follow the order of plugging in.
  EXPECT_EQ(Notices(), (std::vector<std::string>{"Pultelis 1", "Pultelis 2", "Pultelis 3"}));

  struct Case {
    SDL_GameControllerButton button;
    Key first, second, third;
  };
  // Pad1A, Pad1B, Pad2A, ...: keys no keyboard has.
  const Key a1 = Key::Extended(192), b1 = Key::Extended(193), a2 = Key::Extended(194);
  // Controller n has 192 + 2 * (n - 1) for A and one more for B: the third has 196 and 197.
  const Key b2 = Key::Extended(195), a3 = Key::Extended(196), b3 = Key::Extended(197);
  const Key left = Key::Extended(75), right = Key::Extended(77);
  const Key enter = Key::Ordinary(13), esc = Key::Ordinary(27), yes = Key::Ordinary('t'), no = Key::Ordinary('n');
  // A and B tell the controllers apart; the other buttons give one shared key whichever controller
  // they are on.
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_A, a1, a2, a3},
      {SDL_CONTROLLER_BUTTON_B, b1, b2, b3},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, left, left, left},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, right, right, right},
      {SDL_CONTROLLER_BUTTON_START, enter, enter, enter},
      {SDL_CONTROLLER_BUTTON_BACK, esc, esc, esc},
      {SDL_CONTROLLER_BUTTON_Y, yes, yes, yes},
      {SDL_CONTROLLER_BUTTON_X, no, no, no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    EXPECT_EQ(Press(first, c.button), c.first);
    EXPECT_EQ(Press(second, c.button), c.second);
    EXPECT_EQ(Press(third, c.button), c.third);
  }
  for (SDL_GameControllerButton unmapped :
       {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_GUIDE,
        SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSTICK}) {
    EXPECT_EQ(Press(second, unmapped), std::nullopt) << SDL_GameControllerGetStringForButton(unmapped);
  }
}

TEST_F(WindowControllersTest, AControllerPluggedInAfterAnotherLeftTakesItsNumberAndItsKeys) {
  VirtualPad& first = Plug("first");
  VirtualPad& second = Plug("second");
  VirtualPad& third = Plug("third");
  // Clears the three plug-in notices, so that the next call sees the unplugging alone.
  Notices();
  second.Unplug();
  EXPECT_EQ(Notices(), std::vector<std::string>{"Pultelis 2 atjungtas"});
  EXPECT_EQ(Press(third, SDL_CONTROLLER_BUTTON_A), Key::Extended(196)) << "the others keep theirs";

  VirtualPad& fourth = Plug("fourth");
  // 1 and 3 are still taken, so the newcomer gets the free 2, and its B gives 192 + 2 + 1 = 195.
  EXPECT_EQ(Notices(), std::vector<std::string>{"Pultelis 2"});
  EXPECT_EQ(Press(fourth, SDL_CONTROLLER_BUTTON_B), Key::Extended(195));
  VirtualPad& fifth = Plug("fifth");
  // With 1 to 3 all in use the numbering goes on to 4, whose A is 192 + 6 = 198.
  EXPECT_EQ(Notices(), std::vector<std::string>{"Pultelis 4"});
  EXPECT_EQ(Press(fifth, SDL_CONTROLLER_BUTTON_A), Key::Extended(198));
  EXPECT_EQ(Press(first, SDL_CONTROLLER_BUTTON_A), Key::Extended(192));

  // Pulled out with a button held: the press gave its key once, the unplugging none.
  first.Set(SDL_CONTROLLER_BUTTON_A, true);
  // Takes the press out of the queue first, so that what follows comes from the unplugging.
  ASSERT_EQ(Take().size(), 1u);
  first.Unplug();
  const std::vector<ControllerEvent> events = Take();
  // Exactly one result: the button still down at the unplugging adds none of its own.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].notice, "Pultelis 1 atjungtas");
  EXPECT_FALSE(events[0].key.has_value());
}

}  // namespace
}  // namespace vingurkas
