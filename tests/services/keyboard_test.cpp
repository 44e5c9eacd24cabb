/*
 * Follows keys from DeliverKey, which gives them a virtual time stamp, through a buffer of 15 keys
 * to the two ways of reading them. ReadKeyNoWait polls once and may come back empty, while
 * WaitKeys goes on polling until it has the number of characters asked for. The tests place stamps
 * against a clock that polls move by cost::kKeyPoll and that AdvanceTo moves directly, so the
 * results do not hang on real time. The list of scan codes that are handed on and the upper-casing
 * of text are checked on their own.
 */
#include "services/keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/cost_table.h"
#include "services/machine.h"
#include "services/program.h"
#include "support/host_test_support.h"

namespace vingurkas {
namespace {

using testing::Seconds;
using testing::TestMachine;

// An ordinary key gives its one byte, an extended key a zero byte followed by its scan code, and
// no key an empty string.
TEST(ReadKeyNoWait, GivesEachKindOfKeyAsTheGameComparesIt) {
  struct Case {
    const char* name;
    std::vector<Key> typed;
    KeyCode expected;
  };
  // Scan code 138 is written '\x8a' because a braced list refuses an int constant that does not
  // fit a char, as 138 does not where char is signed.
  const Case cases[] = {
      {"nothing typed", {}, ""},
      {"Right arrow", {Key::Extended(77)}, KeyCode{'\0', 77}},
      {"Up arrow", {Key::Extended(72)}, KeyCode{'\0', 72}},
      {"Enter", {Key::Ordinary(13)}, "\r"},
      {"Esc", {Key::Ordinary(27)}, "\x1b"},
      {"Shift+A", {Key::Ordinary('A')}, "A"},
      {"code 255", {Key::Ordinary(255)}, "\xff"},
      {"Ctrl+F12", {Key::Extended(138)}, KeyCode{'\0', '\x8a'}},
      {"keypad 5, not handed to the game", {Key::Extended(76)}, ""},
  };
  for (const Case& c : cases) {
    TestMachine test;
    // The stamp 0 is the time at which a new machine starts, so the first poll already finds the
    // key.
    for (const Key& key : c.typed) DeliverKey(test.machine, 0, key);
    EXPECT_EQ(ReadKeyNoWait(test.machine), c.expected) << c.name;
  }
}

TEST(ReadKeyNoWait, TakesKeysOldestFirstAndEachOnlyOnce) {
  TestMachine test;
  DeliverKey(test.machine, 0, Key::Ordinary('t'));
  DeliverKey(test.machine, 0, Key::Extended(75));
  EXPECT_EQ(ReadKeyNoWait(test.machine), "t");
  EXPECT_EQ(ReadKeyNoWait(test.machine), keys::kLeft);
  EXPECT_EQ(ReadKeyNoWait(test.machine), "");
}

TEST(ReadKeyNoWait, AnUndeliveredExtendedKeyIsGoneAndTheNextKeyFollows) {
  TestMachine test;
  DeliverKey(test.machine, 0, Key::Extended(76));
  DeliverKey(test.machine, 0, Key::Ordinary('n'));
  // An empty answer does not prove an empty buffer: the key with scan code 76 was taken by this
  // poll, and 'n' still waits behind it.
  EXPECT_EQ(ReadKeyNoWait(test.machine), "");
  EXPECT_EQ(ReadKeyNoWait(test.machine), "n");
  EXPECT_TRUE(test.machine.keyboard.buffer.empty());
}

TEST(ReadKeyNoWait, EachPollCostsOnePollAndNeverWaits) {
  TestMachine test;
  // The stamp lies far beyond the two polls below, which must come back empty after their own cost
  // instead of moving the clock on to the key.
  DeliverKey(test.machine, Seconds(1), Key::Ordinary('x'));
  EXPECT_EQ(ReadKeyNoWait(test.machine), "");
  EXPECT_EQ(test.machine.Now(), cost::kKeyPoll);
  EXPECT_EQ(ReadKeyNoWait(test.machine), "");
  EXPECT_EQ(test.machine.Now(), 2 * cost::kKeyPoll);
}

TEST(ReadKeyNoWait, AKeyEntersTheBufferAtTheFirstPollAtOrAfterItsStamp) {
  TestMachine test;
  const VirtualTime stamp = Seconds(0.25);
  DeliverKey(test.machine, stamp, Key::Ordinary('x'));
  // One tick before the stamp the key is not yet due. The time at which the poll starts decides,
  // not the time to which its cost carries the clock.
  test.machine.AdvanceTo(stamp - 1);
  EXPECT_EQ(ReadKeyNoWait(test.machine), "");
  test.machine.AdvanceTo(stamp);
  EXPECT_EQ(ReadKeyNoWait(test.machine), "x");
}

TEST(ReadKeyNoWait, AFullBufferDropsFurtherKeys) {
  TestMachine test;
  // The sixteen keys share one stamp and are due together at the first poll, before any has been
  // taken out, so the last of them meets a buffer of fifteen.
  for (int i = 0; i < 16; ++i) DeliverKey(test.machine, 0, Key::Ordinary(static_cast<std::uint8_t>('a' + i)));
  std::string read;
  // Reading until the first empty answer empties the buffer here because the keys are ordinary
  // ones; an extended key that is not handed on would end the loop early.
  for (KeyCode key = ReadKeyNoWait(test.machine); !key.empty(); key = ReadKeyNoWait(test.machine)) read += key;
  EXPECT_EQ(read, "abcdefghijklmno");  // 15 keys; the 16th, 'p', found the buffer full

  // Room made by reading lets later keys in again.
  DeliverKey(test.machine, test.machine.Now(), Key::Ordinary('q'));
  EXPECT_EQ(ReadKeyNoWait(test.machine), "q");
}

TEST(ReadKeyNoWait, KeysArrivingOneAtATimeAreKeptWhileThereIsRoom) {
  TestMachine test;
  // Two keys arrive, then a poll takes one, then fourteen more: the buffer holds 15.
  DeliverKey(test.machine, 0, Key::Ordinary('a'));
  DeliverKey(test.machine, 0, Key::Ordinary('b'));
  EXPECT_EQ(ReadKeyNoWait(test.machine), "a");
  for (int i = 0; i < 14; ++i) DeliverKey(test.machine, test.machine.Now(), Key::Ordinary('c'));
  // With 'b' and fourteen 'c' waiting, 'z' would be the sixteenth key and is dropped.
  DeliverKey(test.machine, test.machine.Now(), Key::Ordinary('z'));
  std::string read;
  for (KeyCode key = ReadKeyNoWait(test.machine); !key.empty(); key = ReadKeyNoWait(test.machine)) read += key;
  EXPECT_EQ(read, "b" + std::string(14, 'c'));
}

TEST(DeliverKey, TakesKeysInStampOrderAndRefusesOneStampedEarlier) {
  TestMachine test;
  DeliverKey(test.machine, Seconds(0.5), Key::Ordinary('a'));
  DeliverKey(test.machine, Seconds(0.5), Key::Ordinary('b'));  // the same stamp is in order
  EXPECT_THROW(DeliverKey(test.machine, Seconds(0.5) - 1, Key::Ordinary('x')), std::invalid_argument);
  // Once the earlier keys have entered the buffer, the order still holds against them.
  test.machine.AdvanceTo(Seconds(0.5));
  EXPECT_EQ(ReadKeyNoWait(test.machine), "a");
  EXPECT_THROW(DeliverKey(test.machine, Seconds(0.25), Key::Ordinary('y')), std::invalid_argument);
  DeliverKey(test.machine, Seconds(0.75), Key::Ordinary('c'));
  test.machine.AdvanceTo(Seconds(0.75));
  // The result also shows that the refused 'x' and 'y' left nothing in the queue.
  EXPECT_EQ(WaitKeys(test.machine, 2), "bc");
}

TEST(IsDeliveredScanCode, HandsOnExactlyTheListedExtendedKeys) {
  std::set<int> listed = {72, 80, 75, 77, 71, 79, 73, 81, 82, 83, 15, 3, 114, 115, 116, 117, 118, 119, 132, 133, 134};
  const auto add_range = [&listed](int first, int last) {
    for (int s = first; s <= last; ++s) listed.insert(s);
  };
  add_range(59, 68);    // F1 to F10
  add_range(84, 113);   // Shift, Ctrl, Alt with F1 to F10
  add_range(135, 140);  // Shift, Ctrl, Alt with F11 and F12
  add_range(16, 25);    // Alt+Q to Alt+P
  add_range(30, 38);    // Alt+A to Alt+L
  add_range(44, 50);    // Alt+Z to Alt+M
  add_range(120, 131);  // Alt+1 to Alt+=
  add_range(192, 223);  // the buttons of controllers and phones, which no keyboard has
  // Going through the 256 codes finds both a listed code that is refused and an unlisted one that
  // is handed on. The counter is an int because a byte would wrap before reaching 256.
  for (int scan = 0; scan < 256; ++scan) {
    EXPECT_EQ(IsDeliveredScanCode(static_cast<std::uint8_t>(scan)), listed.count(scan) == 1) << "scan " << scan;
  }
}

TEST(WaitKeys, AnExtendedKeyGivesTheSingleByteZero) {
  TestMachine test;
  DeliverKey(test.machine, 0, Key::Extended(72));
  // The length is given because a plain "\0" literal would be taken as an empty string.
  EXPECT_EQ(WaitKeys(test.machine, 1), std::string(1, '\0'));
  EXPECT_TRUE(test.machine.keyboard.buffer.empty());  // the scan code is not left behind
}

TEST(WaitKeys, WaitsForANewKeyAndTakesItAtTheFirstPollAfterItsStamp) {
  TestMachine test;
  DeliverKey(test.machine, 0, Key::Extended(72));
  DeliverKey(test.machine, Seconds(2), Key::Ordinary('t'));
  EXPECT_EQ(WaitKeys(test.machine, 1), std::string(1, '\0'));
  // Had the scan code of the first key stayed in the buffer, this call would give "H", the
  // character with code 72, without waiting for 't'.
  EXPECT_EQ(WaitKeys(test.machine, 1), "t");
  // Polls fall every kKeyPoll; the one that took the key started at or after the stamp.
  EXPECT_GE(test.machine.Now() - cost::kKeyPoll, Seconds(2));
  EXPECT_LT(test.machine.Now() - cost::kKeyPoll, Seconds(2) + cost::kKeyPoll);
}

TEST(WaitKeys, CollectsSeveralCharactersWithoutEcho) {
  TestMachine test;
  DeliverKey(test.machine, 0, Key::Ordinary('a'));
  DeliverKey(test.machine, 0, Key::Extended(75));
  DeliverKey(test.machine, Seconds(0.5), Key::Ordinary('b'));
  const auto picture_before = test.machine.display.pixels;
  // The extended key counts as one of the three characters through its zero byte, so the call
  // returns as soon as 'b' comes.
  EXPECT_EQ(WaitKeys(test.machine, 3), std::string("a\0b", 3));
  EXPECT_TRUE(test.machine.display.pixels == picture_before);
  EXPECT_FALSE(test.machine.display.changed);
}

TEST(WaitKeys, WaitingWithNoKeyLeavesTheHostItsSyncPoints) {
  // No key ever comes, so WaitKeys cannot return by itself. The run ends only because the wait
  // passes sync points at which the host can stop it; a wait without them would hang the test.
  TestMachine test({}, 1.0);
  const ProgramResult result = RunProgram(test.machine, [](Machine& m) { WaitKeys(m, 1); });
  EXPECT_EQ(result.kind, EndKind::Stopped);
  EXPECT_GE(result.at, Seconds(1.0));
}

TEST(UpperCase, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(UpperCase("t"), "T");
  // The marks are the neighbours of the letter ranges: ` (96) and { (123) stand just outside a to
  // z and would turn into @ and [ if 32 were taken from them too.
  EXPECT_EQ(UpperCase("azAZ09`{@[ "), "AZAZ09`{@[ ");
  // Code page 437 accented letters stay as they are: 130 e acute, 164 n tilde, 135 c cedilla.
  EXPECT_EQ(UpperCase("\x82\xa4\x87"), "\x82\xa4\x87");
  EXPECT_EQ(UpperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(UpperCase(""), "");
}

}  // namespace
}  // namespace vingurkas
