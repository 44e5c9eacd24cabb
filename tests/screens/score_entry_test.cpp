/*
 * Feeds key sequences to ChooseTargetScore and checks the score handed back, the keys left in the
 * buffer and the text on the screen. ChooseAfter scripts the keys on a WatchedMachine and adds the
 * Enter that ends the entry; the test of keys typed at once delivers them to a TestMachine before
 * the call instead. The machine holds the display and the pending keys, so every case starts from
 * a fresh one.
 */
#include "screens/score_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_test_support.h"

namespace vingurkas::testing {
namespace {

Key Typed(char c) { return Key::Ordinary(static_cast<std::uint8_t>(c)); }

std::vector<Key> Digits(const std::string& digits) {
  std::vector<Key> keys;
  for (char c : digits) keys.push_back(Typed(c));
  return keys;
}

// Types the keys one at a time, then Enter; returns the chosen score.
float ChooseAfter(const std::vector<Key>& keys, WatchedMachine& test) {
  SetScreenMode(test.machine, 12);
  test.host.script.assign(keys.begin(), keys.end());
  test.host.script.push_back(kEnterKey);
  // The empty case expects 50, so a start taken from the caller's value would show up as 123.
  float score_to_reach = 123;
  ChooseTargetScore(test.machine, score_to_reach);
  return score_to_reach;
}

TEST(ChooseTargetScore, KeySequences) {
  struct Case {
    std::vector<Key> keys;
    float score;
  };
  // The limits apply after each key, not at Enter, and a 0 multiplies by ten: in "10" the 1 is
  // raised to 2 first, so the 0 makes 20. Left takes 1 and right adds 2, hence 499 + 2 = 501, cut
  // to 500.
  const std::vector<Case> cases{
      {{}, 50},
      {Digits("3"), 3},
      {Digits("30"), 30},
      {Digits("1"), 2},  // 1 is below the least
      {Digits("15"), 5},
      {Digits("150"), 50},  // a digit replaces, it does not append
      {Digits("200"), 200},
      {Digits("900"), 500},  // 900 is cut
      {Digits("10"), 20},    // 0 at 2
      {Digits("60"), 60},
      {Digits("600"), 500},  // 0 at 60
      {{kRightArrow}, 52},
      {{kLeftArrow}, 49},
      {Digits("500") + std::vector<Key>{kLeftArrow}, 499},
      {Digits("500") + std::vector<Key>{kLeftArrow, kRightArrow}, 500},  // 501 is cut
      {Digits("500") + std::vector<Key>{kRightArrow}, 500},
      {Digits("1") + std::vector<Key>{kLeftArrow}, 2},
      {Digits("2") + Times(kLeftArrow, 3), 2},
      {Times(kRightArrow, 25) + Digits("5"), 5},
      {{Typed('a'), Typed(' '), Typed('-'), Typed('.'), Typed('+'), kUpArrow, kDownArrow, kF1, kEscKey}, 50},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    WatchedMachine test;
    EXPECT_EQ(ChooseAfter(cases[i].keys, test), cases[i].score) << "case " << i;
  }
}

TEST(ChooseTargetScore, KeysTypedAtOnceAreTakenOnePerPass) {
  TestMachine test;
  SetScreenMode(test.machine, 12);
  for (const Key key : {Typed('3'), Typed('0'), kRightArrow, kEnterKey, Typed('9')}) DeliverKey(test.machine, 0, key);
  float score_to_reach = 0;
  ChooseTargetScore(test.machine, score_to_reach);
  // 3, then 30, then 30 + 2 = 32 by the right arrow.
  EXPECT_EQ(score_to_reach, 32);
  EXPECT_EQ(ReadKeyNoWait(test.machine), "9") << "the key after Enter stays in the buffer";
}

TEST(ChooseTargetScore, PromptWithTheArrowGlyphsInADialogueColor) {
  WatchedMachine test;
  Display& display = test.machine.display;
  FillBox(test.machine, 0, 0, 639, 479, 4);  // cleared first
  ChooseAfter({}, test);
  // A fresh generator's first draw is 0.7055475: 0.7055475 x 5 + 9 rounds to 13.
  EXPECT_TRUE(ShowsText(display, 1, 1, "Iki kiek tasku zaisite  \x1B  \x1A", 13));
  EXPECT_TRUE(ShowsText(display, 2, 1, "  50  ", 13));
  EXPECT_EQ(PixelsOfColor(display, 4).size(), 0u);
}

TEST(ChooseTargetScore, ShowsTheValueWholeEveryPass) {
  WatchedMachine test;
  EXPECT_EQ(ChooseAfter(Times(kRightArrow, 25) + Digits("5"), test), 5);
  // 25 right arrows take 50 to 100, then 5 replaces it. Comparing all 80 columns catches leftovers
  // that a check of the digit alone would miss.
  std::string row(80, ' ');
  row[2] = '5';
  EXPECT_TRUE(ShowsText(test.machine.display, 2, 1, row, 13)) << "no digit of 100 is left";

  WatchedMachine grown;
  EXPECT_EQ(ChooseAfter(Digits("500"), grown), 500);
  EXPECT_TRUE(ShowsText(grown.machine.display, 2, 1, "  500 ", 13));
}

}  // namespace
}  // namespace vingurkas::testing
