// Whole games, in-process: the players are a host that waits for each screen and then
// types its keys, so the tests follow every path of the main line without guessing times.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gameflow/run_game.h"
#include "services/services.h"
#include "support/text_screen_test_support.h"
#include "support/seconds_test_support.h"

namespace vingurkas {
namespace {

using testing::RowTextTrimmed;

using testing::Seconds;

Key Char(char c) { return Key::Ordinary(static_cast<std::uint8_t>(c)); }
constexpr Key kEnter = Key::Ordinary('\r');
constexpr Key kEsc = Key::Ordinary(27);

// What the screen shows, as far as the paths care.
bool OnTitleOrWinner(const Machine& m) { return m.display.mode == ScreenMode::Vga320x200; }
bool InPlay(const Machine& m) { return m.display.mode == ScreenMode::Vga640x480 && m.display.grid.rows == 60; }
// Play with its whole score line printed: with the default names its last digit stands
// in column 57.
bool ShowsScoreLine(const Machine& m) {
  if (!InPlay(m)) return false;
  for (int y = 0; y < 8; ++y)
    for (int x = 448; x < 456; ++x)
      if (m.display.At(x, y) != 0) return true;
  return false;
}
bool InDialogue(const Machine& m) { return m.display.mode == ScreenMode::Vga640x480 && m.display.grid.rows == 30; }

class Players final : public HostLink {
 public:
  struct Step {
    std::function<bool(const Machine&)> when;
    std::vector<Key> keys;
    const char* what;
  };

  explicit Players(std::vector<Step> steps) : steps_(std::move(steps)) {}

  void Sync(Machine& machine, SyncReason reason) override {
    if (reason == SyncReason::ProgramEnd) return;
    if (next_ < steps_.size() && steps_[next_].when(machine)) {
      // A human pace: a key every fifth of a second, so no answer waits in the buffer
      // for a question that has not been asked yet; after any key still on its way.
      VirtualTime at = std::max(machine.Now(), machine.keyboard.last_stamp);
      for (const Key& key : steps_[next_].keys) DeliverKey(machine, at += Seconds(0.2), key);
      screens_.push_back(machine.display);
      ++next_;
    }
    if (machine.Now() > Seconds(1800)) machine.Stop();
  }

