#include <gtest/gtest.h>

#include <string>

#include "support/play_test_support.h"
#include "playfield/score_line.h"
#include "playfield/tick.h"
#include "services/text.h"

namespace vingurkas {
namespace {

using testing::PlayFixture;

// The expected line printed piece by piece at cursor places worked out by hand.
struct Piece {
  int row, column;
  std::string text;
};

std::vector<std::uint8_t> Printed(const std::vector<Piece>& pieces) {
  PlayFixture reference;
  SetTextColor(reference.machine, 6);
  for (const Piece& piece : pieces) {
    SetTextCursor(reference.machine, piece.row, piece.column);
    PrintText(reference.machine, piece.text);
  }
  return reference.Picture();
}

TEST(ScoreLine, NamesAndScoresInTheNumberFormatInColorSix) {
  PlayFixture f;
  f.red().score = 12;
  f.green().score = 2;
  PrintScoreLine(f.machine, f.field);
  EXPECT_EQ(f.Picture(), Printed({{1, 1, "Jusu taskai: Kompiuteris= 12 Kompiuteris= 2 Kompiuteris= 0 "}}));
  EXPECT_EQ(f.machine.display.cursor.row, 2);
  EXPECT_EQ(f.machine.display.cursor.column, 1);
}

TEST(ScoreLine, ALineLongerThanTheRowGoesOnBelow) {
  PlayFixture f;
  const std::string a(30, 'A'), b(30, 'B'), c(30, 'C');
  f.red().name = a;
  f.green().name = b;
  f.cyan().name = c;
  PrintScoreLine(f.machine, f.field);
  // 13 + 30 + 1 + 3 + 30 + 1 = 78 columns; green's " 0 " does not fit in the last two.
  EXPECT_EQ(f.Picture(), Printed({{1, 1, "Jusu taskai: " + a + "= 0 " + b + "="}, {2, 1, " 0 " + c + "= 0 "}}));
  EXPECT_EQ(f.machine.display.cursor.row, 3);
}

TEST(ScoreLine, IsPrintedOverTheGraphicsInEveryTickThatGetsThere) {
  PlayFixture f;
  FillBox(f.machine, 0, 0, 639, 7, 9);
  PlayTick(f.machine, f.game);
  // The cells from column 59 on are not printed and keep the box.
  EXPECT_EQ(f.At(58 * 8, 0), 9);
  EXPECT_NE(f.At(57 * 8 + 7, 3), 9);
  PlayFixture clean;
  PrintScoreLine(clean.machine, f.field);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 58 * 8; ++x) ASSERT_EQ(f.At(x, y), clean.At(x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace vingurkas
