// What a player can throw at the game from the keyboard and the clock: more keys than
// the buffer holds, names as long as the editor allows, and a session that runs through
// midnight. Each ends the way the game says, with status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gameflow/winner_screen.h"
#include "host/host.h"
#include "host/key_script.h"
#include "support/session_test_support.h"
#include "support/text_screen_test_support.h"
#include "support/seconds_test_support.h"

namespace vingurkas {
namespace {

using testing::Char;
using testing::DialogueKeys;
using testing::kEnterKey;
using testing::kEscKey;
using testing::kRightArrow;
using testing::RowTextTrimmed;
using testing::RunSession;
using testing::Screen;
using testing::SessionRun;
using testing::TestMachine;

using testing::Seconds;

// Keys typed all at once at `at`.
void Flood(Machine& machine, double at, Key key, int count) {
  for (int i = 0; i < count; ++i) DeliverKey(machine, Seconds(at), key);
}

// The whole program, with the keyboard's buffer watched at every sync point.
struct WatchedGame {
  explicit WatchedGame(double limit_seconds) : watched(TimeOfDay{10, 0, 0, 0}, limit_seconds) {
    watched.host.watch = [this](Machine& m) { fullest = std::max(fullest, m.keyboard.buffer.size()); };
  }
  ProgramResult Run() { return RunProgram(watched.machine, [this](Machine& m) { RunGame(m, *game); }); }

