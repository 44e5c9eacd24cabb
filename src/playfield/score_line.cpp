/*
 * Writes the scores as one run of text from the top-left cell: each print goes on where the one
 * before stopped, so the order of the calls is the layout.
 */
#include "playfield/score_line.h"

#include "services/text.h"

namespace vingurkas {

namespace {
constexpr ColorIndex kScoreLineColor = 6;
}  // namespace

void PrintScoreLine(Machine& machine, const PlayField& field) {
  SetTextCursor(machine, 1, 1);
  SetTextColor(machine, kScoreLineColor);
  PrintText(machine, "Jusu taskai: ");
  const Runner& red = RunnerOf(field, RunnerId::Red);
  const Runner& green = RunnerOf(field, RunnerId::Green);
  const Runner& cyan = RunnerOf(field, RunnerId::Cyan);
  // Only the number format's blanks separate a score from the next name.
  PrintText(machine, red.name);
  PrintText(machine, "=");
  PrintNumber(machine, red.score);
  PrintText(machine, green.name);
  PrintText(machine, "=");
  PrintNumber(machine, green.score);
  PrintText(machine, cyan.name);
  PrintText(machine, "=");
  // The last score goes through the line form of the number print, unlike the two before it.
  PrintNumberLine(machine, cyan.score);
}

}  // namespace vingurkas
