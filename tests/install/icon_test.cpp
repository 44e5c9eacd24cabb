// The icon tool: cutting the square out of a shot, scaling it, and its PNG files.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/scratch_dir.h"
#include "picture.h"
#include "png_file.h"

namespace vingurkas::tools {
namespace {

using vingurkas::testing::ReadWholeFile;
using vingurkas::testing::ScratchDir;

Rgb Grey(std::uint8_t level) { return {level, level, level}; }

// A picture whose every pixel tells where it is: red is x, green is y.
Picture Gradient(int width, int height) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.At(x, y) = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
  }
  return picture;
}

// One row of greys.
Picture Row(const std::vector<std::uint8_t>& levels) {
  Picture picture(static_cast<int>(levels.size()), 1);
  for (std::size_t x = 0; x < levels.size(); ++x) picture.At(static_cast<int>(x), 0) = Grey(levels[x]);
  return picture;
}

std::vector<std::uint8_t> Levels(const Picture& row) {
  std::vector<std::uint8_t> levels;
  for (int x = 0; x < row.width; ++x) levels.push_back(row.At(x, 0).r);
  return levels;
}

TEST(IconPicture, CropTakesThePixelsOfItsSquareAndRefusesOneOutside) {
  const Picture shot = Gradient(320, 200);
  const Picture square = Crop(shot, {40, 28, 64, 64});
  ASSERT_EQ(square.width, 64);
  ASSERT_EQ(square.height, 64);
  EXPECT_EQ(square.At(0, 0), (Rgb{40, 28, 7}));
  EXPECT_EQ(square.At(63, 63), (Rgb{103, 91, 7}));
  EXPECT_EQ(Crop(shot, {256, 136, 64, 64}).At(63, 63), shot.At(319, 199));

  const Rect outside[] = {{-1, 0, 8, 8}, {0, -1, 8, 8}, {313, 0, 8, 8}, {0, 193, 8, 8}, {0, 0, 0, 0}, {0, 0, 321, 1}};
  for (const Rect& area : outside) {
    EXPECT_THROW(Crop(shot, area), std::out_of_range) << area.x << "," << area.y << " " << area.width;
  }
}

TEST(IconPicture, WholeEnlargementsKeepHardPixelEdges) {
  Picture two(2, 2);
  two.At(0, 0) = {255, 0, 0};
  two.At(1, 0) = {0, 255, 0};
  two.At(0, 1) = {0, 0, 255};
  two.At(1, 1) = Grey(255);
  const Picture eight = Resize(two, 8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(eight.At(x, y), two.At(x / 4, y / 4)) << x << "," << y;
  }
}

TEST(IconPicture, ReductionsAverageThePixelsUnderEachNewPixelByTheirShare) {
  struct Case {
    std::vector<std::uint8_t> row;
    int width;
    std::vector<std::uint8_t> scaled;
  };
  const Case cases[] = {
      {{0, 100, 200, 250}, 2, {50, 225}},
      {{0, 255}, 1, {128}},                     // 127.5 rounds up
      {{0, 90, 180}, 2, {30, 150}},             // (2*0 + 90) / 3, (90 + 2*180) / 3
      {{0, 30, 60, 90, 120}, 3, {12, 60, 108}}, // (3*0 + 2*30) / 5, (30 + 3*60 + 90) / 5, ...
      {{0, 90}, 3, {0, 45, 90}},                // an enlargement by 3/2 blends the middle
  };
  for (const Case& c : cases) EXPECT_EQ(Levels(Resize(Row(c.row), c.width, 1)), c.scaled);
}

TEST(IconPicture, AnEvenColorStaysEvenAtEveryIconSize) {
  Picture square(64, 64);
  for (Rgb& pixel : square.pixels) pixel = {201, 13, 77};
  for (int size : {16, 24, 32, 48, 64, 128, 256, 7, 100}) {
    const Picture icon = Resize(square, size, size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    for (const Rgb& pixel : icon.pixels) ASSERT_EQ(pixel, (Rgb{201, 13, 77})) << size;
  }
  EXPECT_THROW(Resize(square, 0, 4), std::invalid_argument);
  EXPECT_THROW(Resize(Picture(), 4, 4), std::invalid_argument);
}

// Writes a 2 x 1 indexed PNG the way the game's shots are written.
void WriteIndexedPng(const std::string& path, const std::vector<png_color>& palette,
                     const std::vector<png_byte>& indices) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(indices.size()), 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  png_write_row(png, indices.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

TEST(IconPng, AnIndexedShotIsReadAsTheColorsOfItsPalette) {
  ScratchDir dir;
  WriteIndexedPng(dir / "shot.png", {{0, 0, 0}, {252, 84, 84}, {84, 252, 252}}, {2, 1});
  const Picture read = ReadPng(dir / "shot.png");
  ASSERT_EQ(read.width, 2);
  ASSERT_EQ(read.height, 1);
  EXPECT_EQ(read.At(0, 0), (Rgb{84, 252, 252}));
  EXPECT_EQ(read.At(1, 0), (Rgb{252, 84, 84}));
}

TEST(IconPng, AWrittenIconReadsBackTheSameAndItsBytesNeverChange) {
  ScratchDir dir;
  const Picture icon = Gradient(48, 48);
  WritePng(dir / "first.png", icon);
  WritePng(dir / "second.png", icon);
  const Picture read = ReadPng(dir / "first.png");
  EXPECT_EQ(read.width, 48);
  EXPECT_EQ(read.height, 48);
  EXPECT_EQ(read.pixels, icon.pixels);
  EXPECT_EQ(ReadWholeFile(dir / "first.png"), ReadWholeFile(dir / "second.png"));
}

TEST(IconPng, UnreadableAndUnwritableFilesAreNamed) {
  ScratchDir dir;
  const std::string not_png = dir.Write("not.png", "GIF89a and then some");
  const std::string missing = dir / "missing.png";
  const std::string no_dir = dir / "no/such/dir/icon.png";
  const auto message = [](auto&& action) {
    try {
      action();
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_TRUE(message([&] { ReadPng(not_png); }).starts_with(not_png + " is not a readable PNG: "))
      << message([&] { ReadPng(not_png); });
  EXPECT_EQ(message([&] { ReadPng(missing); }), "cannot open " + missing);
  EXPECT_EQ(message([&] { WritePng(no_dir, Gradient(2, 2)); }), "cannot write " + no_dir);
}

}  // namespace
}  // namespace vingurkas::tools
