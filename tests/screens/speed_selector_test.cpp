/*
 * Runs ChooseSpeed on simulated machines and checks the speed it hands back, what it leaves on the
 * screen and how it takes keys. ChooseAfter selects mode 12 and scripts one key per step; Enter
 * hands back the speed, while Esc ends the whole program. The arrows change the value, and each
 * step also moves a preview dot, so the number of keys fixes where the dot stands. BoxOutline,
 * DotPixels and the frame tables turn geometry into pixels to compare with the display.
 */
#include "screens/speed_selector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_test_support.h"
#include "screens/face.h"

namespace vingurkas::testing {
namespace {

// 24 cells: two glyphs, 20 of \xC4 and two more glyphs. InTextCells counts on this width for its
// second area.
const std::string kTopLine = "\xAF\xDA" + std::string(20, '\xC4') + "\xBF\xAE";
const std::string kBottomLine = "\xAF\xC0" + std::string(20, '\xC4') + "\xD9\xAE";

struct Frame {
  int x1, y1, x2, y2;
  ColorIndex color;
};
const Frame kFrames[] = {
    {10, 10, 620, 470, 2},    {12, 12, 618, 468, 11},   {14, 14, 616, 466, 2},    {16, 16, 614, 464, 11},
    {148, 248, 452, 452, 1}, {146, 246, 454, 454, 11}, {144, 244, 456, 456, 1},
};
const Frame kPreviewFrame{150, 250, 450, 450, 11};

// Four neighbours without the centre. Dots one diagonal step apart share two pixels: those at 300
// and 301 both hold (301, 300) and (300, 301).
PixelSet DotPixels(int x, int y) { return {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}; }

// Runs the selector with the keys typed one per step after it opens, mode 12 selected
// first as the configuration does. Returns the speed it handed back.
std::int16_t ChooseAfter(const std::vector<Key>& keys, WatchedMachine& test) {
  SetScreenMode(test.machine, 12);
  test.host.script.assign(keys.begin(), keys.end());
  std::int16_t speed = 1234;
  ChooseSpeed(test.machine, speed);
  return speed;
}

// Rows are 16 pixels high in the 30-row grid and columns 8 wide, so row 3, column 5 starts at (32,
// 32), where the prompt covers 66 cells. The box in rows 9 to 11 starts at column 27, x = 208.
bool InTextCells(const Pixel& pixel) {
  const auto [x, y] = pixel;
  return (y >= 32 && y <= 47 && x >= 32 && x < 32 + 66 * 8) || (y >= 128 && y <= 175 && x >= 208 && x < 208 + 24 * 8);
}

TEST(ChooseSpeed, SetUpScreenAndTheFirstDot) {
  WatchedMachine test;
  const std::int16_t speed = ChooseAfter({kEnterKey}, test);
  EXPECT_EQ(speed, 500) << "starts from 500, whatever the caller held";
  const Display& display = test.machine.display;

  EXPECT_TRUE(ShowsText(display, 3, 5, "Rodyklemis rinkites greiti. Tada spauskite <Enter>. <Esc>=baigti. ", 6));
  EXPECT_TRUE(ShowsText(display, 9, 27, kTopLine, 6));
  EXPECT_TRUE(ShowsText(display, 10, 28, "\xB3 ", 6));
  EXPECT_TRUE(ShowsText(display, 10, 30, "Koks bus greitis ?", 11));
  EXPECT_TRUE(ShowsText(display, 10, 48, " \xB3", 6));
  EXPECT_TRUE(ShowsText(display, 11, 27, kBottomLine, 6));

  // Outside the text: the seven frames, the face and the first dot, nothing else. The
  // preview frame is not drawn until the end of the first step.
  PixelSet expected_lit;
  for (const Frame& frame : kFrames) {
    const PixelSet outline = BoxOutline(frame.x1, frame.y1, frame.x2, frame.y2);
    for (const Pixel& pixel : outline) EXPECT_EQ(display.At(pixel.first, pixel.second), frame.color);
    expected_lit.insert(outline.begin(), outline.end());
  }
  TestMachine face;
  SetScreenMode(face.machine, 12);
  DrawFace(face.machine, 575, 430, 14);
  for (const Pixel& pixel : LitPixels(face.machine.display)) {
    EXPECT_EQ(display.At(pixel.first, pixel.second), 14);
    expected_lit.insert(pixel);
  }
  for (const Pixel& pixel : DotPixels(300, 300)) {
    EXPECT_EQ(display.At(pixel.first, pixel.second), 12);
    expected_lit.insert(pixel);
  }
  // Text cells are left out because ShowsText has checked them. Set equality then fails on a
  // missing pixel as well as on a stray one.
  PixelSet lit;
  for (const Pixel& pixel : LitPixels(display)) {
    if (!InTextCells(pixel)) lit.insert(pixel);
  }
  EXPECT_EQ(lit, expected_lit);
}

TEST(ChooseSpeed, LeavesThePlayGridForTheDialogueGrid) {
  WatchedMachine test;
  SetScreenMode(test.machine, 12);
  // With 60 rows a row is only 8 pixels high and row 3 would start at y = 16 instead of 32, so the
  // grid must be back at 30 rows before the texts are written.
  SetTextGrid(test.machine, 80, 60);
  FillBox(test.machine, 0, 0, 639, 479, 5);
  ChooseAfter({kEnterKey}, test);
  EXPECT_EQ(test.machine.display.grid.rows, 30);
  EXPECT_TRUE(PixelsOfColor(test.machine.display, 5).empty());
  EXPECT_TRUE(ShowsText(test.machine.display, 3, 5, "Rodyklemis", 6));
}

TEST(ChooseSpeed, SpeedSequences) {
  struct Case {
    std::vector<Key> keys;
    std::int16_t speed;
  };
  // Right takes 5 and left adds 10. A result below 1 becomes 3 and one above 2000 becomes 2000: 99
  // rights give 500 - 495 = 5, one more gives 0 and so 3. From there left gives 13, and two rights
  // give 8 and then 3 by plain subtraction.
  const std::vector<Case> cases{
      {{}, 500},
      {{kRightArrow}, 495},
      {{kLeftArrow}, 510},
      {Times(kRightArrow, 99), 5},
      {Times(kRightArrow, 100), 3},  // 0 is below 1
      {Times(kRightArrow, 101), 3},  // and so is -2
      {Times(kRightArrow, 100) + std::vector<Key>{kLeftArrow}, 13},
      {Times(kRightArrow, 100) + std::vector<Key>{kLeftArrow, kRightArrow}, 8},
      {Times(kRightArrow, 100) + std::vector<Key>{kLeftArrow, kRightArrow, kRightArrow}, 3},
      {Times(kLeftArrow, 150), 2000},
      {Times(kLeftArrow, 150) + std::vector<Key>{kRightArrow}, 1995},
      {Times(kLeftArrow, 150) + std::vector<Key>{kRightArrow, kLeftArrow}, 2000},
      {Times(kLeftArrow, 151), 2000},
      {{Key::Ordinary('a'), Key::Ordinary('5'), Key::Ordinary(' '), kUpArrow, kDownArrow, kF1}, 500},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    WatchedMachine test;
    EXPECT_EQ(ChooseAfter(cases[i].keys + std::vector<Key>{kEnterKey}, test), cases[i].speed) << "case " << i;
  }
}

TEST(ChooseSpeed, EscEndsTheProgramWithStatusZero) {
  for (const int rights : {0, 10}) {
    WatchedMachine test;
    SetScreenMode(test.machine, 12);
    test.host.script = Repeated(kRightArrow, rights);
    test.host.script.push_back(kEscKey);
    // Set only if ChooseSpeed returns, so false shows that Esc left without handing back a speed.
    bool returned = false;
    const ProgramResult result = RunProgram(test.machine, [&](Machine& machine) {
      std::int16_t speed = 0;
      ChooseSpeed(machine, speed);
      returned = true;
    });
    EXPECT_EQ(result.kind, EndKind::Ended);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(returned);
  }
}

TEST(ChooseSpeed, KeysTypedAtOnceAreTakenOnePerStep) {
  TestMachine test;
  SetScreenMode(test.machine, 12);
  for (const Key key : {kRightArrow, kRightArrow, kEnterKey, Key::Ordinary('x')}) DeliverKey(test.machine, 0, key);
  std::int16_t speed = 0;
  ChooseSpeed(test.machine, speed);
  EXPECT_EQ(speed, 490);
  // Three steps, three dots along the diagonal; the preview frame drawn twice.
  const Display& display = test.machine.display;
  for (const Pixel& pixel : DotPixels(302, 302)) EXPECT_EQ(display.At(pixel.first, pixel.second), 12);
  // A dot at 303 would share (303, 302) and (302, 303) with the third one, so only its outer
  // pixels can tell the two apart.
  EXPECT_EQ(display.At(304, 303), 0) << "no fourth dot";
  for (const Pixel& pixel : BoxOutline(150, 250, 450, 450)) EXPECT_EQ(display.At(pixel.first, pixel.second), 11);
  EXPECT_EQ(ReadKeyNoWait(test.machine), "x");
}

TEST(ChooseSpeed, TheDotBouncesAndKeepsATrailOfThirty) {
  WatchedMachine test;
  // 199 ignored keys and Enter: 200 steps. The dot runs 300, 301, ... 451 along the
  // diagonal (step 152 at 451), then back: step s > 152 at 451 - (s - 152).
  ChooseAfter(Times(Key::Ordinary('a'), 199) + std::vector<Key>{kEnterKey}, test);
  const auto centre = [](int step) { return step <= 152 ? 300 + (step - 1) : 451 - (step - 152); };
  PixelSet expected;
  // The last thirty steps, with centres from 432 back to 403.
  for (int step = 171; step <= 200; ++step) {
    const PixelSet dot = DotPixels(centre(step), centre(step));
    expected.insert(dot.begin(), dot.end());
  }
  // Step 200 erased the dot of step 170, and with it the edges it shared with 171.
  for (const Pixel& pixel : DotPixels(centre(170), centre(170))) expected.erase(pixel);
  const Display& display = test.machine.display;
  EXPECT_EQ(PixelsOfColor(display, 12), expected);

  // The turn at 451 wore two holes into the innermost color-1 frame for good; the
  // preview frame itself is repaired every step.
  EXPECT_EQ(display.At(452, 451), 0);
  // Both holes are pixels of the dot centred on 451, which lay over the frame at 452. Step 182
  // erased that dot, thirty steps after step 152 drew it, and erasing leaves color 0 rather than
  // what was there before.
  EXPECT_EQ(display.At(451, 452), 0);
  EXPECT_EQ(display.At(452, 450), 1);
  EXPECT_EQ(display.At(450, 452), 1);
  for (const Pixel& pixel : BoxOutline(kPreviewFrame.x1, kPreviewFrame.y1, kPreviewFrame.x2, kPreviewFrame.y2)) {
    EXPECT_EQ(display.At(pixel.first, pixel.second), kPreviewFrame.color);
  }
}

}  // namespace
}  // namespace vingurkas::testing
