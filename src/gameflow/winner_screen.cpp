#include "gameflow/winner_screen.h"

#include <cstdint>
#include <optional>

#include "screens/dialogue.h"
#include "screens/screen_kit.h"
#include "services/services.h"

namespace vingurkas {

namespace {

constexpr float kRadiusStep = 0.3f;
constexpr float kLargestRadius = 30.0f;
constexpr float kPollingPauseSeconds = 0.01f;

std::int32_t PaletteValue(int blue, int green, int red) { return 65536 * blue + 256 * green + red; }

// Each component from floor(r) up to below r + 20: the firework brightens as it grows.
std::int32_t GrowingPaletteValue(Machine& machine, float radius) {
  const int blue = static_cast<int>(Floor(RandomUnit(machine) * 20.0f + radius));
  const int green = static_cast<int>(Floor(RandomUnit(machine) * 20.0f + radius));
  const int red = static_cast<int>(Floor(RandomUnit(machine) * 20.0f + radius));
  return PaletteValue(blue, green, red);
}

std::int32_t BrightLimitPaletteValue(Machine& machine) {
  const int blue = static_cast<int>(Floor(RandomUnit(machine) * 50.0f));
  const int green = static_cast<int>(Floor(RandomUnit(machine) * 50.0f));
  const int red = static_cast<int>(Floor(RandomUnit(machine) * 50.0f));
  return PaletteValue(blue, green, red);
}

void FlickerOneAttribute(Machine& machine, float radius) {
  const int attribute = static_cast<int>(Floor(RandomUnit(machine) * 12.0f + 1.0f));
  SetPaletteEntry(machine, attribute, GrowingPaletteValue(machine, radius));
}

// Concentric circles from radius 0 to 30 in steps of 0.3, each in a random color
// (or all in the background color when erasing), with a palette flicker per circle.
void DrawFirework(Machine& machine, float centre_x, float centre_y, bool erase) {
  for (float radius = 0.0f; radius <= kLargestRadius; radius = radius + kRadiusStep) {
    const ColorIndex color = erase ? 0 : RandomColor(machine, 1, 13);
    DrawCircle(machine, centre_x, centre_y, radius, color);
    FlickerOneAttribute(machine, radius);
  }
}

void PrintWinnerName(Machine& machine, const PlayField& field) {
  const float red = field.runners[0].score;
  const float green = field.runners[1].score;
  const float cyan = field.runners[2].score;
  const auto print_name = [&](const std::string& name) {
    SetTextCursor(machine, 10, 10);
    PrintText(machine, name);
  };
  // Strictly greater than both others: a tie at the top names nobody.
  if (green > red && green > cyan) print_name(field.runners[1].name);
  if (red > green && red > cyan) print_name(field.runners[0].name);
  if (cyan > green && cyan > red) print_name(field.runners[2].name);
}

[[noreturn]] void ShowCredits(Machine& machine) {
  ClearScreen(machine);
  SetTextColor(machine, 4);
  PrintLine(machine, "Sia programa parase Autorius Pavarde");
  WaitKeys(machine, 1);
  EndProgram(machine);
}

ReplayChoice AskReplay(Machine& machine, Game& game) {
  for (Runner& runner : game.field.runners) runner.score = 0.0f;
  PrintLine(machine, "Ar parametrai tie patys?");
  const KeyCode answer = UpperCase(WaitForAnswer(machine));
  if (answer == "T") return ReplayChoice::SameSettings;
  if (answer == "N") return ReplayChoice::NewSettings;
  return ReplayChoice::Finish;
}

// The answers the fireworks listen for; any other key is ignored.
std::optional<ReplayChoice> ApplyAnswerRules(Machine& machine, Game& game, const KeyCode& key) {
  const KeyCode upper = UpperCase(key);
  if (upper == "T") return AskReplay(machine, game);
  if (upper == "N") EndProgram(machine);
  if (key == "?") ShowCredits(machine);
  return std::nullopt;
}

// Waits until the clock has moved on by a little more than 0.01 s, judging a key in
// every pass; keys typed during a firework are taken one per pass.
std::optional<ReplayChoice> KeyPollingPause(Machine& machine, Game& game) {
  const float pause_start = SecondsSinceMidnight(machine);
  for (;;) {
    const float clock_now = SecondsSinceMidnight(machine);
    if (auto choice = ApplyAnswerRules(machine, game, ReadKeyNoWait(machine))) return choice;
    if (ClockSecondsBetween(pause_start, clock_now) > kPollingPauseSeconds) return std::nullopt;
  }
}

}  // namespace

ReplayChoice ShowWinner(Machine& machine, Game& game) {
  ClearScreen(machine);
  SetScreenMode(machine, 13);
  for (;;) {
    SetTextColor(machine, 14);
    PrintWinnerName(machine, game.field);
    SetTextCursor(machine, 12, 11);
    PrintText(machine, "laim");
    PrintText(machine, "\x82");
    PrintLine(machine, "jo!");
    SetTextColor(machine, RandomColor(machine, 1, 15));
    const float centre_x = RandomUnit(machine) * 320.0f;
    const float centre_y = RandomUnit(machine) * 200.0f;
    DrawFirework(machine, centre_x, centre_y, /*erase=*/false);
    if (auto choice = KeyPollingPause(machine, game)) return *choice;
    DrawFirework(machine, centre_x, centre_y, /*erase=*/true);
    SetPaletteEntry(machine, 14, BrightLimitPaletteValue(machine));
    SetPaletteEntry(machine, 15, BrightLimitPaletteValue(machine));
    if (auto choice = KeyPollingPause(machine, game)) return *choice;
    SetTextColor(machine, 15);
    SetTextCursor(machine, 23, 3);
    PrintLine(machine, "Ar dar zaisite(t/n)?");
    if (auto choice = ApplyAnswerRules(machine, game, ReadKeyNoWait(machine))) return *choice;
  }
}

}  // namespace vingurkas
