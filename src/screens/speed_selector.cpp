#include "screens/speed_selector.h"

#include <array>
#include <string_view>

#include "screens/face.h"
#include "screens/screen_kit.h"
#include "services/clock.h"
#include "services/display.h"
#include "services/keyboard.h"
#include "services/program.h"
#include "services/text.h"

namespace vingurkas {

namespace {

constexpr std::string_view kInstructions =
    "Rodyklemis rinkites greiti. Tada spauskite <Enter>. <Esc>=baigti. ";
// A box of light lines between guillemets (codes 175 and 174).
constexpr std::string_view kQuestionTop =
    "\xAF\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\xAE";
constexpr std::string_view kQuestionSides = "\xB3                    \xB3";
constexpr std::string_view kQuestion = "Koks bus greitis ?";
constexpr std::string_view kQuestionBottom =
    "\xAF\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\xAE";

constexpr ColorIndex kTextColor = 6;
constexpr ColorIndex kQuestionColor = 11;
constexpr ColorIndex kDotColor = 12;
constexpr ColorIndex kPreviewFrameColor = 11;
constexpr float kFaceColor = 14;

struct Frame {
  float x1, y1, x2, y2;
  ColorIndex color;
};

// Four frames round the screen, three round the preview.
constexpr std::array<Frame, 7> kFrames{{
    {10, 10, 620, 470, 2},
    {12, 12, 618, 468, 11},
    {14, 14, 616, 466, 2},
    {16, 16, 614, 464, 11},
    {148, 248, 452, 452, 1},
    {146, 246, 454, 454, 11},
    {144, 244, 456, 456, 1},
}};

constexpr std::int16_t kStartSpeed = 500;
constexpr std::int16_t kSlowestSpeed = 2000;
constexpr std::int16_t kSpeedAfterFastest = 3;

void DrawSelectorScreen(Machine& machine) {
  // Mode 12 is already in force, so selecting it keeps the color set just before.
  SetTextColor(machine, kTextColor);
  SetScreenMode(machine, 12);
  SetTextGrid(machine, 80, 30);
  PrintLineAt(machine, 3, 5, kInstructions);
  PrintLineAt(machine, 9, 27, kQuestionTop);
  PrintLineAt(machine, 10, 28, kQuestionSides);
  SetTextColor(machine, kQuestionColor);
  PrintLineAt(machine, 10, 30, kQuestion);
  SetTextColor(machine, kTextColor);
  PrintLineAt(machine, 11, 27, kQuestionBottom);
  for (const Frame& frame : kFrames) DrawBox(machine, frame.x1, frame.y1, frame.x2, frame.y2, frame.color);
  DrawFace(machine, 575, 430, kFaceColor);
}

}  // namespace

void ChooseSpeed(Machine& machine, std::int16_t& speed) {
  DrawSelectorScreen(machine);

  float dx = 1;
  float dy = 1;
  float x = 300;
  float y = 300;
  speed = kStartSpeed;
  std::array<Point, kTrailSlots> trail{};

  for (int slot = 0;; slot = (slot + 1) % kTrailSlots) {
    DrawCircle(machine, trail[slot].x, trail[slot].y, 1, 0);
    DrawCircle(machine, x, y, 1, kDotColor);
    trail[slot] = {x, y};
    x += dx;
    y += dy;
    // The same counted pause as a cycle of play, so the speed feels the same in both.
    const auto limit = static_cast<std::int16_t>(2 * speed);
    CountedPause(machine, static_cast<float>(limit));

    const KeyCode key = ReadKeyNoWait(machine);
    if (key == keys::kRight) speed = static_cast<std::int16_t>(speed - 5);
    // Stepping down from 5 lands on 0 and from 3 on -2; both come back as 3.
    if (speed < 1) speed = kSpeedAfterFastest;
    if (key == keys::kLeft) speed = static_cast<std::int16_t>(speed + 10);
    if (speed >= kSlowestSpeed) speed = kSlowestSpeed;
    if (key == keys::kEnter) return;
    if (key == keys::kEsc) EndProgram(machine);

    // Repairs where the dots touched the preview frame; never before the first dot.
    DrawBox(machine, 150, 250, 450, 450, kPreviewFrameColor);
    if (x < 150) dx = 1;
    if (x > 450) dx = -1;
    if (y < 250) dy = 1;
    if (y > 450) dy = -1;
  }
}

}  // namespace vingurkas
