// Every key of the keyboard at every prompt of the game: the 255 ordinary keys and the
// 256 scan codes of the extended ones, each typed at each question, selector, editor and
// answer loop. Each prompt reads it as the game says it should, or ignores it, and none
// stops on it, hangs on it or is left in a state that the next key cannot get out of.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gameflow/configure_game.h"
#include "gameflow/winner_screen.h"
#include "playfield/play_round.h"
#include "screens/score_entry.h"
#include "support/screen_test_support.h"
#include "screens/speed_selector.h"
#include "screens/title_screen.h"
#include "screens/yes_no_dialogues.h"
#include "support/text_screen_test_support.h"

namespace vingurkas {
namespace {

using testing::kEnterKey;
using testing::kEscKey;
using testing::kLeftArrow;
using testing::kRightArrow;
using testing::WatchedMachine;
using testing::operator+;

std::vector<Key> EveryKey() {
  std::vector<Key> keys;
  for (int code = 1; code <= 255; ++code) keys.push_back(Key::Ordinary(static_cast<std::uint8_t>(code)));
  for (int scan = 0; scan <= 255; ++scan) keys.push_back(Key::Extended(static_cast<std::uint8_t>(scan)));
  return keys;
}

std::string NameOf(const Key& key) {
  return key.IsExtended() ? "scan " + std::to_string(key.scan) : "code " + std::to_string(key.code);
}

// The extended keys whose scan codes reach the game, from the keyboard's own table.
bool ReachesTheGame(std::uint8_t scan) {
  static const std::set<int> delivered = [] {
    std::set<int> scans{3, 15, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 114, 132};
    const auto span = [&scans](int first, int last) {
      for (int s = first; s <= last; ++s) scans.insert(s);
    };
    span(16, 25), span(30, 38), span(44, 50), span(59, 68), span(84, 113), span(115, 119), span(120, 131);
    span(133, 140), span(192, 223);
    return scans;
  }();
  return delivered.count(scan) == 1;
}

// The KeyCode a key gives when the game reads it; none for the extended keys that the
// keyboard drops on the way.
std::optional<KeyCode> CodeOf(const Key& key) {
  if (!key.IsExtended()) return KeyCode(1, static_cast<char>(key.code));
  if (!ReachesTheGame(key.scan)) return std::nullopt;
  return KeyCode{'\0', static_cast<char>(key.scan)};
}

bool IsYesKey(const Key& key) { return !key.IsExtended() && (key.code == 't' || key.code == 'T'); }

// A prompt's run: `prompt` on a fresh machine whose host types `keys` one after the
// other, each once the one before has been read, for a virtual second and a half:
// long enough for every prompt here to have taken its keys, and to show whether it
// waits on.
struct PromptRun {
  std::unique_ptr<WatchedMachine> watched = std::make_unique<WatchedMachine>(TimeOfDay{}, 1.5);
  ProgramResult result;
  bool returned = false;  // the prompt returned, rather than ending the program or waiting on

