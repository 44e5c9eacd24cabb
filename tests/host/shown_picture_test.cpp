/*
 * Checks which changes to a Display stop it matching the picture remembered before: in a graphics
 * mode the mode, size, pixels and palette count, the cursor and the changed flag do not. Each case
 * remembers one picture, then asks about an altered copy of it.
 */
#include "host/shown_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vingurkas {
namespace {

// A 640 x 480 picture with a few pixels set, as a host would have shown it.
std::unique_ptr<Display> Picture() {
  auto display = std::make_unique<Display>();
  display->mode = ScreenMode::Vga640x480;
  display->width = 640;
  display->height = 480;
  display->pixels[0] = 3;
  // Index 307199 is the last of the 640 x 480 pixels, so a comparison that stops short of the end
  // fails the case that clears it.
  display->pixels[640 * 479 + 639] = 12;
  return display;
}

TEST(ShownPicture, MatchesOnlyAPictureThatWouldLookTheSame) {
  struct Case {
    const char* name;
    std::function<void(Display&)> change;
    bool matches;
  };
  const Case cases[] = {
      {"drawn again the same", [](Display& d) { d.pixels[0] = 3; d.changed = true; }, true},
      {"the last pixel", [](Display& d) { d.pixels[640 * 479 + 639] = 0; }, false},
      {"a palette entry", [](Display& d) { d.palette[7].blue = 1; }, false},
      {"the mode, same size", [](Display& d) { d.mode = ScreenMode::Vga320x200; }, false},
      {"the size", [](Display& d) { d.height = 200; }, false},
      {"the text cursor", [](Display& d) { d.cursor = {5, 5}; }, true},
  };
  for (const Case& c : cases) {
    const auto shown = Picture();
    ShownPicture memory;
    EXPECT_FALSE(memory.Matches(*shown)) << "nothing shown yet";
    memory.Remember(*shown);
    const auto now = std::make_unique<Display>(*shown);
    c.change(*now);
    EXPECT_EQ(memory.Matches(*now), c.matches) << c.name;
  }
}

// A text-mode screen is shown black: its pixels and palette do not matter.
TEST(ShownPicture, TextModeScreensAllLookTheSame) {
  // No mode is set here, so the test relies on a new Display starting in text mode.
  const auto text = std::make_unique<Display>();
  ShownPicture memory;
  memory.Remember(*text);
  const auto other = std::make_unique<Display>();
  other->pixels[5] = 1;
  other->palette[0].red = 63;
  EXPECT_TRUE(memory.Matches(*other));
  // A graphics picture must still differ from a remembered text screen.
  EXPECT_FALSE(memory.Matches(*Picture()));
}

}  // namespace
}  // namespace vingurkas
