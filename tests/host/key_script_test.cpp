/*
 * Checks key scripts in both directions: text parsed into stamped keys, and stamped keys written
 * back as text. A script line is a time in seconds followed by keys, and an optional start line
 * before them sets the time of day. Parsing turns seconds into whole clock units, rounding up, and
 * the writer picks decimals that round up to the same unit, so the round-trip tests depend on both
 * halves agreeing. Refused text comes back as a KeyScriptError carrying a line and a token, while
 * too many keys at one time only add a warning.
 */
#include "host/key_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "host/shown_text.h"

namespace vingurkas {
namespace {

// One second in clock units. It divides evenly by 2 and by 4, so the expected stamps R / 2 and R /
// 4 are exact and need no rounding.
constexpr VirtualTime R = kBaseRateHz;

// The code is narrowed to a byte, so arguments must stay within 0 to 255 or they would wrap to
// another key unnoticed.
StampedKey Ord(VirtualTime at, int code) { return {at, Key::Ordinary(static_cast<std::uint8_t>(code))}; }
StampedKey Ext(VirtualTime at, int scan) { return {at, Key::Extended(static_cast<std::uint8_t>(scan))}; }

// (stamp, code, scan), which gtest can compare and print.
using FlatKey = std::tuple<VirtualTime, int, int>;
// Keeps the order of the keys and carries both code and scan, so a comparison fails on a swapped
// pair or on an ordinary key in place of an extended one.
std::vector<FlatKey> Flat(const std::vector<StampedKey>& keys) {
  std::vector<FlatKey> flat;
  for (const StampedKey& key : keys) flat.emplace_back(key.at, key.key.code, key.key.scan);
  return flat;
}

TEST(KeyScript, EveryKindOfTokenGivesItsKeyCodes) {
  struct Case {
    std::string line;
    std::vector<StampedKey> keys;
  };
  // The first token is the time and what follows is keys, so in "0.5 T ? 1 0 a" the digits 1 and 0
  // are typed characters. A quoted run gives one key per character, spaces included: "ab c" then x
  // makes five keys, all stamped 2 * R. Ctrl+letter is the letter's place in the alphabet, so
  // Ctrl+M is 13, the same key as Enter, while Ctrl+Enter is 10.
  const Case cases[] = {
      {"1 t", {Ord(R, 't')}},
      {"0.5 T ? 1 0 a", {Ord(R / 2, 'T'), Ord(R / 2, '?'), Ord(R / 2, '1'), Ord(R / 2, '0'), Ord(R / 2, 'a')}},
      {"2 \"ab c\" x", {Ord(2 * R, 'a'), Ord(2 * R, 'b'), Ord(2 * R, ' '), Ord(2 * R, 'c'), Ord(2 * R, 'x')}},
      {"0 \"\"", {}},
      {"0 Enter Esc Tab Backspace Space Ctrl+Enter", {Ord(0, 13), Ord(0, 27), Ord(0, 9), Ord(0, 8), Ord(0, 32), Ord(0, 10)}},
      {"0 Up Down Left Right Home End",
       {Ext(0, 72), Ext(0, 80), Ext(0, 75), Ext(0, 77), Ext(0, 71), Ext(0, 79)}},
      {"0 PgUp PgDn Ins Del Shift+Tab", {Ext(0, 73), Ext(0, 81), Ext(0, 82), Ext(0, 83), Ext(0, 15)}},
      {"0 F1 F2 F10 F11 F12", {Ext(0, 59), Ext(0, 60), Ext(0, 68), Ext(0, 133), Ext(0, 134)}},
      {"0 Ctrl+A Ctrl+M Ctrl+Z", {Ord(0, 1), Ord(0, 13), Ord(0, 26)}},
      {"0 Ctrl+Left Ctrl+Right Ctrl+Home Ctrl+End Ctrl+PgUp Ctrl+PgDn",
       {Ext(0, 115), Ext(0, 116), Ext(0, 119), Ext(0, 117), Ext(0, 132), Ext(0, 118)}},
      // The letter keys' scan codes run along the rows: Q..P, A..L, Z..M.
      {"0 Alt+Q Alt+P Alt+A Alt+L Alt+Z Alt+M Alt+T",
       {Ext(0, 16), Ext(0, 25), Ext(0, 30), Ext(0, 38), Ext(0, 44), Ext(0, 50), Ext(0, 20)}},
      {"0 byte:1 byte:255 byte:007 scan:77 scan:0", {Ord(0, 1), Ord(0, 255), Ord(0, 7), Ext(0, 77), Ext(0, 0)}},
      // A quote with nothing to close it is the key that types it.
      {"0 \" x", {Ord(0, '"'), Ord(0, 'x')}},
      {"0 # ", {Ord(0, '#')}},
      // Stamps are the first whole unit at or after the time: 0.1193 units, 1.5 x R exactly.
      {"0.0000001 a", {Ord(1, 'a')}},
      {"1.5 a", {Ord(R + R / 2, 'a')}},
      {"\t 3\tEsc  \r", {Ord(3 * R, 27)}},
  };
  for (const Case& c : cases) {
    const KeyScript script = ParseKeyScript(c.line, "keys.txt");
    EXPECT_EQ(Flat(script.keys), Flat(c.keys)) << c.line;
    // Without a start line the start stays empty, so a caller can tell it from a script that asks
    // for midnight.
    EXPECT_FALSE(script.start) << c.line;
  }
}

TEST(KeyScript, CommentsBlankLinesAndTheStartLine) {
  // Two lines may repeat a time; their keys share the stamp R / 4 and keep the order of the lines.
  const KeyScript script = ParseKeyScript(
      "# a script\n"
      "\n"
      "  start 09:05:03.07\n"
      "   # indented comment\n"
      "0.25 a\n"
      "0.25 b\n"
      "7 Enter\n",
      "keys.txt");
  // A fatal check, because the lines below dereference the start.
  ASSERT_TRUE(script.start);
  EXPECT_EQ(script.start->hours, 9);
  EXPECT_EQ(script.start->minutes, 5);
  EXPECT_EQ(script.start->seconds, 3);
  EXPECT_EQ(script.start->hundredths, 7);
  const std::vector<StampedKey> expected = {Ord(R / 4, 'a'), Ord(R / 4, 'b'), Ord(7 * R, 13)};
  EXPECT_EQ(Flat(script.keys), Flat(expected));
}

TEST(KeyScript, BadLinesNameTheFileTheLineAndTheToken) {
  struct Case {
    std::string text;
    int line;
    std::string token;
  };
  const Case cases[] = {
      {"1 Entr", 1, "Entr"},
      {"1 enter", 1, "enter"},
      {"# fine\n\n  1 ctrl+a", 3, "ctrl+a"},
      {"1 Ctrl+1", 1, "Ctrl+1"},
      {"1 Alt+", 1, "Alt+"},
      {"x t", 1, "x"},
      {"-1 t", 1, "-1"},
      {"1e3 t", 1, "1e3"},
      {".5 t", 1, ".5"},
      {"1. t", 1, "1."},
      {"1.1234567891 t", 1, "1.1234567891"},
      {"1", 1, "1"},
      {"2 a\n1 b", 2, "1"},
      {"1 a\nstart 10:00:00.00", 2, "start"},
      {"start 10:00:00.00\nstart 11:00:00.00", 2, "start"},
      {"start", 1, "start"},
      {"start 25:00:00.00", 1, "25:00:00.00"},
      {"start 10:60:00.00", 1, "10:60:00.00"},
      {"start 10:00:00", 1, "10:00:00"},
      {"start 10:00:00.00 1", 1, "1"},
      {"1 \"abc", 1, "\"abc"},
      {"1 \"ab\"c d", 1, "\"ab\"c"},
      {"1 \"a\tb\"", 1, "\"a\tb\""},
      {"1 byte:0", 1, "byte:0"},
      {"1 byte:256", 1, "byte:256"},
      {"1 byte:", 1, "byte:"},
      {"1 byte:x", 1, "byte:x"},
      {"1 scan:256", 1, "scan:256"},
      {"1 \xc4\x85", 1, "\xc4\x85"},
      {"1 \x7f", 1, "\x7f"},
  };
  for (const Case& c : cases) {
    try {
      ParseKeyScript(c.text, "keys.txt");
      // Reached when the parser throws nothing; without it an accepted bad line would pass the
      // test silently.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const KeyScriptError& error) {
      EXPECT_EQ(error.Line(), c.line) << c.text;
      EXPECT_EQ(error.Token(), c.token) << c.text;
      const std::string message = error.what();
      // Searching backwards from position 0 can match at the very beginning alone, so this tests
      // for a prefix.
      EXPECT_EQ(message.rfind("keys.txt:" + std::to_string(c.line) + ": ", 0), 0u) << message;
      // The message shows the token escaped, so the raw token has to be escaped the same way
      // before it is looked for.
      EXPECT_NE(message.find(Escaped(c.token)), std::string::npos) << message;
    }
  }
}

TEST(KeyScript, MessagesEscapeTheBytesOfTheirTokensShortenLongOnesAndStateTheRule) {
  const std::string long_token(100000, 'q');
  struct Case {
    std::string text;
    std::string said;
  };
  // The text with a NUL is given its length, 5, since a plain literal would end at the NUL. The
  // byte-order mark and "2 b" are separate literals because a hex escape would otherwise take the
  // 2 as another digit.
  const Case cases[] = {
      // A terminal's title sequence and a NUL reach the message as text, whole.
      {"1 \x1b]0;pwned\x07", "unknown key '\\x1b]0;pwned\\x07'"},
      {std::string("1 a\0b", 5), "unknown key 'a\\0b'"},
      {"1 " + long_token, "unknown key '" + std::string(32, 'q') + "...' (100000 bytes)"},
      {"9999999999 t", "time '9999999999' is not a number of seconds (digits with an optional fraction, at most 9"},
      {"1 byte:00001", "needs a code from 1 to 255, in at most 3 digits"},
      // A byte-order mark anywhere but at the very start is named as the bytes it is.
      {"1 a\n\xEF\xBB\xBF" "2 b", "keys.txt:2: expected seconds since program start or 'start', not '\\xef\\xbb\\xbf2'"},
  };
  for (const Case& c : cases) {
    try {
      ParseKeyScript(c.text, "keys.txt");
      ADD_FAILURE() << "accepted: " << Escaped(c.text.substr(0, 60));
    } catch (const KeyScriptError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.said), std::string::npos) << message;
      // Holds even for the token of 100000 bytes, which is cut to 32 characters and its length.
      EXPECT_LT(message.size(), 200u);
      // Bytes from 128 up fail whether char is signed or not: they are either negative or above
      // 126.
      EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char m) { return m >= 32 && m <= 126; })) << message;
    }
  }
}

