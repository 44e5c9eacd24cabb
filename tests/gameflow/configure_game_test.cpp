/*
 * Runs ConfigureGame on a simulated machine and checks both the settings it fills in and the text
 * screen it draws. KeyTyper stamps the answers of a whole dialogue with virtual times before the
 * program starts, and RunProgram then plays it through, so the keys must be typed in the order of
 * the questions. Where the layout matters, a snapshot is asked for half a second after the last
 * key so far, while the next question waits, and the remaining keys follow so that the dialogue
 * can finish.
 */
#include "gameflow/configure_game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/services.h"
#include "support/text_screen_test_support.h"
#include "support/host_test_support.h"

namespace vingurkas {
namespace {

using testing::RowTextTrimmed;
using testing::Seconds;
using testing::TestMachine;
using ::testing::ElementsAre;

// Keys typed one second apart, so the buffer never overflows and each answer is read
// by the question it belongs to.
class KeyTyper {
 public:
  explicit KeyTyper(Machine& machine) : machine_(machine) {}
  // Counting up before use puts the first key at second 1, and the returned reference lets a test
  // chain its answers.
  KeyTyper& Type(Key key) {
    DeliverKey(machine_, Seconds(++second_), key);
    return *this;
  }
  // The cast keeps a byte above 127 from going negative where char is signed.
  KeyTyper& Type(char c) { return Type(Key::Ordinary(static_cast<std::uint8_t>(c))); }
  // A line typed a key every 10 ms, quicker than anyone types but slow enough for the
  // 15-key buffer; it must fit in its second.
  KeyTyper& Line(const std::string& text) {
    // An empty line takes a second too: only Enter is sent, 10 ms in. "Jonas" in second 3 arrives
    // from 3.01 to 3.05, with Enter at 3.06.
    VirtualTime at = Seconds(++second_);
    for (char c : text) DeliverKey(machine_, at += Seconds(0.01), Key::Ordinary(static_cast<std::uint8_t>(c)));
    DeliverKey(machine_, at + Seconds(0.01), Key::Ordinary('\r'));
    return *this;
  }
  int second() const { return second_; }

