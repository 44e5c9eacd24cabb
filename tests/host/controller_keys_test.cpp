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
