#include "host/window/window_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace vingurkas {
namespace {

// A display far too large for the stack, in a mode with its size and nothing drawn yet.
std::unique_ptr<Display> BlankDisplay(ScreenMode mode, int width, int height) {
  auto display = std::make_unique<Display>();
  display->mode = mode;
  display->width = width;
  display->height = height;
  return display;
}

TEST(LayOutPicture, FillsTheLargest43PictureAndMixesOnlyAxesOfNoWholeScale) {
  struct Case {
    const char* name;
    int width, height, output_width, output_height;
    PictureRect shown;
    int texture_width, texture_height;
    bool smooth_on_renderer;
    int repeated_width, repeated_height;
  };
  const Case cases[] = {
      {"640 x 480, default window: twice both ways", 640, 480, 1280, 960, {0, 0, 1280, 960}, 640, 480, false, 0, 0},
      {"640 x 480, same size", 640, 480, 640, 480, {0, 0, 640, 480}, 640, 480, false, 0, 0},
      // Four times as wide, 4.8 times as tall: rows mixed here, columns repeated.
      {"320 x 200, default window", 320, 200, 1280, 960, {0, 0, 1280, 960}, 320, 960, false, 0, 0},
      {"320 x 200, one times", 320, 200, 640, 480, {0, 0, 640, 480}, 320, 480, false, 0, 0},
      {"tall window: black above and below", 640, 480, 1280, 1200, {0, 120, 1280, 960}, 640, 480, false, 0, 0},
      // 2.25 both ways: repeated 3 times, then shrunk smoothly by the renderer.
      {"wide screen: black left and right", 640, 480, 1920, 1080, {240, 0, 1440, 1080}, 640, 480, true, 1920, 1440},
      {"wide screen, 320 x 200", 320, 200, 1920, 1080, {240, 0, 1440, 1080}, 320, 200, true, 1600, 1200},
      {"columns mixed, rows repeated", 320, 200, 800, 600, {0, 0, 800, 600}, 800, 200, false, 0, 0},
      {"both mixed", 320, 200, 1000, 800, {0, 25, 1000, 750}, 320, 200, true, 1280, 800},
      {"smaller than the picture: shrunk", 640, 480, 300, 200, {16, 0, 267, 200}, 640, 480, true, 640, 480},
  };
  for (const Case& c : cases) {
    const PictureLayout layout = LayOutPicture(c.width, c.height, c.output_width, c.output_height);
    EXPECT_EQ(layout.shown, c.shown) << c.name;
    EXPECT_EQ(layout.texture_width, c.texture_width) << c.name;
    EXPECT_EQ(layout.texture_height, c.texture_height) << c.name;
    EXPECT_EQ(layout.smooth_on_renderer, c.smooth_on_renderer) << c.name;
    if (c.smooth_on_renderer) {
      EXPECT_EQ(layout.repeated_width, c.repeated_width) << c.name;
      EXPECT_EQ(layout.repeated_height, c.repeated_height) << c.name;
    }
  }
}

TEST(LayOutPicture, Shows320x200WithPixelsOneAndAFifthTimesAsTallAsWide) {
  const PictureLayout layout = LayOutPicture(320, 200, 1280, 960);
  const double pixel_width = layout.shown.width / 320.0;
  const double pixel_height = layout.shown.height / 200.0;
  EXPECT_DOUBLE_EQ(pixel_height / pixel_width, 1.2);
}

TEST(MixTaps, GiveEveryPictureRowTheSameShareAndMixOnlyAtItsEdges) {
  for (const auto& [picture, shown] : {std::pair{200, 960}, std::pair{200, 480}, std::pair{480, 1080},
                                       std::pair{640, 1000}, std::pair{200, 200}}) {
    const std::vector<MixTap> taps = MixTaps(picture, shown);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(shown));
    std::vector<int> share(static_cast<std::size_t>(picture), 0);
    int mixed = 0;
    for (std::size_t i = 0; i < taps.size(); ++i) {
      const MixTap& tap = taps[i];
      ASSERT_GE(tap.first, 0);
      ASSERT_LT(tap.first + (tap.first_share < 256 ? 1 : 0), picture) << i;
      if (i > 0) {
        EXPECT_GE(tap.first, taps[i - 1].first);
      }
      share[static_cast<std::size_t>(tap.first)] += tap.first_share;
      if (tap.first_share < 256) {
        share[static_cast<std::size_t>(tap.first) + 1] += 256 - tap.first_share;
        ++mixed;
      }
    }
    // Each picture row covers shown / picture rows (in 256ths; rounding moves at most 1).
    const double even = 256.0 * shown / picture;
    for (int row = 0; row < picture; ++row) EXPECT_NEAR(share[static_cast<std::size_t>(row)], even, 1.0) << row;
    // Only the shown rows where one picture row meets the next are mixed.
    EXPECT_LE(mixed, picture - 1) << picture << " into " << shown;
  }
  // 200 into 960: a picture row is 4.8 shown rows; the first four are its own, the fifth
  // takes 0.8 of it and 0.2 of the next.
  const std::vector<MixTap> taps = MixTaps(200, 960);
  EXPECT_EQ(taps[0], (MixTap{0, 256}));
  EXPECT_EQ(taps[3], (MixTap{0, 256}));
  EXPECT_EQ(taps[4], (MixTap{0, 205}));  // 0.8 x 256 = 204.8
  EXPECT_EQ(taps[5], (MixTap{1, 256}));
  EXPECT_EQ(taps[9], (MixTap{1, 154}));  // 0.6 x 256 = 153.6
}

