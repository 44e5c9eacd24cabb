/*
 * Checks the arithmetic that fits a picture into a window, picks the window's first scale and
 * turns palette entries into 32-bit colours. The layout cases pair a source size and an output
 * size with the rectangle shown and the size after whole-number repetition. All expected values
 * are constants, so no window or display is opened here.
 */
#include "host/window_picture.h"

#include <gtest/gtest.h>

namespace vingurkas {
namespace {

TEST(LayOutPicture, FillsTheLargest43PictureAndRepeatsPixelsWholeTimesFirst) {
  struct Case {
    const char* name;
    int width, height, output_width, output_height;
    PictureRect shown;
    int repeated_width, repeated_height;
  };
  // Repeat counts round up: 1440 / 640 is 2.25, so each pixel is repeated 3 times, giving 1920. In
  // the 300 x 200 case the width 266.67 becomes 267, and the 33 columns left over put 16 on the
  // left.
  const Case cases[] = {
      {"640 x 480, default window: twice, in one pass", 640, 480, 1280, 960, {0, 0, 1280, 960}, 1280, 960},
      {"640 x 480, same size", 640, 480, 640, 480, {0, 0, 640, 480}, 640, 480},
      // 4 x 4.8 per pixel: repeated 4 x 5, then shrunk smoothly to 4.8 rows.
      {"320 x 200, default window", 320, 200, 1280, 960, {0, 0, 1280, 960}, 1280, 1000},
      {"320 x 200, same size as 640 x 480", 320, 200, 640, 480, {0, 0, 640, 480}, 640, 600},
      {"wide screen: black left and right", 640, 480, 1920, 1080, {240, 0, 1440, 1080}, 1920, 1440},
      {"tall window: black above and below", 640, 480, 1280, 1200, {0, 120, 1280, 960}, 1280, 960},
      {"wide screen, 320 x 200", 320, 200, 1920, 1080, {240, 0, 1440, 1080}, 1600, 1200},
      {"smaller than the picture: shrunk", 640, 480, 300, 200, {16, 0, 267, 200}, 640, 480},
  };
  for (const Case& c : cases) {
    const PictureLayout layout = LayOutPicture(c.width, c.height, c.output_width, c.output_height);
    EXPECT_EQ(layout.shown, c.shown) << c.name;
    EXPECT_EQ(layout.repeated_width, c.repeated_width) << c.name;
    EXPECT_EQ(layout.repeated_height, c.repeated_height) << c.name;
    // A remainder would mean that some source pixels were repeated more often than others.
    EXPECT_EQ(layout.repeated_width % c.width, 0) << c.name;
    EXPECT_EQ(layout.repeated_height % c.height, 0) << c.name;
  }
  // One pass suffices when the repeated size equals the shown size; 1000 repeated rows against 960
  // shown need a second.
  EXPECT_TRUE(LayOutPicture(640, 480, 1280, 960).OnePass());
  EXPECT_FALSE(LayOutPicture(320, 200, 1280, 960).OnePass());
}

TEST(LayOutPicture, Shows320x200WithPixelsOneAndAFifthTimesAsTallAsWide) {
  const PictureLayout layout = LayOutPicture(320, 200, 1280, 960);
  const double pixel_width = layout.shown.width / 320.0;
  const double pixel_height = layout.shown.height / 200.0;
  EXPECT_DOUBLE_EQ(pixel_height / pixel_width, 1.2);
}

TEST(DefaultWindowScale, IsTwiceUnlessTheDesktopIsSmaller) {
  EXPECT_EQ(DefaultWindowScale(1920, 1050), 2);
  EXPECT_EQ(DefaultWindowScale(3840, 2100), 2);
  EXPECT_EQ(DefaultWindowScale(1280, 960), 2);
  EXPECT_EQ(DefaultWindowScale(1366, 738), 1);
  // One column short of 1280 is enough to lose the double size, however tall the desktop.
  EXPECT_EQ(DefaultWindowScale(1279, 1200), 1);
  // Even a desktop smaller than 640 x 480 gets 1, not 0.
  EXPECT_EQ(DefaultWindowScale(600, 400), 1);
}

TEST(ToArgb, ShowsEachComponentAsItsShareOf63) {
  EXPECT_EQ(ToArgb({0, 0, 0}), 0xFF000000u);
  EXPECT_EQ(ToArgb({63, 63, 63}), 0xFFFFFFFFu);
  EXPECT_EQ(ToArgb({42, 21, 0}), 0xFFAA5500u);  // 42 / 63 of 255 = 170, 21 / 63 = 85
  // Truncating instead would give 0x81 and 0xFA for the last two.
  EXPECT_EQ(ToArgb({1, 32, 62}), 0xFF0482FBu);  // 4.05, 129.52 and 250.95 of 255, rounded
}

}  // namespace
}  // namespace vingurkas
