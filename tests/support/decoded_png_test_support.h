#pragma once
// Reads a PNG back with libpng, untransformed, so a test sees exactly what the file
// holds: its header, its PLTE and the raw palette index of every pixel.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vingurkas::testing {

struct DecodedPng {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  std::vector<png_color> palette;
  std::vector<png_byte> indices;  // row-major
  png_byte At(png_uint_32 x, png_uint_32 y) const { return indices[y * width + x]; }
};

namespace detail {

// libpng jumps back to the setjmp on a bad file, so only C objects live here.
inline bool ReadPng(std::FILE* file, DecodedPng& out, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  out.color_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries) != 0) out.palette.assign(palette, palette + entries);
  out.indices.resize(static_cast<std::size_t>(png_get_rowbytes(png, info)) * out.height);
  rows.resize(out.height);
  for (png_uint_32 y = 0; y < out.height; ++y) rows[y] = out.indices.data() + y * png_get_rowbytes(png, info);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace detail

// Whether a decoded shot is what every shot must be: 8-bit indexed, of the mode's size,
// with the mode's number of palette entries.
inline ::testing::AssertionResult IsIndexedShot(const DecodedPng& png, png_uint_32 width, png_uint_32 height,
                                                std::size_t palette_entries) {
  if (png.width != width || png.height != height || png.bit_depth != 8 || png.color_type != PNG_COLOR_TYPE_PALETTE ||
      png.palette.size() != palette_entries) {
    return ::testing::AssertionFailure() << png.width << " x " << png.height << ", depth " << png.bit_depth
                                         << ", color type " << png.color_type << ", " << png.palette.size()
                                         << " palette entries";
  }
  return ::testing::AssertionSuccess();
}

inline std::optional<DecodedPng> DecodePng(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  DecodedPng decoded;
  std::vector<png_bytep> rows;
  const bool read = detail::ReadPng(file, decoded, rows);
  std::fclose(file);
  if (!read) return std::nullopt;
  return decoded;
}

}  // namespace vingurkas::testing