TEST(DrawTexture, MixesTheRowsOf320x200AndKeepsTheColumnsExact) {
  auto display = BlankDisplay(ScreenMode::Vga320x200, 320, 200);
  display->palette[1] = {63, 0, 0};
  display->palette[2] = {0, 0, 63};
  // Row 0 red, row 1 blue, and a blue pixel at (5, 0).
  for (int x = 0; x < 320; ++x) {
    display->pixels[static_cast<std::size_t>(x)] = 1;
    display->pixels[320 + static_cast<std::size_t>(x)] = 2;
  }
  display->pixels[5] = 2;
  const PictureLayout layout = LayOutPicture(320, 200, 1280, 960);
  std::vector<std::uint32_t> texels(320 * 960);
  DrawTexture(*display, layout, texels.data(), 320);
  const auto at = [&texels](int x, int y) { return texels[static_cast<std::size_t>(y) * 320 + x]; };
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(at(0, y), 0xFFFF0000u) << y;
    EXPECT_EQ(at(5, y), 0xFF0000FFu) << y;
    EXPECT_EQ(at(6, y), 0xFFFF0000u) << y;
  }
  // Shown row 4: 205/256 red, 51/256 blue.
  EXPECT_EQ(at(0, 4), 0xFF000000u | (255 * 205 / 256) << 16 | (255 * 51 / 256));
  EXPECT_EQ(at(0, 5), 0xFF0000FFu);
}

TEST(DrawTexture, LooksEveryPixelUpInThePaletteWhenNothingIsMixed) {
  auto display = BlankDisplay(ScreenMode::Vga640x480, 640, 480);
  display->palette[14] = {63, 63, 21};
  display->pixels[640 * 479 + 639] = 14;
  const PictureLayout layout = LayOutPicture(640, 480, 1280, 960);
  std::vector<std::uint32_t> texels(700 * 480, 0x12345678u);  // a pitch wider than a row
  DrawTexture(*display, layout, texels.data(), 700);
  EXPECT_EQ(texels[700 * 479 + 639], 0xFFFFFF55u);
  EXPECT_EQ(texels[0], 0xFF000000u);
  EXPECT_EQ(texels[640], 0x12345678u);  // past the row: untouched
}