 private:
  Machine& machine_;
  int second_ = 0;
};

constexpr Key kEnter = Key::Ordinary('\r');
constexpr Key kUp = Key::Extended(72);

// Keeps only the start events, in the order recorded, so an empty result means that no tone was
// begun.
std::vector<int> StartedFrequencies(const Machine& machine) {
  std::vector<int> frequencies;
  for (const ToneEvent& event : machine.tones.events)
    if (event.kind == ToneEvent::Kind::Start) frequencies.push_back(event.frequency);
  return frequencies;
}

TEST(ConfigureGame, OnePassWritesEverySettingAndLaysOutTheFirstScreen) {
  TestMachine t;
  KeyTyper keys(t.machine);
  keys.Type(kEnter)             // speed stays 500
      .Type('t')                // sound
      .Line("Jonas").Type('a').Type('b')
      .Line("").Type('a').Type('a')
      .Line("").Type(kUp);
  t.host.SnapshotAt(Seconds(keys.second() + 0.5));  // before the third sideways key
  keys.Type(kUp)
      .Type(kEnter)             // score to reach stays 50
      .Type('T')                // longer runners
      .Type('n');               // no change
  GameSettings settings;
  // Values unlike the expected 500 and 50, so the checks fail if ConfigureGame leaves either field
  // as it was.
  settings.speed = 77;
  settings.score_to_reach = 3;
  const ProgramResult result = RunProgram(t.machine, [&](Machine& m) { ConfigureGame(m, settings); });
  ASSERT_EQ(result.kind, EndKind::Ended);

  EXPECT_EQ(settings.speed, 500);
  EXPECT_EQ(settings.tone_duration, 0.6f);
  EXPECT_THAT(settings.names, ElementsAre("Jonas", "Kompiuteris", "Kompiuteris"));
  // An extended key is stored as a zero byte and its scan code. The brace list keeps that zero,
  // where a plain string literal would end.
  EXPECT_THAT(settings.up_down_keys, ElementsAre("a", "a", std::string{'\0', 72}));
  // A sideways key equal to the same player's up/down key gets one more character: player 2 typed
  // "a" twice and has "a" and "aU". Sharing "a" with player 1 changes nothing.
  EXPECT_THAT(settings.sideways_keys, ElementsAre("b", "aU", std::string{'\0', 72, 'i'}));
  EXPECT_EQ(settings.score_to_reach, 50.0f);
  EXPECT_EQ(settings.extra_trail_length, 20);
  EXPECT_THAT(StartedFrequencies(t.machine), ElementsAre(1000, 2000, 3000, 4000, 6000));

  const Display* screen = t.host.Snapshot();
  ASSERT_NE(screen, nullptr);
  const std::string stars(80, '*');
  // Typed names show after their prompt, but chosen keys and the name given for an empty line do
  // not. Only the first block has the RINKITES line, so its name and first key question are rows 4
  // and 8, against 12 and 14.
  const std::vector<std::string> expected = {
      "Ar su garsu(t/n)", "", stars, "Raudonu vingurku zais(vardas): Jonas", "", "RINKITES KLAVISUS:", "",
      "virsun/apacion:", "i sonus:", "", stars, "Zaliu vingurku zais(vardas):", "", "virsun/apacion:",
      "i sonus:", "", stars, "Melsvu vingurku zais(vardas):", "", "virsun/apacion:", "i sonus:", "",
  };
  for (int row = 1; row <= static_cast<int>(expected.size()); ++row)
    EXPECT_EQ(RowTextTrimmed(*screen, row), expected[row - 1]) << "row " << row;
}

TEST(ConfigureGame, ALongNameWrapsAndMovesTheRestOfTheBlockDown) {
  TestMachine t;
  KeyTyper keys(t.machine);
  const std::string name(60, 'x');  // the prompt's 31 columns and 60 more: one row too many
  keys.Type(kEnter).Type('n').Line(name).Type('a');
  t.host.SnapshotAt(Seconds(keys.second() + 0.5));
  keys.Type('b').Line("").Type('c').Type('d').Line("").Type('e').Type('f').Type(kEnter).Type('n').Type('n');
  GameSettings settings;
  RunProgram(t.machine, [&](Machine& m) { ConfigureGame(m, settings); });
  EXPECT_EQ(settings.names[0], name);
  const Display* screen = t.host.Snapshot();
  ASSERT_NE(screen, nullptr);
  // 31 + 60 = 91 columns: 49 letters fill row 4 and 11 go to row 5, which moves the key questions
  // from rows 8 and 9 to 9 and 10.
  EXPECT_EQ(RowTextTrimmed(*screen, 4), "Raudonu vingurku zais(vardas): " + std::string(49, 'x'));
  EXPECT_EQ(RowTextTrimmed(*screen, 5), std::string(11, 'x'));
  EXPECT_EQ(RowTextTrimmed(*screen, 7), "RINKITES KLAVISUS:");
  EXPECT_EQ(RowTextTrimmed(*screen, 9), "virsun/apacion:");
  EXPECT_EQ(RowTextTrimmed(*screen, 10), "i sonus:");
}

TEST(ConfigureGame, EachBlockKeepsOneColorOfItsOwn) {
  TestMachine t;
  KeyTyper keys(t.machine);
  keys.Type(kEnter).Type('n').Line("A").Type('a').Type('b').Line("B").Type('c').Type('d').Line("C").Type('e');
  t.host.SnapshotAt(Seconds(keys.second() + 0.5));
  keys.Type('f').Type(kEnter).Type('n').Type('n');
  GameSettings settings;
  RunProgram(t.machine, [&](Machine& m) { ConfigureGame(m, settings); });
  const Display* screen = t.host.Snapshot();
  ASSERT_NE(screen, nullptr);
  // The color of a row: the first lit pixel of its cells (16 pixels high in this grid).
  const auto row_color = [&](int row) {
    // Row 1 covers y 0 to 15. A row without text gives 0, so the loops below skip the blank rows,
    // such as 5 and 7.
    for (int y = (row - 1) * 16; y < row * 16; ++y)
      for (int x = 0; x < 640; ++x)
        if (screen->At(x, y) != 0) return static_cast<int>(screen->At(x, y));
    return 0;
  };
  const int sound = row_color(1), player1 = row_color(3), player2 = row_color(11), player3 = row_color(17);
  for (int color : {sound, player1, player2, player3}) {
    EXPECT_GE(color, 9);
    EXPECT_LE(color, 14);
  }
  for (int row : {4, 6, 8, 9}) EXPECT_EQ(row_color(row), player1) << row;
  for (int row : {12, 14, 15}) EXPECT_EQ(row_color(row), player2) << row;
  for (int row : {18, 20, 21}) EXPECT_EQ(row_color(row), player3) << row;
  // Without sound, no tone at all.
  EXPECT_TRUE(StartedFrequencies(t.machine).empty());
  EXPECT_EQ(settings.tone_duration, 0.0f);
  EXPECT_EQ(settings.extra_trail_length, 0);
}

// Nothing of the first pass may survive: the changed speed returns to 500 and the score of 9 to
// 50. The second pass also shows that "x" and Esc count as no.
TEST(ConfigureGame, YesToTheChangeQuestionAsksEverythingAgainFromSpeed500) {
  TestMachine t;
  KeyTyper keys(t.machine);
  // First pass: speed faster by 5, sound on, longer runners, then change.
  keys.Type(Key::Extended(77)).Type(kEnter).Type('t').Line("A").Type('a').Type('b').Line("B").Type('c')
      .Type('d').Line("C").Type('e').Type('f').Type('9').Type(kEnter).Type('t').Type('t');
  // Second pass: speed untouched, no sound, default score, short runners, done.
  keys.Type(kEnter).Type('x').Line("D").Type('g').Type('h').Line("E").Type('i').Type('j').Line("F")
      .Type('k').Type('l').Type(kEnter).Type(Key::Ordinary(27)).Type('N');
  GameSettings settings;
  const ProgramResult result = RunProgram(t.machine, [&](Machine& m) { ConfigureGame(m, settings); });
  ASSERT_EQ(result.kind, EndKind::Ended);
  EXPECT_EQ(settings.speed, 500);
  EXPECT_EQ(settings.tone_duration, 0.0f);
  EXPECT_THAT(settings.names, ElementsAre("D", "E", "F"));
  EXPECT_EQ(settings.score_to_reach, 50.0f);
  EXPECT_EQ(settings.extra_trail_length, 0);
  EXPECT_EQ(StartedFrequencies(t.machine).size(), 5u);  // the jingle of the first pass only
}

TEST(ConfigureGame, EscInTheSpeedSelectorEndsTheProgram) {
  TestMachine t;
  DeliverKey(t.machine, Seconds(1), Key::Ordinary(27));
  GameSettings settings;
  // RunProgram reports Ended for an ordinary return as well, so only this flag shows that Esc
  // ended the program from inside ConfigureGame.
  bool returned = false;
  const ProgramResult result = RunProgram(t.machine, [&](Machine& m) {
    ConfigureGame(m, settings);
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(result.kind, EndKind::Ended);
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace vingurkas
