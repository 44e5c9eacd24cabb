#include "gameflow/winner_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "services/services.h"
#include "support/text_screen_test_support.h"
#include "support/host_test_support.h"

namespace vingurkas {
namespace {

using testing::RowTextTrimmed;
using testing::Seconds;
using testing::TestMachine;

Game GameWithScores(float red, float green, float cyan) {
  Game game;
  const char* names[] = {"Raudonas", "Zalias", "Melsvas"};
  const float scores[] = {red, green, cyan};
  for (int i = 0; i < 3; ++i) {
    game.field.runners[i].name = names[i];
    game.field.runners[i].score = scores[i];
  }
  return game;
}

// A generator state whose first firework lands in the bottom-left corner, clear of the
// rows the tests read (the draws are the text color, then the centre x and y).
std::uint32_t StateForCornerFirework() {
  for (std::uint32_t state = 1;; ++state) {
    Machine scratch;
    scratch.random.state = state;
    RandomUnit(scratch);
    const float x = RandomUnit(scratch) * 320.0f;
    const float y = RandomUnit(scratch) * 200.0f;
    if (x < 30.0f && y > 170.0f) return state;
  }
}

struct WinnerRun {
  ProgramResult result;
  std::optional<ReplayChoice> choice;
};

WinnerRun RunWinner(TestMachine& t, Game& game) {
  WinnerRun run;
  t.machine.random.state = StateForCornerFirework();
  run.result = RunProgram(t.machine, [&](Machine& m) { run.choice = ShowWinner(m, game); });
  return run;
}

TEST(ShowWinner, NamesTheOnePlayerWithTheHighestScore) {
  struct Case {
    float red, green, cyan;
    std::string row10;
  };
  const Case cases[] = {
      {12, 7, 3, "Raudonas"}, {3, 12, 7, "Zalias"}, {3, 7, 12, "Melsvas"},
      {12, 12, 3, ""},  // a tie at the top names nobody
      {12, 12, 12, ""},
      {3, 12, 12, ""},
  };
  for (const Case& c : cases) {
    TestMachine t;
    Game game = GameWithScores(c.red, c.green, c.cyan);
    DeliverKey(t.machine, Seconds(0.01), Key::Ordinary('n'));
    const WinnerRun run = RunWinner(t, game);
    EXPECT_EQ(run.result.kind, EndKind::Ended);
    EXPECT_FALSE(run.choice);
    // "n" ends at once, in the 320 x 200 mode, with the scores untouched.
    EXPECT_EQ(t.machine.display.width, 320);
    EXPECT_EQ(game.field.runners[0].score, c.red);
    const std::string row10 = RowTextTrimmed(t.machine.display, 10);
    EXPECT_EQ(row10, c.row10.empty() ? "" : "         " + c.row10) << c.red << " " << c.green << " " << c.cyan;
    // laim, code 130, jo! at row 12 from column 11; code 130 reads as '?' here.
    EXPECT_EQ(RowTextTrimmed(t.machine.display, 12), "          laim?jo!");
  }
}

TEST(ShowWinner, TThenTheReplayAnswerChoosesWhatComesNext) {
  struct Case {
    Key answer;
    ReplayChoice choice;
  };
  const Case cases[] = {
      {Key::Ordinary('t'), ReplayChoice::SameSettings}, {Key::Ordinary('T'), ReplayChoice::SameSettings},
      {Key::Ordinary('n'), ReplayChoice::NewSettings},  {Key::Ordinary('N'), ReplayChoice::NewSettings},
      {Key::Ordinary(27), ReplayChoice::Finish},        {Key::Ordinary('\r'), ReplayChoice::Finish},
      {Key::Extended(72), ReplayChoice::Finish},
  };
  for (const Case& c : cases) {
    TestMachine t;
    Game game = GameWithScores(12, 7, 3);
    // Both keys are typed while the first firework is drawn: the first pause reads the
    // "t", and the replay question finds its answer waiting.
    DeliverKey(t.machine, Seconds(0.01), Key::Ordinary('t'));
    DeliverKey(t.machine, Seconds(0.02), c.answer);
    const WinnerRun run = RunWinner(t, game);
    ASSERT_TRUE(run.choice);
    EXPECT_EQ(*run.choice, c.choice);
    for (const Runner& runner : game.field.runners) EXPECT_EQ(runner.score, 0.0f);
    EXPECT_EQ(RowTextTrimmed(t.machine.display, 13), "Ar parametrai tie patys?");
    EXPECT_EQ(t.machine.display.cursor.row, 14);
  }
}

TEST(ShowWinner, QuestionMarkShowsTheCreditsAndEndsAfterOneKey) {
  TestMachine t;
  Game game = GameWithScores(1, 2, 3);
  DeliverKey(t.machine, Seconds(0.01), Key::Ordinary('?'));
  DeliverKey(t.machine, Seconds(5), Key::Extended(59));
  const WinnerRun run = RunWinner(t, game);
  EXPECT_EQ(run.result.kind, EndKind::Ended);
  EXPECT_GE(run.result.at, Seconds(5));
  EXPECT_EQ(RowTextTrimmed(t.machine.display, 1), "Sia programa parase Autorius Pavarde");
  EXPECT_EQ(RowTextTrimmed(t.machine.display, 10), "");
  EXPECT_EQ(game.field.runners[2].score, 3.0f);
}

TEST(ShowWinner, IgnoresOtherKeysAndGoesOnWithFireworks) {
  TestMachine t({}, /*limit_seconds=*/20.0);
  Game game = GameWithScores(5, 1, 1);
  for (int i = 0; i < 10; ++i) DeliverKey(t.machine, Seconds(0.5 * i), Key::Ordinary('x'));
  DeliverKey(t.machine, Seconds(6), Key::Extended(77));
  DeliverKey(t.machine, Seconds(7), Key::Ordinary('\r'));
  const WinnerRun run = RunWinner(t, game);
  EXPECT_EQ(run.result.kind, EndKind::Stopped);
  EXPECT_TRUE(t.machine.keyboard.buffer.empty());
  EXPECT_TRUE(t.machine.keyboard.arriving.empty());
  EXPECT_EQ(game.field.runners[0].score, 5.0f);
}

TEST(ShowWinner, OneFireworkTakesAThirdOfASecondToASecond) {
  // Time from one showing of the question to the next: one firework drawn, a pause,
  // erased, a pause.
  TestMachine t({}, /*limit_seconds=*/30.0);
  Game game = GameWithScores(5, 1, 1);
  std::vector<VirtualTime> question_times;
  class Watcher final : public HostLink {
   public:
    explicit Watcher(std::vector<VirtualTime>& times) : times_(times) {}
    void Sync(Machine& machine, SyncReason) override {
      machine.SetSyncMark(machine.Now() + 1);  // look after every service call
      const bool shown = machine.display.cursor.row == 24;
      if (shown && !was_shown_) times_.push_back(machine.Now());
      was_shown_ = shown;
      if (machine.Now() > Seconds(30)) machine.Stop();
    }

   private:
    std::vector<VirtualTime>& times_;
    bool was_shown_ = false;
  } watcher(question_times);
  Machine machine({}, &watcher);
  RunProgram(machine, [&](Machine& m) { ShowWinner(m, game); });
  ASSERT_GE(question_times.size(), 10u);
  for (std::size_t i = 1; i < question_times.size(); ++i) {
    const double seconds = ToSeconds(question_times[i] - question_times[i - 1]);
    EXPECT_GE(seconds, 0.3);
    EXPECT_LE(seconds, 1.0);
  }
}

}  // namespace
}  // namespace vingurkas
