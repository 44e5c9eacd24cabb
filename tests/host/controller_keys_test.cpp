#include "host/controller_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace vingurkas {
namespace {

constexpr Key F(std::uint8_t scan) { return Key::Extended(scan); }

TEST(ControllerKey, EachControllerHasTwoFunctionKeysOfItsOwnAndSharesTheRest) {
  // A and B, controllers 1 to 6: F1 .. F12, whose scan codes jump after F10.
  const std::vector<std::pair<Key, Key>> own = {{F(59), F(60)}, {F(61), F(62)}, {F(63), F(64)},
                                                {F(65), F(66)}, {F(67), F(68)}, {F(133), F(134)}};
  for (int number = 1; number <= 6; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(ControllerKey(number, ControllerButton::A), own[number - 1].first);
    EXPECT_EQ(ControllerKey(number, ControllerButton::B), own[number - 1].second);
    EXPECT_EQ(ControllerKey(number, ControllerButton::DpadLeft), Key::Extended(75));
    EXPECT_EQ(ControllerKey(number, ControllerButton::DpadRight), Key::Extended(77));
    EXPECT_EQ(ControllerKey(number, ControllerButton::Start), Key::Ordinary(13));
    EXPECT_EQ(ControllerKey(number, ControllerButton::Back), Key::Ordinary(27));
    EXPECT_EQ(ControllerKey(number, ControllerButton::Y), Key::Ordinary('t'));
    EXPECT_EQ(ControllerKey(number, ControllerButton::X), Key::Ordinary('n'));
  }
  // A seventh controller has no function keys left, but works the menus.
  EXPECT_EQ(ControllerKey(7, ControllerButton::A), std::nullopt);
  EXPECT_EQ(ControllerKey(7, ControllerButton::B), std::nullopt);
  EXPECT_EQ(ControllerKey(7, ControllerButton::Start), Key::Ordinary(13));
}

TEST(ControllerKey, OwnKeysReachTheGameAsTwoByteKeysThatNoMenuReads) {
  for (int number = 1; number <= kControllersWithOwnKeys; ++number) {
    for (ControllerButton button : {ControllerButton::A, ControllerButton::B}) {
      const Key key = *ControllerKey(number, button);
      ASSERT_TRUE(key.IsExtended());
      EXPECT_TRUE(IsDeliveredScanCode(key.scan)) << number;
    }
  }
}

TEST(HeldArrows, RepeatAHeldArrowLikeAKeyboardAndNothingElse) {
  const auto at = [](double seconds) { return static_cast<VirtualTime>(seconds * static_cast<double>(kBaseRateHz)); };
  const Key right = Key::Extended(77), left = Key::Extended(75);
  HeldArrows held;
  held.Press(7, ControllerButton::DpadRight, right, at(1.0));
  held.Press(7, ControllerButton::A, Key::Extended(59), at(1.0));  // never repeats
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