TEST(KeyScript, AByteOrderMarkAtTheStartIsPassedOver) {
  const KeyScript script = ParseKeyScript("\xEF\xBB\xBFstart 10:00:00.00\n0.5 t\n", "keys.txt");
  ASSERT_TRUE(script.start);
  EXPECT_EQ(script.start->hours, 10);
  ASSERT_EQ(script.keys.size(), 1u);
}

TEST(KeyScript, MoreKeysAtOneTimeThanTheKeyboardHoldsAreWarnedOfOnceNamingTheLine) {
  // 15 at one time fit; the 16th, here on a later line of the same time, does not.
  const KeyScript fits = ParseKeyScript("4.0 \"abcdefghijklmno\"\n5 t\n", "keys.txt");
  EXPECT_TRUE(fits.warnings.empty());
  const KeyScript script =
      ParseKeyScript("# two lines of one time\n4.0 \"abcdefghij\"\n4 \"klmnopqrst\" Enter\n6 \"abcdefghijklmnopq\"\n",
                     "keys.txt");
  // 10 + 11 + 17 keys, with Enter counted on the second line.
  EXPECT_EQ(script.keys.size(), 38u) << "the script keeps every key; the keyboard drops them";
  ASSERT_EQ(script.warnings.size(), 2u);
  EXPECT_TRUE(script.warnings[0].starts_with("keys.txt:3: more than 15 keys at 4 s")) << script.warnings[0];
  EXPECT_TRUE(script.warnings[1].starts_with("keys.txt:4: ")) << script.warnings[1];
}

