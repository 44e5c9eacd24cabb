#include "host/controller_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vingurkas {
namespace {

TEST(ControllerKey, EachControllerHasTwoKeysOfItsOwnAndSharesTheRest) {
  // A and B of controllers 1 to 8: Pad1A Pad1B .. Pad8A Pad8B, scan codes 192 to 207.
  for (int number = 1; number <= 8; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(ControllerKey(number, ControllerButton::A), Key::Extended(static_cast<std::uint8_t>(190 + 2 * number)));
    EXPECT_EQ(ControllerKey(number, ControllerButton::B), Key::Extended(static_cast<std::uint8_t>(191 + 2 * number)));
    EXPECT_EQ(ControllerKey(number, ControllerButton::DpadLeft), Key::Extended(75));
    EXPECT_EQ(ControllerKey(number, ControllerButton::DpadRight), Key::Extended(77));
    EXPECT_EQ(ControllerKey(number, ControllerButton::Start), Key::Ordinary(13));
    EXPECT_EQ(ControllerKey(number, ControllerButton::Back), Key::Ordinary(27));
    EXPECT_EQ(ControllerKey(number, ControllerButton::Y), Key::Ordinary('t'));
    EXPECT_EQ(ControllerKey(number, ControllerButton::X), Key::Ordinary('n'));
  }
  // A ninth controller has no keys of its own left, but works the menus.
  EXPECT_EQ(ControllerKey(9, ControllerButton::A), std::nullopt);
  EXPECT_EQ(ControllerKey(9, ControllerButton::B), std::nullopt);
  EXPECT_EQ(ControllerKey(9, ControllerButton::Start), Key::Ordinary(13));
  EXPECT_EQ(ControllerKey(0, ControllerButton::A), std::nullopt);
}

TEST(TouchSteeringKey, EachSeatsPhoneHasAPairOfItsOwnAndAPageAloneHasSeatOnes) {
  // Buttons 1 and 2 of seat N's phone: TouchN.1 and TouchN.2, scan codes 208 to 223.
  for (int seat = 1; seat <= 8; ++seat) {
    SCOPED_TRACE(seat);
    EXPECT_EQ(TouchSteeringKey(seat, 1), Key::Extended(static_cast<std::uint8_t>(206 + 2 * seat)));
    EXPECT_EQ(TouchSteeringKey(seat, 2), Key::Extended(static_cast<std::uint8_t>(207 + 2 * seat)));
  }
  EXPECT_EQ(TouchSteeringKey(0, 1), TouchSteeringKey(1, 1));
  EXPECT_EQ(TouchSteeringKey(0, 2), TouchSteeringKey(1, 2));
}

// Every button's own key reaches the game whole, is a key no other button gives, and no
// menu, dialog or the name editor reads it (the every-key tests type each scan code at
// each prompt).
TEST(ControllerKey, ButtonKeysReachTheGameAsTwoByteKeysAndAreAllDifferent) {
  std::set<std::uint8_t> scans;
  const auto take = [&scans](const Key& key) {
    ASSERT_TRUE(key.IsExtended());
    EXPECT_TRUE(IsDeliveredScanCode(key.scan)) << int{key.scan};
    EXPECT_TRUE(scans.insert(key.scan).second) << "given twice: " << int{key.scan};
  };
  for (int number = 1; number <= kControllersWithOwnKeys; ++number) {
    take(*ControllerKey(number, ControllerButton::A));
    take(*ControllerKey(number, ControllerButton::B));
  }
  for (int seat = 1; seat <= 8; ++seat) {
    take(TouchSteeringKey(seat, 1));
    take(TouchSteeringKey(seat, 2));
  }
}

TEST(HeldArrows, RepeatAHeldArrowLikeAKeyboardAndNothingElse) {
  const auto at = [](double seconds) { return static_cast<VirtualTime>(seconds * static_cast<double>(kBaseRateHz)); };
  const Key right = Key::Extended(77), left = Key::Extended(75);
  HeldArrows held;
  held.Press(7, ControllerButton::DpadRight, right, at(1.0));
  held.Press(7, ControllerButton::A, Key::Extended(192), at(1.0));  // never repeats
  held.Press(9, ControllerButton::DpadLeft, left, at(1.2));
  // Looked at every half millisecond: the right arrow from 1.5 s, every 0.05 s; the left from 1.7 s.
  const VirtualTime step = kBaseRateHz / 2000;
  std::vector<std::pair<VirtualTime, Key>> given;
  for (VirtualTime t = at(1.0); t <= at(1.76); t += step) {
    for (const Key& key : held.Due(t)) given.emplace_back(t, key);
  }
  const std::vector<std::pair<double, Key>> expected = {
      {1.5, right}, {1.55, right}, {1.6, right}, {1.65, right}, {1.7, right}, {1.7, left}, {1.75, right},
      {1.75, left}};
  ASSERT_EQ(given.size(), expected.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    EXPECT_EQ(given[i].second, expected[i].second) << i;
    // At the first look at or after its moment.
    EXPECT_GE(given[i].first, at(expected[i].first)) << i;
    EXPECT_LT(given[i].first, at(expected[i].first) + step) << i;
  }

  // Let go, or unplugged, it stops; pressed again, it waits its delay again.
  held.Release(7, ControllerButton::DpadRight);
  held.Forget(9);
  EXPECT_TRUE(held.Due(at(5.0)).empty());
  held.Press(7, ControllerButton::DpadRight, right, at(5.0));
  EXPECT_TRUE(held.Due(at(5.49)).empty());
  EXPECT_EQ(held.Due(at(5.51)), std::vector<Key>{right});
  // A long wait between looks gives one repeat, not the many it missed.
  EXPECT_EQ(held.Due(at(7.0)), std::vector<Key>{right});
  EXPECT_TRUE(held.Due(at(7.04)).empty());
  EXPECT_EQ(held.Due(at(7.06)), std::vector<Key>{right});
}

TEST(ControllerNumbers, NumbersInTheOrderFoundAndGivesAFreedNumberToTheNextOneFound) {
  ControllerNumbers numbers;
  EXPECT_EQ(numbers.Connect(40), 1);
  EXPECT_EQ(numbers.Connect(7), 2);
  EXPECT_EQ(numbers.Connect(12), 3);
  EXPECT_EQ(numbers.Connect(7), 2) << "a controller reported twice keeps its number";
  EXPECT_EQ(numbers.Disconnect(7), 2);
  EXPECT_EQ(numbers.NumberOf(7), std::nullopt);
  EXPECT_EQ(numbers.Disconnect(7), std::nullopt) << "gone already";
  EXPECT_EQ(numbers.Disconnect(99), std::nullopt) << "never seen";
  EXPECT_EQ(numbers.Disconnect(40), 1);
  // Both 1 and 2 are free: the lowest goes first, and the system's new id does not matter.
  EXPECT_EQ(numbers.Connect(41), 1);
  EXPECT_EQ(numbers.Connect(42), 2);
  EXPECT_EQ(numbers.Connect(43), 4);
  EXPECT_EQ(numbers.NumberOf(12), 3);
}

}  // namespace
}  // namespace vingurkas
