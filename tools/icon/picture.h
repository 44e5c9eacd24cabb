#pragma once
// A true-color picture and the two things the icon needs done to a screen shot:
// cutting a square out of it and scaling that square to each icon size.
#include <cstdint>
#include <vector>

namespace vingurkas::tools {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row-major

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
  Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The part of `picture` inside `area`; throws std::out_of_range when `area` is empty or
// reaches outside the picture.
Picture Crop(const Picture& picture, const Rect& area);

// `picture` scaled to width x height. Each new pixel is the average of the old pixels
// under it, weighted by how much of it each covers, so a whole-number enlargement keeps
// the screen's hard pixel edges and a reduction blends rather than drops pixels.
// Throws std::invalid_argument for a size below 1 or an empty picture.
Picture Resize(const Picture& picture, int width, int height);

}  // namespace vingurkas::tools