TEST(PlaceStatus, GoesIntoABlackBandWhereOneHoldsItAndOverThePictureWhereNone) {
  struct Case {
    const char* name;
    int output_width, output_height;
    std::vector<int> columns;
    std::vector<NoticePlace> places;
  };
  const Case cases[] = {
      // Bands of 240 beside a picture 2.25 times 480 tall: twice the font, centred in the left band.
      {"wide screen", 1920, 1080, {10}, {{(240 - 160) / 2, 8, 2, false}}},
      // 20 columns at twice the font are 320 wide, more than the band: once the font.
      {"wide screen, a long notice", 1920, 1080, {20}, {{(240 - 160) / 2, 8, 1, false}}},
      // Every line in the band, one under the other, left-aligned on the widest.
      {"wide screen, three lines", 1920, 1080, {10, 6, 8}, {{40, 8, 2, false}, {40, 8 + 32, 2, false}, {40, 8 + 64, 2, false}}},
      // 120 above a picture of 1280 x 960: in the band above, level with the picture's left edge.
      {"tall window", 1280, 1200, {10}, {{8, (120 - 32) / 2, 2, false}}},
      // The program's own window: a band of 32 above and one below, a line in each.
      {"bands above and below", 640, 480 + 2 * 32, {20, 20}, {{8, (32 - 16) / 2, 1, false}, {8, 32 + 480 + 8, 1, false}}},
      {"more lines than the bands hold", 640, 480 + 2 * 32, {20, 20, 20}, {{8, 8, 1, false}, {8, 520, 1, false}}},
      // A band of 20 holds no 16 rows and two margins of 8.
      {"band too thin", 1280, 1000, {10}, {{8, 20 + 8, 2, true}}},
      {"no band at all", 1280, 960, {10}, {{8, 8, 2, true}}},
      {"a small window, no band", 640, 480, {10, 12}, {{8, 8, 1, true}, {8, 8 + 20, 1, true}}},
  };
  for (const Case& c : cases) {
    const PictureRect shown = LayOutPicture(640, 480, c.output_width, c.output_height).shown;
    EXPECT_EQ(PlaceStatus(shown, c.output_width, c.output_height, c.columns), c.places) << c.name;
  }
}

TEST(WindowHeightWithBands, AddsTheBandsWhereTheDesktopHasRoomForThem) {
  EXPECT_EQ(WindowHeightWithBands(2, 1050), 960 + 64);
  EXPECT_EQ(WindowHeightWithBands(2, 1000), 1000);  // thinner bands: the lines go over the picture
  EXPECT_EQ(WindowHeightWithBands(2, 960), 960);
  EXPECT_EQ(WindowHeightWithBands(1, 600), 480 + 64);
}

TEST(DefaultWindowScale, IsTwiceUnlessTheDesktopIsSmaller) {
  EXPECT_EQ(DefaultWindowScale(1920, 1050), 2);
  EXPECT_EQ(DefaultWindowScale(3840, 2100), 2);
  EXPECT_EQ(DefaultWindowScale(1280, 960), 2);
  EXPECT_EQ(DefaultWindowScale(1366, 738), 1);
  EXPECT_EQ(DefaultWindowScale(1279, 1200), 1);
  EXPECT_EQ(DefaultWindowScale(600, 400), 1);
}

TEST(ToArgb, ShowsEachComponentAsItsShareOf63) {
  EXPECT_EQ(ToArgb({0, 0, 0}), 0xFF000000u);
  EXPECT_EQ(ToArgb({63, 63, 63}), 0xFFFFFFFFu);
  EXPECT_EQ(ToArgb({42, 21, 0}), 0xFFAA5500u);  // 42 / 63 of 255 = 170, 21 / 63 = 85
  EXPECT_EQ(ToArgb({1, 32, 62}), 0xFF0482FBu);  // 4.05, 129.52 and 250.95 of 255, rounded
}

}  // namespace
}  // namespace vingurkas
