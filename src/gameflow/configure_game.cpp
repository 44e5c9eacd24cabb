/*
 * Asks its questions in one pass of a loop and starts the whole pass again while the last answer
 * is yes. Answers go straight into the caller's settings as they are given, with no copy kept, so
 * another pass works on the values of the one before. The three players share one block of
 * questions, told apart by their index.
 */
#include "gameflow/configure_game.h"

#include <string>

#include "screens/dialogue.h"
#include "screens/score_entry.h"
#include "screens/sound_check.h"
#include "screens/speed_selector.h"
#include "screens/yes_no_dialogues.h"
#include "services/services.h"

namespace vingurkas {

namespace {

constexpr float kToneDurationWithSound = 0.6f;
const std::string kDefaultName = "Kompiuteris";
const std::string kBlockSeparator(80, '*');

struct PlayerPrompts {
  const char* name_prompt;
  const char* steering_letter;  // makes a doubled key unmatchable, per player
};

// The index is the player's number, the same as in the settings' arrays. If player 0 answers "a"
// to both key questions, the keys become "a" and "au".
constexpr PlayerPrompts kPlayers[3] = {
    {"Raudonu vingurku zais(vardas): ", "u"},
    {"Zaliu vingurku zais(vardas): ", "U"},
    {"Melsvu vingurku zais(vardas): ", "i"},
};

// One player's block: name, then the two steering keys.
void AskPlayer(Machine& machine, GameSettings& settings, int player) {
  const PlayerPrompts& prompts = kPlayers[player];
  SetTextColor(machine, DialogueColor(machine));
  if (player == 0) PrintLine(machine, "");
  PrintLine(machine, kBlockSeparator);
  std::string& name = settings.names[player];
  ReadLineWithPrompt(machine, prompts.name_prompt, name);
  // Nothing keeps names apart: two players who leave theirs empty both get this one.
  if (name.empty()) name = kDefaultName;
  PrintLine(machine, "");
  if (player == 0) {
    PrintLine(machine, "RINKITES KLAVISUS:");
    PrintLine(machine, "");
  }
  PrintLine(machine, "virsun/apacion: ");
  KeyCode& up_down = settings.up_down_keys[player];
  up_down = WaitForAnswer(machine);
  PrintLine(machine, "i sonus: ");
  KeyCode& sideways = settings.sideways_keys[player];
  sideways = WaitForAnswer(machine);
  // One key for both directions: the sideways key becomes a string no key press can
  // produce, so that key flips the vertical direction only.
  if (sideways == up_down) sideways = up_down + prompts.steering_letter;
  if (player < 2) PrintLine(machine, "");
}

}  // namespace

void ConfigureGame(Machine& machine, GameSettings& settings) {
  for (;;) {
    ClearScreen(machine);
    SetScreenMode(machine, 12);
    // Seeded again in every pass, from the clock at that moment.
    SeedRandom(machine, static_cast<double>(SecondsSinceMidnight(machine)));
    ChooseSpeed(machine, settings.speed);
    ClearScreen(machine);

    SetTextColor(machine, DialogueColor(machine));
    PrintLine(machine, "Ar su garsu(t/n)");
    if (IsYes(WaitForAnswer(machine))) {
      settings.tone_duration = kToneDurationWithSound;
      PlaySoundCheck(machine);
    } else {
      // Written out rather than left alone, because an earlier pass may have turned the sound on.
      // Whatever IsYes does not accept ends up here.
      settings.tone_duration = 0.0f;
    }

    for (int player = 0; player < 3; ++player) AskPlayer(machine, settings, player);

    ChooseTargetScore(machine, settings.score_to_reach);

    ClearScreen(machine);
    SetTextColor(machine, DialogueColor(machine));
    PrintLine(machine, "Ar norite, kad vingurkas butu ilgesnis(t/n)?");
    // Both answers assign, so a no also takes back the 20 of an earlier pass.
    settings.extra_trail_length = IsYes(WaitForAnswer(machine)) ? 20 : 0;

    KeyCode change;
    AskChange(machine, change);
    // The only way out of the loop.
    if (!IsYes(change)) return;
  }
}

}  // namespace vingurkas
