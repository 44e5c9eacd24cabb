/*
 * Checks three yes/no questions and IsYes, which interprets an answer. AskChange clears the screen
 * and takes a key without a pause; ConfirmQuit and ConfirmChangeParameters draw a box over the
 * play field and wait about a third of a second before they take one. Each dialogue consumes one
 * key and hands back its code unchanged, so tests that open both boxes in a row must supply two
 * keys, and the order of typing decides which box gets which. Times are virtual and read from the
 * machine.
 */
#include "screens/yes_no_dialogues.h"

#include <gtest/gtest.h>

#include "support/screen_test_support.h"

namespace vingurkas::testing {
namespace {

// One clock tick, about 54.9 ms: the boxed dialogues' pause is measured in these.
const double kTickSeconds = ToSeconds(kClockTickUnits);

struct KeyCase {
  Key key;
  KeyCode answer;
};

// An ordinary key answers with one byte, an arrow with two: zero, then its code. The arrow answers
// are written as character lists because a C string would end at the leading zero.
const KeyCase kAnyKeyAnswers[] = {
    {Key::Ordinary('t'), "t"},  {Key::Ordinary('T'), "T"},     {Key::Ordinary('N'), "N"},
    {Key::Ordinary(' '), " "},  {kEnterKey, "\r"},             {kEscKey, "\x1b"},
    {kUpArrow, {'\0', '\x48'}}, {kRightArrow, {'\0', '\x4d'}},
};

// "TAIP   NE" in grey with its T and N in bright white.
void ExpectYesNoOnRow(const Display& display, int row) {
  // Columns 36 to 44 are nine cells of 8 pixels, x 280 to 351, the second text area that the pixel
  // check of the quit box leaves out.
  EXPECT_TRUE(ShowsText(display, row, 36, "T", 15));
  EXPECT_TRUE(ShowsText(display, row, 37, "AIP   ", 7));
  EXPECT_TRUE(ShowsText(display, row, 43, "N", 15));
  EXPECT_TRUE(ShowsText(display, row, 44, "E", 7));
}

TEST(AskChange, ClearsTheScreenAsksInADialogueColorAndAnswersAtOnce) {
  TestMachine test;
  Machine& machine = test.machine;
  SetScreenMode(machine, 12);
  FillBox(machine, 0, 0, 639, 479, 5);
  DeliverKey(machine, 0, Key::Ordinary('n'));
  const VirtualTime start = machine.Now();
  KeyCode answer;
  AskChange(machine, answer);

  EXPECT_EQ(answer, "n");
  // A fresh generator's first draw is 0.7055475: 0.7055475 x 5 + 9 rounds to 13.
  EXPECT_TRUE(ShowsText(machine.display, 1, 1, "Gal norite pakeisti(t/n)", 13));
  EXPECT_EQ(machine.display.text_color, 13);
  // The question has 24 characters in cells 8 wide and 16 high at the top left. The color 5 fill
  // reached far beyond them, so a lit pixel outside means an incomplete clear.
  PixelSet text_cells;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24 * 8; ++x) text_cells.insert({x, y});
  for (const Pixel& pixel : LitPixels(machine.display)) EXPECT_EQ(text_cells.count(pixel), 1u);
  // No pause: the clear and one line of text, well under one clock tick.
  EXPECT_LT(ToSeconds(machine.Now() - start), kTickSeconds);
}

TEST(AskChange, HandsBackAnyKeyUnchanged) {
  for (const KeyCase& c : kAnyKeyAnswers) {
    TestMachine test;
    SetScreenMode(test.machine, 12);
    DeliverKey(test.machine, Seconds(0.5), c.key);
    KeyCode answer = "old";
    AskChange(test.machine, answer);
    EXPECT_EQ(answer, c.answer);
    EXPECT_GE(test.machine.Now(), Seconds(0.5)) << "waits for the key";
  }
}

TEST(ConfirmQuit, DrawsItsBoxOverThePlayField) {
  TestMachine test;
  Machine& machine = test.machine;
  ShowPlayField(machine);
  DeliverKey(machine, 0, Key::Ordinary('x'));
  KeyCode answer;
  ConfirmQuit(machine, answer);

  const Display& display = machine.display;
  EXPECT_EQ(display.mode, ScreenMode::Vga640x480);
  EXPECT_EQ(display.grid.rows, 60);
  EXPECT_EQ(display.text_color, 15);
  EXPECT_TRUE(ShowsText(display, 30, 30, "Ar tikrai norite baigti?", 7));
  ExpectYesNoOnRow(display, 32);
  const PixelSet outline = BoxOutline(222, 222, 428, 263);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 222 && x <= 428 && y >= 222 && y <= 263;
      // In the 60-row grid row 30 covers y = 29 x 8 = 232 to 239, and the 24 characters from
      // column 30 cover x 232 to 423. Row 32 starts at y = 248. ShowsText has checked these cells
      // above.
      const bool in_text = (y >= 232 && y <= 239 && x >= 232 && x <= 423) || (y >= 248 && y <= 255 && x >= 280 && x <= 351);
      if (!inside) {
        ASSERT_EQ(display.At(x, y), 9) << "outside the box at " << x << ", " << y;
      } else if (outline.count({x, y}) == 1) {
        ASSERT_EQ(display.At(x, y), 7) << "outline at " << x << ", " << y;
      } else if (!in_text) {
        ASSERT_EQ(display.At(x, y), 0) << "inside the box at " << x << ", " << y;
      }
    }
  }
}