TEST(KeyScript, AScriptThatCannotBeReadNamesItsFile) {
  try {
    ReadKeyScript("/nonexistent/keys.txt");
    ADD_FAILURE() << "read a file that does not exist";
  } catch (const KeyScriptError& error) {
    EXPECT_EQ(error.Line(), 0);
    EXPECT_NE(std::string(error.what()).find("/nonexistent/keys.txt"), std::string::npos) << error.what();
  }
}

TEST(KeyScriptSeconds, DecimalsBecomeTheFirstUnitAtOrAfterThem) {
  struct Case {
    std::string text;
    std::optional<VirtualTime> at;
  };
  // Any fraction of a unit rounds up, so 1.19318 units become 2. An empty result means the text is
  // refused: a time needs one to nine digits, and a point needs digits after it.
  const Case cases[] = {
      {"0", 0},
      {"1", R},
      {"0.5", R / 2},              // 596590 exactly
      {"0.000001", 2},             // 1.19318 units
      {"0.0000008", 1},            // 0.954544 units
      {"3600", 3600 * R},
      {"999999999.999999999", 999999999 * R + R},  // 1193179.9999988 units round up to a whole second
      {"1000000000", std::nullopt},  // ten digits
      {"", std::nullopt},
      {"1.", std::nullopt},
      {"+1", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSeconds(c.text), c.at) << c.text;
}

TEST(KeyScriptSeconds, WrittenSecondsReadBackAsTheSameUnit) {
  EXPECT_EQ(FormatSeconds(0), "0");
  EXPECT_EQ(FormatSeconds(R), "1");
  EXPECT_EQ(FormatSeconds(R / 2), "0.5");
  // One unit lasts about 0.000000838 s. The seventh decimal is cut, not rounded: 0.0000008 is 0.95
  // units and reads back as 1, whereas 0.0000009 would be 1.07 and read back as 2.
  EXPECT_EQ(FormatSeconds(1), "0.0000008");
  EXPECT_EQ(FormatSeconds(R + 119318), "1.1");
  // Every unit of the first second (so every fraction there is), and a stretch an hour in.
  for (VirtualTime at = 0; at <= R; ++at) ASSERT_EQ(ParseSeconds(FormatSeconds(at)), at) << at;
  for (VirtualTime at = 3600 * R; at < 3600 * R + 50000; ++at) ASSERT_EQ(ParseSeconds(FormatSeconds(at)), at) << at;
}

TEST(KeyScriptWriter, WritesOneLinePerStampWithNamesAndText) {
  KeyScript script;
  script.start = TimeOfDay{9, 5, 3, 7};
  // The first stamp has a run of four printable characters, which share one pair of quotes. At the
  // second, the quote character cannot stand inside quotes and splits its neighbours, so the space
  // goes out by name and x bare. Codes with a name use it, as 8 does with Backspace; 200 and 240
  // have none and fall back to byte: and scan:.
  script.keys = {Ord(R / 2, 'h'), Ord(R / 2, 'i'),  Ord(R / 2, ' '),  Ord(R / 2, '!'), Ord(R / 2, 13),
                 Ord(R, ' '),     Ord(R, '"'),      Ord(R, 'x'),      Ext(R, 72),      Ord(R, 1),
                 Ext(2 * R, 30),  Ord(2 * R, 200),  Ext(2 * R, 240),  Ord(2 * R, 8)};
  EXPECT_EQ(FormatKeyScript(script),
            "start 09:05:03.07\n"
            "0.5 \"hi !\" Enter\n"
            "1 Space byte:34 x Up Ctrl+A\n"
            "2 Alt+A byte:200 scan:240 Backspace\n");
}

TEST(KeyScriptWriter, EveryKeyReadsBackAsWritten) {
  KeyScript script;
  script.start = TimeOfDay{23, 59, 59, 99};
  VirtualTime at = 0;
  // Starts at 1 because the parser refuses byte:0; the scan codes below start at 0, which it
  // accepts.
  for (int code = 1; code <= 255; ++code) {
    script.keys.push_back(Ord(at, code));
    // Steps of 12345, 24690 and 0 units: codes 3 and 4 share a stamp, as do 6 and 7. Time must not
    // go back, or the parser would refuse the written script.
    at += static_cast<VirtualTime>(code % 3) * 12345;  // several keys share some stamps
  }
  // Stamps one unit apart, the closest two can be, so a writer that dropped a needed decimal would
  // merge or shift them.
  for (int scan = 0; scan <= 255; ++scan) script.keys.push_back(Ext(at + static_cast<VirtualTime>(scan), scan));
  const KeyScript read = ParseKeyScript(FormatKeyScript(script), "written");
  ASSERT_TRUE(read.start);
  EXPECT_EQ(FormatTimeOfDay(*read.start), "23:59:59.99");
  EXPECT_EQ(Flat(read.keys), Flat(script.keys));
}

}  // namespace
}  // namespace vingurkas