  const Display& Screen() const { return watched->machine.display; }
};

PromptRun RunPrompt(const std::vector<Key>& keys, const std::function<void(Machine&)>& prompt) {
  PromptRun run;
  run.watched->host.script.assign(keys.begin(), keys.end());
  run.result = RunProgram(run.watched->machine, [&](Machine& m) {
    prompt(m);
    run.returned = true;
  });
  EXPECT_NE(run.result.kind, EndKind::ArgumentError) << run.result.error;
  return run;
}

// `key`, then Enter to leave a selector or an editor; Enter alone when the key is Enter.
std::vector<Key> ThenEnter(const Key& key) {
  if (key == kEnterKey) return {kEnterKey};
  return {key, kEnterKey};
}

// Whether the cells from (row, column) on show `text`, each in whatever color it is
// printed in. Reading the cells of one text is far cheaper than reading a whole row.
bool Shows(const Display& display, int row, int column, std::string_view text) {
  const int height = display.grid.cell_height;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int x0 = (column - 1 + static_cast<int>(i)) * kGlyphWidth;
    int ink = 0;
    for (int y = 0; y < height && ink == 0; ++y)
      for (int x = 0; x < kGlyphWidth && ink == 0; ++x) ink = display.At(x0 + x, (row - 1) * height + y);
    const auto code = static_cast<std::uint8_t>(text[i]);
    // A cell without ink shows a blank and nothing else.
    if (ink == 0 && code != ' ') return false;
    if (!testing::CellShows(display, row, column + static_cast<int>(i), code, ink)) return false;
  }
  return true;
}

bool StillWaiting(const PromptRun& run) { return run.result.kind == EndKind::Stopped && !run.returned; }

TEST(EveryKey, OnTheTitleAnyKeyThatReachesTheGameGoesOn) {
  for (const Key& key : EveryKey()) {
    const PromptRun run = RunPrompt({key}, [](Machine& m) { ShowTitleScreen(m); });
    EXPECT_EQ(run.returned, CodeOf(key).has_value()) << NameOf(key);
  }
}

TEST(EveryKey, TheSpeedSelectorStepsOnArrowsEndsOnEscAndIgnoresTheRest) {
  for (const Key& key : EveryKey()) {
    SCOPED_TRACE(NameOf(key));
    std::int16_t speed = 0;
    const PromptRun run = RunPrompt(ThenEnter(key), [&](Machine& m) { ChooseSpeed(m, speed); });
    if (key == kEscKey) {
      EXPECT_EQ(run.result.kind, EndKind::Ended);
      EXPECT_FALSE(run.returned);
      continue;
    }
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(speed, key == kRightArrow ? 500 - 5 : key == kLeftArrow ? 500 + 10 : 500);
  }
}

TEST(EveryKey, TheScoreEntryTakesArrowsAndDigitsAndIgnoresTheRest) {
  for (const Key& key : EveryKey()) {
    SCOPED_TRACE(NameOf(key));
    float score = 0;
    const PromptRun run = RunPrompt(ThenEnter(key), [&](Machine& m) { ChooseTargetScore(m, score); });
    ASSERT_TRUE(run.returned);
    float expected = 50;
    if (key == kRightArrow) expected = 50 + 2;
    if (key == kLeftArrow) expected = 50 - 1;
    if (!key.IsExtended() && key.code >= '1' && key.code <= '9') expected = std::max(2, key.code - '0');
    if (!key.IsExtended() && key.code == '0') expected = 500;  // 50 x 10
    EXPECT_EQ(score, expected);
  }
}

// The dialogue up to a prompt: the speed, no sound, then as far as `more` goes.
std::vector<Key> DialogueTo(const std::vector<Key>& more) {
  std::vector<Key> keys{kEnterKey, Key::Ordinary('n')};
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

std::vector<Key> Keys(std::initializer_list<Key> keys) { return keys; }
Key Char(char c) { return Key::Ordinary(static_cast<std::uint8_t>(c)); }

TEST(EveryKey, EveryKeyAnswersTheSoundQuestionOnlyTAndTMeanYes) {
  for (const Key& key : EveryKey()) {
    SCOPED_TRACE(NameOf(key));
    GameSettings settings;
    const PromptRun run = RunPrompt({kEnterKey, key}, [&](Machine& m) { ConfigureGame(m, settings); });
    // Once answered, player 1's block follows, its row of asterisks on row 3.
    const bool answered = Shows(run.Screen(), 3, 1, std::string(80, '*'));
    EXPECT_EQ(answered, CodeOf(key).has_value());
    EXPECT_EQ(settings.tone_duration, IsYesKey(key) ? 0.6f : 0.0f);
  }
}

// What a name prompt keeps of one key followed by Enter, from the line editor's table;
// none for the keys whose effect is left open (Ctrl+T, and the codes 28 to 31).
std::optional<std::string> NameAfter(const Key& key) {
  if (key.IsExtended()) return key.scan == 77 ? " " : "";  // Right at the end of the line types a blank
  const std::set<int> typing_controls{1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26};
  const std::set<int> editing_controls{2, 5, 6, 7, 8, 10, 11, 12, 13, 14, 18, 21, 27};
  if (key.code == 9) return std::string(8, ' ');
  if (editing_controls.count(key.code) == 1) return "";
  if (key.code >= 32 || typing_controls.count(key.code) == 1) return std::string(1, static_cast<char>(key.code));
  return std::nullopt;
}

TEST(EveryKey, ANamePromptTypesEditsOrBeepsAndEnterStillEndsIt) {
  for (const Key& key : EveryKey()) {
    SCOPED_TRACE(NameOf(key));
    GameSettings settings;
    const PromptRun run = RunPrompt(DialogueTo(ThenEnter(key)), [&](Machine& m) { ConfigureGame(m, settings); });
    if (key == Key::Ordinary(3)) {  // Ctrl+C
      EXPECT_EQ(run.result.kind, EndKind::UserBreak);
      continue;
    }
    // The key prompts of player 1 come up once the name is in.
    EXPECT_TRUE(Shows(run.Screen(), 6, 1, "RINKITES KLAVISUS:"));
    const std::optional<std::string> typed = NameAfter(key);
    if (typed) {
      EXPECT_EQ(settings.names[0], typed->empty() ? "Kompiuteris" : *typed);
    } else {
      const std::string& name = settings.names[0];
      EXPECT_TRUE(name == "Kompiuteris" || name.size() <= 8) << name;
    }
  }
}

TEST(EveryKey, EveryKeyThatReachesTheGameIsASteeringKey) {
  for (const Key& key : EveryKey()) {
    SCOPED_TRACE(NameOf(key));
    const std::optional<KeyCode> code = CodeOf(key);
    GameSettings up_down;
    RunPrompt(DialogueTo({kEnterKey, key}), [&](Machine& m) { ConfigureGame(m, up_down); });
    EXPECT_EQ(up_down.up_down_keys[0], code.value_or(""));

    GameSettings sideways;
    RunPrompt(DialogueTo({kEnterKey, Char('q'), key}), [&](Machine& m) { ConfigureGame(m, sideways); });
    // The same key twice leaves player 1 a sideways key no key press gives.
    EXPECT_EQ(sideways.sideways_keys[0], !code ? "" : *code == "q" ? "qu" : *code);
  }
}

TEST(EveryKey, EveryKeyAnswersTheLongerRunnersQuestion) {
  const std::vector<Key> players = {kEnterKey, Char('q'), Char('a'), kEnterKey, Char('w'), Char('s'),
                                    kEnterKey, Char('e'), Char('d'), kEnterKey};
  for (const Key& key : EveryKey()) {
    SCOPED_TRACE(NameOf(key));
    GameSettings settings;
    settings.extra_trail_length = -1;
    const PromptRun run = RunPrompt(DialogueTo(players + Keys({key})), [&](Machine& m) { ConfigureGame(m, settings); });
    if (!CodeOf(key)) {
      EXPECT_EQ(settings.extra_trail_length, -1);
      EXPECT_TRUE(Shows(run.Screen(), 1, 1, "Ar norite, kad vingurkas butu ilgesnis(t/n)?"));
      continue;
    }
    EXPECT_EQ(settings.extra_trail_length, IsYesKey(key) ? 20 : 0);
    EXPECT_TRUE(Shows(run.Screen(), 1, 1, "Gal norite pakeisti(t/n)"));
  }
}

TEST(EveryKey, TheYesNoQuestionsHandBackEveryKeyThatReachesTheGame) {
  using Question = void (*)(Machine&, KeyCode&);
  const std::pair<const char*, Question> questions[] = {
      {"change", AskChange}, {"quit", ConfirmQuit}, {"change parameters", ConfirmChangeParameters}};
  for (const auto& [what, question] : questions) {
    for (const Key& key : EveryKey()) {
      SCOPED_TRACE(std::string(what) + ", " + NameOf(key));
      KeyCode answer = "unanswered";
      // The boxed questions stand over the play field.
      const PromptRun run = RunPrompt({key}, [&](Machine& m) {
        testing::ShowPlayField(m);
        question(m, answer);
      });
      const std::optional<KeyCode> code = CodeOf(key);
      EXPECT_EQ(run.returned, code.has_value());
      EXPECT_EQ(answer, code.value_or("unanswered"));
    }
  }
}

// A match just won by red, on the winner screen.
Game WonMatch() {
  Game game;
  game.settings.names = {"Ona", "Jonas", "Petras"};
  game.field.runners[0].score = 5;
  game.field.runners[1].score = 1;
  game.field.runners[2].score = 1;
  return game;
}

TEST(EveryKey, OnTheWinnerScreenTAsksNEndsQuestionMarkShowsTheCreditsAndTheRestWait) {
  for (const Key& key : EveryKey()) {
    SCOPED_TRACE(NameOf(key));
    Game game = WonMatch();
    const PromptRun run = RunPrompt({key}, [&](Machine& m) { ShowWinner(m, game); });
    const std::optional<KeyCode> code = CodeOf(key);
    const std::string upper = code ? UpperCase(*code) : "";
    if (upper == "N") {
      EXPECT_EQ(run.result.kind, EndKind::Ended);
      EXPECT_EQ(game.field.runners[0].score, 5.0f);
      continue;
    }
    EXPECT_TRUE(StillWaiting(run));
    // A key typed at once is read in the first pause, with the question's row still 13.
    EXPECT_EQ(Shows(run.Screen(), 13, 1, "Ar parametrai tie patys?"), upper == "T");
    EXPECT_EQ(Shows(run.Screen(), 1, 1, "Sia programa parase Autorius Pavarde"), upper == "?");
    EXPECT_EQ(game.field.runners[0].score, upper == "T" ? 0.0f : 5.0f);
  }
}

TEST(EveryKey, TheReplayQuestionAndTheCreditsTakeEveryKey) {
  for (const Key& key : EveryKey()) {
    SCOPED_TRACE(NameOf(key));
    const std::optional<KeyCode> code = CodeOf(key);
    const std::string upper = code ? UpperCase(*code) : "";

    Game game = WonMatch();
    std::optional<ReplayChoice> choice;
    const PromptRun replay = RunPrompt({Char('t'), key}, [&](Machine& m) { choice = ShowWinner(m, game); });
    if (!code) {
      EXPECT_TRUE(StillWaiting(replay));
    } else {
      EXPECT_EQ(choice, upper == "T"   ? ReplayChoice::SameSettings
                        : upper == "N" ? ReplayChoice::NewSettings
                                       : ReplayChoice::Finish);
    }

    // The credits wait for a character; an extended key gives one too, its leading 0.
    Game credits_game = WonMatch();
    const PromptRun credits = RunPrompt({Char('?'), key}, [&](Machine& m) { ShowWinner(m, credits_game); });
    EXPECT_EQ(credits.result.kind, EndKind::Ended);
  }
}

TEST(EveryKey, InPlayOnlyEscAsksToQuit) {
  for (const Key& key : EveryKey()) {
    SCOPED_TRACE(NameOf(key));
    Game game;
    game.settings.speed = 500;
    game.settings.score_to_reach = 50;
    game.settings.names = {"a", "b", "c"};
    game.settings.up_down_keys = {"q", "w", "e"};
    game.settings.sideways_keys = {"a", "s", "d"};
    const PromptRun run = RunPrompt({key}, [&](Machine& m) {
      PrepareBurstDirections(m, game.field);
      PlayRound(m, game);
    });
    EXPECT_TRUE(StillWaiting(run));
    EXPECT_EQ(Shows(run.Screen(), 30, 30, "Ar tikrai norite baigti?"), key == kEscKey);
  }
}

}  // namespace
}  // namespace vingurkas