  testing::WatchedMachine watched;
  std::unique_ptr<Game> game = std::make_unique<Game>();
  std::size_t fullest = 0;
};

TEST(FullKeyBuffer, AFloodOnTheTitleLeavesFifteenKeysForTheSpeedSelector) {
  WatchedGame run(10);
  Machine& machine = run.watched.machine;
  // 100 right arrows and an Enter at once: the buffer keeps the first 15 arrows. The
  // title takes one, the speed selector the other 14, 5 faster each; the Enter is lost.
  Flood(machine, 1.0, kRightArrow, 100);
  Flood(machine, 1.0, kEnterKey, 1);
  Flood(machine, 3.0, kEnterKey, 1);
  run.Run();
  EXPECT_EQ(run.game->settings.speed, 500 - 14 * 5);
  EXPECT_LE(run.fullest, kKeyBufferCapacity);
  EXPECT_EQ(RowTextTrimmed(machine.display, 1), "Ar su garsu(t/n)");
}

TEST(FullKeyBuffer, AFloodAtANamePromptTypesFifteenCharactersAndLosesTheRest) {
  WatchedGame run(10);
  Machine& machine = run.watched.machine;
  Flood(machine, 0.5, Char(' '), 1);
  Flood(machine, 1.0, kEnterKey, 1);
  Flood(machine, 1.5, Char('n'), 1);
  Flood(machine, 2.0, Char('z'), 300);
  Flood(machine, 2.0, kEnterKey, 1);  // lost with the rest of the flood
  Flood(machine, 3.0, kEnterKey, 1);
  run.Run();
  EXPECT_EQ(run.game->settings.names[0], std::string(kKeyBufferCapacity, 'z'));
  EXPECT_LE(run.fullest, kKeyBufferCapacity);
}

TEST(FullKeyBuffer, InPlayAnEscPastTheFloodIsLostAndTheNextOneQuits) {
  WatchedGame run(120);
  Machine& machine = run.watched.machine;
  run.watched.host.script.assign({Char(' ')});
  const std::vector<Key> dialogue = DialogueKeys();
  run.watched.host.script.insert(run.watched.host.script.end(), dialogue.begin(), dialogue.end());
  // Play has begun by 5 s. One key is read a tick, far fewer than a flood brings.
  Flood(machine, 5.0, Char('x'), 1000);
  Flood(machine, 5.0, kEscKey, 1);
  Flood(machine, 20.0, kEscKey, 1);
  Flood(machine, 20.0, Char('t'), 1);
  const ProgramResult result = run.Run();
  EXPECT_EQ(result.kind, EndKind::Ended);
  // The quit box, the tile wipe and the end follow the second Esc, within 3 s.
  EXPECT_GT(result.at, Seconds(20));
  EXPECT_LT(result.at, Seconds(23));
  EXPECT_LE(run.fullest, kKeyBufferCapacity);
}

// 256 characters for a name: the editor keeps 255 and beeps at the last.
std::vector<Key> LongName(char first) {
  std::vector<Key> keys;
  for (int i = 0; i < 256; ++i) keys.push_back(Char(static_cast<char>(first + i % 26)));
  keys.push_back(kEnterKey);
  return keys;
}

std::string ExpectedName(char first) {
  std::string name;
  for (int i = 0; i < 255; ++i) name += static_cast<char>(first + i % 26);
  return name;
}

// Whether the cells show `expected` except for at most `damaged` cells that the
// runners' heads or a firework have drawn over since the text was printed.
::testing::AssertionResult ShowsAllowingDamage(const std::string& shown, const std::string& expected, int damaged) {
  if (shown.size() < expected.size()) return ::testing::AssertionFailure() << "only " << shown.size() << " cells";
  int covered = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (shown[i] == expected[i]) continue;
    if (shown[i] != '?' || ++covered > damaged) {
      return ::testing::AssertionFailure() << "cell " << i << " shows '" << shown[i] << "', not '" << expected[i]
                                           << "':\n" << shown.substr(0, expected.size()) << "\n" << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

// Items printed one after the other from `column` of a row `columns` wide, placed as the
// text output places them: an item that does not fit in the rest of the row starts on
// the next one (unless the row is still empty), and a row that is full wraps. The
// rows come back one after the other, each padded to its width.
std::string Layout(const std::vector<std::string>& items, int columns, int column = 1) {
  std::string rows(static_cast<std::size_t>(column - 1), ' ');
  int used = column - 1;
  const auto new_row = [&] {
    rows.append(static_cast<std::size_t>(columns - used), ' ');
    used = 0;
  };
  for (const std::string& item : items) {
    if (used > 0 && used + static_cast<int>(item.size()) > columns) new_row();
    for (char c : item) {
      if (used == columns) used = 0;
      rows += c;
      ++used;
    }
  }
  new_row();
  return rows;
}

std::string RowsText(const Display& display, int first, int last) {
  std::string text;
  for (int row = first; row <= last; ++row) text += testing::RowText(display, row);
  return text;
}

TEST(LongNames, ThreeNamesOf255CharactersPlayAWholeMatch) {
  using testing::operator+;
  const std::vector<Key> dialogue = std::vector<Key>{kEnterKey, Char('n')} + LongName('a') +
                                    std::vector<Key>{Char('q'), Char('a')} + LongName('A') +
                                    std::vector<Key>{Char('w'), Char('s')} + LongName('a') +
                                    std::vector<Key>{Char('e'), Char('d'), Char('1'), kEnterKey, Char('n'), Char('n')};
  std::unique_ptr<Display> score_line;
  std::unique_ptr<Display> winner;
  const SessionRun run = RunSession(
      {10, 0, 0, 0},
      {{{Screen::Title, 1}, {Char(' ')}}, {{Screen::Dialogue, 1}, dialogue}, {{Screen::Winner, 1}, {Char('n')}}},
      [&](const Machine& m, Screen screen) {
        // The first score line, once printed whole; the first winner screen, once its
        // word is out.
        const TextCursor& cursor = m.display.cursor;
        if (screen == Screen::Play && !score_line && cursor.row == 14 && cursor.column == 1) {
          score_line = std::make_unique<Display>(m.display);
        }
        if (screen == Screen::Winner && !winner && cursor.row == 13 && cursor.column == 1 &&
            RowTextTrimmed(m.display, 12).find("laim?jo!") != std::string::npos) {
          winner = std::make_unique<Display>(m.display);
        }
      });
  ASSERT_EQ(run.result.kind, EndKind::Ended) << FormatReportSeconds(run.result.at);
  EXPECT_EQ(run.result.exit_status, 0);
  const std::array<std::string, 3> names = {ExpectedName('a'), ExpectedName('A'), ExpectedName('a')};
  EXPECT_EQ(run.game->settings.names, names);

  // Each name is too long for the rest of its row, so it starts on a row of its own:
  // the score line takes 13 rows.
  ASSERT_NE(score_line, nullptr);
  const std::string line =
      Layout({"Jusu taskai: ", names[0], "=", " 0 ", names[1], "=", " 0 ", names[2], "=", " 0 "}, 80);
  ASSERT_EQ(line.size(), 13u * 80);
  EXPECT_TRUE(ShowsAllowingDamage(RowsText(*score_line, 1, 13), line, 24));

  // The winner's name does not fit from row 10, column 10 on either: it starts on row 11
  // and takes seven rows; the word of row 12 is printed over it.
  ASSERT_NE(winner, nullptr);
  const auto& runners = run.game->field.runners;
  int winners = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const float best_of_others = std::max(runners[(i + 1) % 3].score, runners[(i + 2) % 3].score);
    if (runners[i].score <= best_of_others) continue;
    ++winners;
    std::string expected = Layout({names[i]}, 40, 10).substr(40);
    expected.replace(40 + 10, 8, "laim?jo!");
    EXPECT_TRUE(ShowsAllowingDamage(RowsText(*winner, 11, 17), expected, 16));
  }
  EXPECT_EQ(winners, 1) << "this match, from this start, has a winner";
}

TEST(Midnight, EveryMomentOfAShortSessionCanBeMidnight) {
  // Title, dialogue, play, Esc answered no twice, Esc and quit: the tile wipe and the end.
  const testing::SessionPlan plan = {{{Screen::Title, 1}, {Char(' ')}},
                                     {{Screen::Dialogue, 1}, DialogueKeys()},
                                     {{Screen::Play, 1}, {kEscKey, Char('n'), Char('n'), kEscKey, Char('t')}}};
  const SessionRun noon = RunSession({12, 0, 0, 0}, plan);
  ASSERT_EQ(noon.result.kind, EndKind::Ended);
  const double length = ToSeconds(noon.result.at);
  // Midnight at every twentieth of a second of the session.
  for (double before = 0.05; before < length + 0.5; before += 0.05) {
    const TimeOfDay start = testing::TimeBeforeMidnight(before);
    SCOPED_TRACE(FormatTimeOfDay(start));
    const SessionRun run = RunSession(start, plan, {}, 60);
    ASSERT_EQ(run.result.kind, EndKind::Ended);
    EXPECT_EQ(run.result.exit_status, 0);
    EXPECT_EQ(run.screens, noon.screens);
    // Three waits on the clock (two boxes and the wipe) each end on the clock tick after
    // 0.3 s, whatever the day; so the session takes as long as at noon, to a tick or two.
    EXPECT_NEAR(ToSeconds(run.result.at), length, 0.2);
  }
}

TEST(Midnight, WholeSessionsThroughMidnightGoEverywhereAndEnd) {
  const testing::SessionPlan plan = {
      {{Screen::Title, 1}, {Char(' ')}},           {{Screen::Dialogue, 1}, DialogueKeys()},
      {{Screen::Winner, 1}, {Char('t'), Char('t')}},  // the same settings
      {{Screen::Winner, 2}, {Char('t'), Char('n')}},  // new settings
      {{Screen::Dialogue, 2}, DialogueKeys()},     {{Screen::Play, 3}, {kEscKey, Char('n'), Char('n')}},
      {{Screen::Winner, 3}, {Char('t'), kEnterKey}},  // the tile wipe and the end
  };
  const std::vector<Screen> path = {Screen::Title,  Screen::Dialogue, Screen::Play,   Screen::Winner,
                                    Screen::Play,   Screen::Winner,   Screen::Dialogue, Screen::Play,
                                    Screen::Winner, Screen::Dialogue};
  const SessionRun noon = RunSession({12, 0, 0, 0}, plan);
  ASSERT_EQ(noon.screens, path);
  const double length = ToSeconds(noon.result.at);
  // Midnight in the title, the dialogue, and from a quarter to near the end of a session
  // as long as the one at noon (the clock seeds the random numbers, so each session
  // takes its own time).
  for (const double before : {0.2, 1.0, length / 4, length / 2, length * 3 / 4, length - 5}) {
    const TimeOfDay start = testing::TimeBeforeMidnight(before);
    SCOPED_TRACE(FormatTimeOfDay(start));
    const SessionRun run = RunSession(start, plan);
    ASSERT_EQ(run.result.kind, EndKind::Ended) << FormatReportSeconds(run.result.at);
    EXPECT_EQ(run.result.exit_status, 0);
    EXPECT_EQ(run.screens, path);
    EXPECT_GT(ToSeconds(run.result.at), before) << "midnight fell inside the session";
    EXPECT_LE(run.watch.LongestSilence(), fuzz::kLongestAllowedSilence);
  }
}

TEST(Midnight, TheWinnerScreensPausesEndAcrossMidnight) {
  // Midnight at every fiftieth of the first two seconds of fireworks. By the answers at
  // 3 s the first cycle has come round to its question, both of its pauses over.
  for (double before = 0.02; before < 2; before += 0.02) {
    const TimeOfDay start = testing::TimeBeforeMidnight(before);
    SCOPED_TRACE(FormatTimeOfDay(start));
    TestMachine test(start, 60);
    Game game;
    game.field.runners[0].score = 3;
    DeliverKey(test.machine, Seconds(3), Char('t'));
    DeliverKey(test.machine, Seconds(3), Char('t'));
    std::optional<ReplayChoice> choice;
    const ProgramResult result = RunProgram(test.machine, [&](Machine& m) { choice = ShowWinner(m, game); });
    ASSERT_EQ(result.kind, EndKind::Ended);
    EXPECT_EQ(choice, ReplayChoice::SameSettings);
    EXPECT_LT(result.at, Seconds(4));
    const Display& shown = test.machine.display;
    const std::string question = "  Ar dar zaisite(t/n)?";
    EXPECT_TRUE(RowTextTrimmed(shown, 23) == question || RowTextTrimmed(shown, 22) == question);
  }
}

}  // namespace
}  // namespace vingurkas
