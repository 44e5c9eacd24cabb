// The controllers' notice as the window shows it: SDL's dummy display with its software
// renderer, whose output can be read back after each picture.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/window/window_picture.h"
#include "services/machine.h"
#include "support/host_test_support.h"

namespace vingurkas {
namespace {

struct Output {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  std::uint32_t At(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

class WindowNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    picture_ = WindowPicture::Open(WindowOptions{1, false}, error);
    ASSERT_NE(picture_, nullptr) << error;
    // The one window there is; its renderer is the one the picture draws with.
    window_ = SDL_GetWindowFromID(1);
    ASSERT_NE(window_, nullptr);
    // The game's play field in one colour (blue), nothing white.
    SetScreenMode(machine_.machine, 12);
    FillBox(machine_.machine, 0, 0, 639, 479, 1);
  }
  void TearDown() override {
    picture_.reset();
    SDL_Quit();
    unsetenv("SDL_VIDEODRIVER");
  }

  Output Shown(std::vector<WindowPicture::Line> lines) {
    picture_->Show(machine_.machine.display, lines);
    SDL_Renderer* renderer = SDL_GetRenderer(window_);
    Output out;
    SDL_GetRendererOutputSize(renderer, &out.width, &out.height);
    out.argb.resize(static_cast<std::size_t>(out.width) * out.height);
    EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.argb.data(), out.width * 4), 0)
        << SDL_GetError();
    return out;
  }

  // The white pixels' bounding box, as x, y, width, height; all 0 for none.
  static PictureRect WhiteBox(const Output& out) {
    int left = out.width, top = out.height, right = -1, bottom = -1;
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        if (out.At(x, y) != 0xFFFFFFFFu) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
  }

  testing::TestMachine machine_;
  std::unique_ptr<WindowPicture> picture_;
  SDL_Window* window_ = nullptr;
};

bool Inside(const PictureRect& inner, const PictureRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

TEST_F(WindowNotice, StandsInTheBlackBesideThePictureAndLeavesThePictureWhole) {
  SDL_SetWindowSize(window_, 960, 480);
  const Output with = Shown({{"Pultelis 2"}});
  ASSERT_EQ(with.width, 960);
  const PictureRect picture = LayOutPicture(640, 480, 960, 480).shown;  // x 160 .. 799
  const NoticePlace place = PlaceStatus(picture, 960, 480, {10}).at(0);
  const PictureRect text = WhiteBox(with);
  ASSERT_GT(text.width, 0) << "no notice shown";
  EXPECT_TRUE(Inside(text, {place.x, place.y, 10 * 8 * place.scale, 16 * place.scale}));
  EXPECT_LT(text.x + text.width, picture.x) << "the notice reaches into the picture";
  // The picture itself is whole: blue to its edges.
  EXPECT_EQ(with.At(picture.x, 0), 0xFF0000AAu);
  EXPECT_EQ(with.At(picture.x + picture.width - 1, 479), 0xFF0000AAu);

  const Output without = Shown({});
  EXPECT_EQ(WhiteBox(without).width, 0) << "the notice outlives its moment";
}

TEST_F(WindowNotice, AtTheWindowsOwnSizeTheLinesStandInBandsAboveAndBelowThePicture) {
  // What the window says online: its seat above the picture, what goes on below.
  const Output out = Shown({{"Seat 1 of 3: red runner", 0xFFFF5555u}, {"waiting for seat 2"}});
  ASSERT_EQ(out.width, 640);
  ASSERT_EQ(out.height, 480 + 2 * kStatusBandHeight);
  const PictureRect picture = LayOutPicture(640, 480, out.width, out.height).shown;
  ASSERT_EQ(picture.y, kStatusBandHeight);
  const PictureRect below = WhiteBox(out);
  ASSERT_GT(below.width, 0) << "the second line is not shown";
  EXPECT_GE(below.y, picture.y + picture.height);
  int red_rows_above = 0;
  for (int y = 0; y < picture.y; ++y) red_rows_above += std::count(&out.argb[y * out.width], &out.argb[(y + 1) * out.width], 0xFFFF5555u) > 0;
  EXPECT_GT(red_rows_above, 8) << "the seat line, in its runner's colour, is not above the picture";
  // The picture itself is whole: blue to its corners.
  EXPECT_EQ(out.At(picture.x, picture.y), 0xFF0000AAu);
  EXPECT_EQ(out.At(picture.x + picture.width - 1, picture.y + picture.height - 1), 0xFF0000AAu);
  for (int x = 0; x < 640; ++x) ASSERT_EQ(out.At(x, picture.y + 8), 0xFF0000AAu) << x;
}

TEST_F(WindowNotice, GoesOverThePicturesCornerOnBlackWhenThereIsNoRoomBesideIt) {
  SDL_SetWindowSize(window_, 640, 480);
  const Output out = Shown({{"Pultelis 1 atjungtas"}});
  ASSERT_EQ(out.width, 640);
  const PictureRect text = WhiteBox(out);
  ASSERT_GT(text.width, 0) << "no notice shown";
  EXPECT_LT(text.x, 40);
  EXPECT_LT(text.y, 40);
  EXPECT_EQ(out.At(text.x - 1, text.y), 0xFF000000u) << "black behind the notice";
  EXPECT_EQ(out.At(639, 479), 0xFF0000AAu) << "the rest of the picture as it was";
  EXPECT_EQ(out.At(text.x + text.width + 20, text.y), 0xFF0000AAu);
}

}  // namespace
}  // namespace vingurkas
