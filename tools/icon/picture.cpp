/*
 * Cuts and scales RGB pictures. Crop copies a rectangle; Resize averages, for each new pixel, the
 * old pixels it covers, with weights that SharesAlong works out once for each axis. Both return a
 * new picture and throw on sizes they cannot serve before any pixel is read.
 */
#include "picture.h"

#include <algorithm>
#include <stdexcept>

namespace vingurkas::tools {

namespace {

struct Share {
  int source = 0;
  std::uint64_t weight = 0;
};

// For each new pixel along one axis, the old pixels it covers and by how much. Lengths
// are counted in units of 1/(old * new) of the axis, so every overlap is a whole number
// and the result does not depend on floating-point rounding.
std::vector<std::vector<Share>> SharesAlong(int old_length, int new_length) {
  std::vector<std::vector<Share>> shares(new_length);
  for (int n = 0; n < new_length; ++n) {
    // With old 3 and new 2 the axis has 6 units: new pixel 0 spans 0 to 3 and takes old pixel 0 by
    // 2 and old pixel 1 by 1. The weights of each new pixel add up to old_length.
    const std::int64_t begin = static_cast<std::int64_t>(n) * old_length;
    const std::int64_t end = begin + old_length;
    // Starts at the old pixel that holds begin, which skips those wholly before it.
    for (int o = static_cast<int>(begin / new_length); o < old_length; ++o) {
      const std::int64_t o_begin = static_cast<std::int64_t>(o) * new_length;
      const std::int64_t o_end = o_begin + new_length;
      if (o_begin >= end) break;
      const std::int64_t overlap = std::min(end, o_end) - std::max(begin, o_begin);
      if (overlap > 0) shares[n].push_back({o, static_cast<std::uint64_t>(overlap)});
    }
  }
  return shares;
}

}  // namespace

Picture Crop(const Picture& picture, const Rect& area) {
  // An area that ends exactly on the right or bottom edge still fits.
  if (area.width < 1 || area.height < 1 || area.x < 0 || area.y < 0 || area.x + area.width > picture.width ||
      area.y + area.height > picture.height) {
    throw std::out_of_range("the crop " + std::to_string(area.width) + "x" + std::to_string(area.height) + " at " +
                            std::to_string(area.x) + "," + std::to_string(area.y) + " does not fit in " +
                            std::to_string(picture.width) + "x" + std::to_string(picture.height));
  }
  Picture out(area.width, area.height);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) out.At(x, y) = picture.At(area.x + x, area.y + y);
  }
  return out;
}

Picture Resize(const Picture& picture, int width, int height) {
  if (width < 1 || height < 1) throw std::invalid_argument("an icon size must be at least 1 x 1");
  if (picture.width < 1 || picture.height < 1) throw std::invalid_argument("cannot scale an empty picture");
  const auto across = SharesAlong(picture.width, width);
  const auto down = SharesAlong(picture.height, height);
  // Each new pixel covers old_width * old_height square units.
  const std::uint64_t area = static_cast<std::uint64_t>(picture.width) * picture.height;
  Picture out(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint64_t r = 0, g = 0, b = 0;
      for (const Share& row : down[y]) {
        for (const Share& column : across[x]) {
          // Row and column weights multiply to the overlap's area, in the same units as area
          // above.
          const std::uint64_t weight = row.weight * column.weight;
          const Rgb& pixel = picture.At(column.source, row.source);
          r += weight * pixel.r;
          g += weight * pixel.g;
          b += weight * pixel.b;
        }
      }
      // Adding half the divisor rounds to nearest: sum 23 over area 2 gives (23 + 1) / 2 = 12. As
      // the weights add up to area, the result cannot exceed 255.
      const auto average = [&](std::uint64_t sum) { return static_cast<std::uint8_t>((sum + area / 2) / area); };
      out.At(x, y) = {average(r), average(g), average(b)};
    }
  }
  return out;
}

}  // namespace vingurkas::tools