TEST(ConfirmChangeParameters, CoversTheQuitBoxWithoutATrace) {
  TestMachine after_quit;
  ShowPlayField(after_quit.machine);
  TypeText(after_quit.machine, 0, "nx");
  KeyCode quit_answer, change_answer;
  ConfirmQuit(after_quit.machine, quit_answer);
  ConfirmChangeParameters(after_quit.machine, change_answer);
  EXPECT_EQ(quit_answer, "n");
  EXPECT_EQ(change_answer, "x");

  TestMachine alone;
  ShowPlayField(alone.machine);
  DeliverKey(alone.machine, 0, Key::Ordinary('x'));
  ConfirmChangeParameters(alone.machine, change_answer);

  const Display& display = after_quit.machine.display;
  // The quit box ends at y = 263 and this one at 273, so the old bottom edge and the old answers
  // in row 32 lie inside the new box. Equality with a machine that never showed the quit box
  // proves them gone.
  EXPECT_TRUE(display.pixels == alone.machine.display.pixels);
  EXPECT_TRUE(ShowsText(display, 30, 30, " Ar norite pakeisti", 7));
  EXPECT_TRUE(ShowsText(display, 31, 31, "  parametrus(t/n)?", 7));
  ExpectYesNoOnRow(display, 33);
  EXPECT_EQ(PixelsOfColor(display, 7, 222, 222, 428, 222).size(), 428u - 222 + 1) << "top edge";
  EXPECT_EQ(PixelsOfColor(display, 7, 222, 273, 428, 273).size(), 428u - 222 + 1) << "bottom edge";
}

TEST(BoxedDialogues, HandBackAnyKeyUnchanged) {
  for (const KeyCase& c : kAnyKeyAnswers) {
    TestMachine test;
    ShowPlayField(test.machine);
    DeliverKey(test.machine, 0, c.key);
    DeliverKey(test.machine, 0, c.key);
    KeyCode quit_answer, change_answer;
    ConfirmQuit(test.machine, quit_answer);
    ConfirmChangeParameters(test.machine, change_answer);
    EXPECT_EQ(quit_answer, c.answer);
    EXPECT_EQ(change_answer, c.answer);
  }
}

