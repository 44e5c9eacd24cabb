#include "host/png_shot.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "host/output_file.h"

namespace vingurkas {

std::optional<ShotImage> CaptureShot(const Display& display) {
  if (display.width <= 0 || display.height <= 0) return std::nullopt;
  ShotImage image;
  image.width = display.width;
  image.height = display.height;
  const auto pixel_count = static_cast<std::size_t>(display.width) * static_cast<std::size_t>(display.height);
  image.indices.assign(display.pixels.begin(), display.pixels.begin() + static_cast<std::ptrdiff_t>(pixel_count));
  // The size tells the mode even after the end, when the mode is text again but the
  // last picture stays: 320 x 200 is the 256-color mode, 640 x 480 the 16-color one.
  const std::size_t entries = display.width == 320 ? 256 : 16;
  image.palette.assign(display.palette.begin(), display.palette.begin() + static_cast<std::ptrdiff_t>(entries));
  return image;
}

namespace {

struct PngFailure {
  char message[256] = "the PNG encoder failed";
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by jumping back to the setjmp here, so nothing with a
// destructor may live in this function.
bool EncodePng(std::FILE* file, const ShotImage& image, const png_color* palette, int palette_size,
               png_bytep* rows, PngFailure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, palette_size);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::string> WritePngShot(const std::string& path, const ShotImage& image) {
  std::vector<png_color> palette;
  for (const PaletteEntry& entry : image.palette) {
    const EightBitColor color = ToEightBit(entry);
    palette.push_back({color.red, color.green, color.blue});
  }
  std::vector<png_bytep> rows;
  // libpng takes rows as writable pointers but only reads them.
  auto* pixels = const_cast<std::uint8_t*>(image.indices.data());
  for (int y = 0; y < image.height; ++y) rows.push_back(pixels + static_cast<std::size_t>(y) * image.width);

  return WriteOutputFile(path, "shot", [&](std::FILE* file) -> std::optional<std::string> {
    PngFailure failure;
    if (EncodePng(file, image, palette.data(), static_cast<int>(palette.size()), rows.data(), failure)) {
      return std::nullopt;
    }
    return std::string(failure.message);
  });
}

}  // namespace vingurkas
