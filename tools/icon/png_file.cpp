/*
 * Reads a PNG into a picture of 8-bit RGB pixels and writes such a picture back as a PNG. The
 * public functions own the file handle, the buffers and the error text, while the two helpers make
 * the libpng calls and report success as a bool. A libpng error jumps back into the helper, which
 * frees libpng's structures and returns false; only then does the caller throw, with the path and
 * the kept message.
 */
#include "png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vingurkas::tools {

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng's own message for what went wrong, kept for the exception instead of printed.
struct PngMessage {
  char text[200] = "";
};

// libpng requires that an error handler does not return, hence the jump at the end. A message
// longer than 199 characters is cut to fit.
void KeepMessage(png_structp png, png_const_charp message) {
  auto* kept = static_cast<PngMessage*>(png_get_error_ptr(png));
  std::snprintf(kept->text, sizeof kept->text, "%s", message);
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp back to the setjmp, so these two functions keep no
// C++ object with a destructor between the setjmp and libpng's calls.
bool DecodeRgb(std::FILE* file, Picture& out, std::vector<png_byte>& bytes, std::vector<png_bytep>& rows,
               PngMessage& message) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, KeepMessage, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // Palettes and low-depth grey are expanded, 16-bit samples cut to 8, alpha removed and grey
  // tripled, which leaves three bytes per pixel. png_read_update_info has to follow, or
  // png_get_rowbytes would still describe the stored format.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  bytes.resize(row_bytes * out.height);
  rows.resize(out.height);
  // The pointers lead into bytes, so it must not be resized after this. With 5 pixels to a row,
  // row_bytes is 15 and row 2 starts at byte 30.
  for (int y = 0; y < out.height; ++y) rows[y] = bytes.data() + y * row_bytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool EncodeRgb(std::FILE* file, const Picture& picture, std::vector<png_bytep>& rows, PngMessage& message) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, KeepMessage, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

static_assert(sizeof(Rgb) == 3, "a picture's pixels are handed to libpng as packed RGB rows");

Picture ReadPng(const std::string& path) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::runtime_error("cannot open " + path);
  Picture picture;
  std::vector<png_byte> bytes;
  std::vector<png_bytep> rows;
  PngMessage message;
  if (!DecodeRgb(file.get(), picture, bytes, rows, message)) {
    throw std::runtime_error(path + " is not a readable PNG: " + message.text);
  }
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  }
  return picture;
}

void WritePng(const std::string& path, const Picture& picture) {
  // Tested before fopen, since opening with "wb" already empties an existing file.
  if (picture.width < 1 || picture.height < 1) throw std::runtime_error("cannot write an empty picture to " + path);
  // The row pointers libpng takes are not const, so they point into a copy that lives until
  // encoding is done.
  Picture copy = picture;
  std::vector<png_bytep> rows(copy.height);
  for (int y = 0; y < copy.height; ++y) rows[y] = reinterpret_cast<png_bytep>(&copy.At(0, y));
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path);
  PngMessage message;
  const bool encoded = EncodeRgb(file.get(), copy, rows, message);
  if (!encoded) {
    std::fclose(file.release());
    throw std::runtime_error("cannot write " + path + ": " + message.text);
  }
  // Closing flushes the buffered bytes, so a full disk may show only here, and the deleter would
  // discard that result. release() prevents a second close.
  if (std::fclose(file.release()) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace vingurkas::tools