  std::size_t StepsTaken() const { return next_; }
  // The display as it stood when each step began.
  const std::vector<Display>& Screens() const { return screens_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::vector<Display> screens_;
};

// The whole dialogue with default names: sound off, score to reach 2, short runners.
// Each player's keys are two letters no other key script here uses.
std::vector<Key> DialogueKeys(char change_answer = 'n') {
  return {kEnter, Char('n'), kEnter, Char('q'), Char('a'), kEnter, Char('w'), Char('s'),
          kEnter, Char('e'), Char('d'), Char('1'), kEnter, Char('n'), Char(change_answer)};
}

Players::Step AfterTitle() { return {OnTitleOrWinner, {Char(' ')}, "title"}; }
Players::Step Configure(char change_answer = 'n') {
  return {InDialogue, DialogueKeys(change_answer), "dialogue"};
}
Players::Step AtWinner(std::vector<Key> keys) { return {OnTitleOrWinner, std::move(keys), "winner"}; }
Players::Step InPlayPress(std::vector<Key> keys) { return {InPlay, std::move(keys), "play"}; }

struct GameRun {
  ProgramResult result;
  Game game;
};

GameRun PlayWhole(Machine& machine) {
  GameRun run;
  run.result = RunProgram(machine, [&](Machine& m) { RunGame(m, run.game); });
  return run;
}

TEST(GamePaths, AFullMatchToTheWinnerThenNEndsAtOnce) {
  Players players({AfterTitle(), Configure(), {InPlay, {}, "play"}, AtWinner({Char('n')})});
  Machine machine({10, 0, 0, 0}, &players);
  const GameRun run = PlayWhole(machine);
  ASSERT_EQ(players.StepsTaken(), 4u);
  EXPECT_EQ(run.result.kind, EndKind::Ended);
  EXPECT_EQ(run.result.exit_status, 0);
  // "n" leaves the winner screen as it stands: no tile wipe, no credits.
  EXPECT_EQ(machine.display.width, 320);
  EXPECT_EQ(RowTextTrimmed(machine.display, 12).substr(0, 14), "          laim");
  float best = 0;
  for (const Runner& runner : run.game.field.runners) best = std::max(best, runner.score);
  EXPECT_GT(best, 2.0f);
}

TEST(GamePaths, SameSettingsPlaysAgainFromZeroThenNewSettingsAsksAgain) {
  Players players({AfterTitle(), Configure(), {InPlay, {}, "play"},
                   AtWinner({Char('t'), Char('T')}),  // play again, same settings
                   {ShowsScoreLine, {}, "second match"},
                   AtWinner({Char('T'), Char('n')}),  // play again, new settings
                   {InDialogue, {kEsc}, "speed selector"}});
  Machine machine({10, 0, 0, 0}, &players);
  const GameRun run = PlayWhole(machine);
  ASSERT_EQ(players.StepsTaken(), 7u);
  EXPECT_EQ(run.result.kind, EndKind::Ended);
  // The second match started from zero: its play screen's score line says so.
  const Display& second_match = players.Screens()[4];
  EXPECT_EQ(RowTextTrimmed(second_match, 1), "Jusu taskai: Kompiuteris= 0 Kompiuteris= 0 Kompiuteris= 0");
  for (const Runner& runner : run.game.field.runners) EXPECT_EQ(runner.score, 0.0f);
}

TEST(GamePaths, QuestionMarkShowsTheCreditsAndTheNextKeyEnds) {
  Players players({AfterTitle(), Configure(), {InPlay, {}, "play"}, AtWinner({Char('?'), Char('x')})});
  Machine machine({10, 0, 0, 0}, &players);
  const GameRun run = PlayWhole(machine);
  EXPECT_EQ(run.result.kind, EndKind::Ended);
  EXPECT_EQ(RowTextTrimmed(machine.display, 1), "Sia programa parase Autorius Pavarde");
}

TEST(GamePaths, AnyOtherReplayAnswerEndsThroughTheTileWipe) {
  Players players({AfterTitle(), Configure(), {InPlay, {}, "play"}, AtWinner({Char('t'), kEnter})});
  Machine machine({10, 0, 0, 0}, &players);
  const GameRun run = PlayWhole(machine);
  EXPECT_EQ(run.result.kind, EndKind::Ended);
  // The wipe leaves mode 12 black from x = 0 to 630.
  EXPECT_EQ(machine.display.width, 640);
  int lit = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x <= 630; ++x) lit += machine.display.At(x, y) != 0;
  EXPECT_EQ(lit, 0);
}

TEST(GamePaths, EscInPlayWithQuitEndsThroughTheTileWipe) {
  Players players({AfterTitle(), Configure(), InPlayPress({kEsc, Char('t')})});
  Machine machine({10, 0, 0, 0}, &players);
  const GameRun run = PlayWhole(machine);
  EXPECT_EQ(run.result.kind, EndKind::Ended);
  EXPECT_EQ(machine.display.width, 640);
  EXPECT_EQ(machine.display.At(300, 240), 0);
}

TEST(GamePaths, EscInPlayWithChangeKeepsTheScoresThroughTheNewDialogue) {
  // The first match plays until a point has been scored, then Esc, no, yes.
  const auto scored = [](const Machine& m) {
    return InPlay(m) && RowTextTrimmed(m.display, 1).find("= 0 Kompiuteris= 0 Kompiuteris= 0") == std::string::npos;
  };
  Players players({AfterTitle(), Configure(), {scored, {kEsc, Char('x'), Char('t')}, "scored"},
                   Configure(), {InPlay, {}, "next round"}});
  Machine machine({10, 0, 0, 0}, &players);
  const GameRun run = PlayWhole(machine);
  ASSERT_EQ(players.StepsTaken(), 5u);
  const std::string old_line = RowTextTrimmed(players.Screens()[2], 1);
  const std::string next_line = RowTextTrimmed(players.Screens()[4], 1);
  EXPECT_NE(old_line, "Jusu taskai: Kompiuteris= 0 Kompiuteris= 0 Kompiuteris= 0");
  EXPECT_EQ(next_line, old_line);
}

TEST(GamePaths, EscInPlayWithNeitherGoesOnOnAClearedScreen) {
  Players players({AfterTitle(), Configure(), InPlayPress({kEsc, Char('n'), Char('n')}),
                   {[](const Machine& m) { return OnTitleOrWinner(m); }, {Char('n')}, "winner"}});
  Machine machine({10, 0, 0, 0}, &players);
  const GameRun run = PlayWhole(machine);
  ASSERT_EQ(players.StepsTaken(), 4u);  // the match went on to its winner
  EXPECT_EQ(run.result.kind, EndKind::Ended);
}

TEST(GamePaths, TheChangeQuestionAnsweredYesRunsTheDialogueAgain) {
  Players players({AfterTitle(), Configure('t'), {InDialogue, DialogueKeys(), "second pass"}, InPlayPress({})});
  Machine machine({10, 0, 0, 0}, &players);
  PlayWhole(machine);
  EXPECT_EQ(players.StepsTaken(), 4u);
}

TEST(GamePaths, TheSameStartAndKeysGiveTheSameGame) {
  const auto play = [] {
    Players players({AfterTitle(), Configure(), {InPlay, {}, "play"}, AtWinner({Char('n')})});
    Machine machine({23, 59, 58, 0}, &players);  // through midnight, too
    const GameRun run = PlayWhole(machine);
    return std::make_pair(run.result.at, std::vector<std::uint8_t>(machine.display.pixels.begin(), machine.display.pixels.end()));
  };
  EXPECT_EQ(play(), play());
}

}  // namespace
}  // namespace vingurkas