// The pause ends at the sixth clock tick after the one the first reading showed: the
// readings then differ by 0.32 or 0.33 s, after five ticks only by 0.27 or 0.28 s.
void ExpectPauseOfALittleOverAThird(double seconds) {
  // The first tick comes less than a whole tick after the opening, so the pause is five full ticks
  // and a part of one: about 0.275 to 0.330 s. The extra 0.01 s leaves room for drawing.
  EXPECT_GT(seconds, 5 * kTickSeconds);
  EXPECT_LT(seconds, 6 * kTickSeconds + 0.01);
}

TEST(BoxedDialogues, KeysTypedBeforeAndDuringThePauseAnswerInOrderWhenItEnds) {
  TestMachine test;
  Machine& machine = test.machine;
  ShowPlayField(machine);
  DeliverKey(machine, 0, Key::Ordinary('n'));
  const VirtualTime opened = machine.Now();
  // Arrives inside the first pause but after the n, so it must stay buffered for the second
  // question.
  DeliverKey(machine, opened + Seconds(0.1), Key::Ordinary('t'));
  KeyCode quit_answer, change_answer;

  ConfirmQuit(machine, quit_answer);
  const VirtualTime quit_answered = machine.Now();
  ConfirmChangeParameters(machine, change_answer);

  EXPECT_EQ(quit_answer, "n");
  EXPECT_EQ(change_answer, "t");
  ExpectPauseOfALittleOverAThird(ToSeconds(quit_answered - opened));
  ExpectPauseOfALittleOverAThird(ToSeconds(machine.Now() - quit_answered));
}

TEST(BoxedDialogues, PauseEndsOnTimeWhenMidnightFallsInside) {
  // Setting up the play field takes virtual time, so it is measured first; the start is then
  // chosen to put midnight the wanted time after the first box opens. 0.45 s is past the first
  // pause, which lasts at most about 0.34 s, and inside the second.
  TestMachine probe;
  ShowPlayField(probe.machine);
  const double set_up_seconds = ToSeconds(probe.machine.Now());
  // Midnight falls 0.1 s into the first pause, and again in the second on a later start.
  for (const double before_midnight : {0.1, 0.45}) {
    // The 5.0 limit stops a run whose pause does not end, and the check of result.kind then
    // reports it.
    TestMachine test(TimeBeforeMidnight(set_up_seconds + before_midnight), 5.0);
    Machine& machine = test.machine;
    ShowPlayField(machine);
    TypeText(machine, 0, "nn");
    const VirtualTime opened = machine.Now();
    const VirtualTime day_units_at_open = machine.UnitsSinceMidnightNow();
    VirtualTime quit_answered = 0;
    const ProgramResult result = RunProgram(machine, [&](Machine& m) {
      KeyCode answer;
      ConfirmQuit(m, answer);
      quit_answered = m.Now();
      ConfirmChangeParameters(m, answer);
    });
    ASSERT_EQ(result.kind, EndKind::Ended) << "a pause did not end, " << before_midnight << " s before midnight";
    // The count restarts at midnight, so a smaller value after the run shows that midnight was
    // crossed.
    ASSERT_LT(machine.UnitsSinceMidnightNow(), day_units_at_open) << "midnight did not come";
    ExpectPauseOfALittleOverAThird(ToSeconds(quit_answered - opened));
    ExpectPauseOfALittleOverAThird(ToSeconds(result.at - quit_answered));
  }
}

TEST(IsYes, OnlyLowerAndUpperTMeanYes) {
  struct Case {
    KeyCode answer;
    bool yes;
  };
  // The whole answer must be a single t or T: an extended code whose second byte is t, a doubled t
  // and an empty answer count as no.
  for (const Case& c : {Case{"t", true}, Case{"T", true}, Case{"n", false}, Case{"N", false}, Case{"y", false},
                        Case{"\r", false}, Case{"\x1b", false}, Case{{'\0', 't'}, false}, Case{"tt", false},
                        Case{"", false}}) {
    EXPECT_EQ(IsYes(c.answer), c.yes) << "answer of " << c.answer.size() << " bytes";
  }
}

}  // namespace
}  // namespace vingurkas::testing
