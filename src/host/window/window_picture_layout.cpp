/*
 * Works out where the picture and the lines beside it go, and turns palette pixels into texels,
 * without calling SDL. The layout decides for each axis whether pixels are repeated, mixed here or
 * left to the renderer, and DrawTexture reads that decision back by comparing the texture's size
 * with the display's. The places for the lines are then sought in the black space that the same
 * shown rectangle leaves free. Nothing is kept between calls.
 */
#include <algorithm>
#include <array>

#include "host/window/window_picture.h"
#include "services/font.h"

namespace vingurkas {

PictureLayout LayOutPicture(int picture_width, int picture_height, int output_width, int output_height) {
  PictureLayout layout;
  // The largest 4:3 rectangle that fits, centred.
  PictureRect& shown = layout.shown;
  // Compares the output's shape with 4:3 by cross-multiplying, so no fraction is lost. A wider
  // output is limited by its height, any other by its width.
  if (output_width * 3 > output_height * 4) {
    shown.height = output_height;
    shown.width = (output_height * 4 + 1) / 3;
  } else {
    shown.width = output_width;
    shown.height = (output_width * 3 + 2) / 4;
  }
  // Keeps rounding from passing the output's edge, and an output of size 0 from giving an empty
  // rectangle.
  shown.width = std::max(1, std::min(shown.width, output_width));
  shown.height = std::max(1, std::min(shown.height, output_height));
  shown.x = (output_width - shown.width) / 2;
  shown.y = (output_height - shown.height) / 2;

  // The picture's sizes must not be 0 here. For 320 x 200 shown at 1280 x 960, the width is 4
  // times exactly, while 960 leaves 160 over 200, so only the rows are mixed.
  const bool mix_x = shown.width % picture_width != 0;
  const bool mix_y = shown.height % picture_height != 0;
  // A shrunk picture can't be mixed here, since a shown row could then cover more than the two
  // picture rows a tap can name.
  const bool shrunk = shown.width < picture_width || shown.height < picture_height;
  layout.smooth_on_renderer = (mix_x && mix_y) || shrunk;
  layout.texture_width = mix_x && !layout.smooth_on_renderer ? shown.width : picture_width;
  layout.texture_height = mix_y && !layout.smooth_on_renderer ? shown.height : picture_height;
  if (layout.smooth_on_renderer) {
    // Repeat each pixel at least as often as the final scale needs, so the smooth stage
    // only ever shrinks a little and stays crisp.
    const auto multiple = [](int shown_size, int size) { return std::max(1, (shown_size + size - 1) / size); };
    // For 320 x 200 shown at 1000 x 750, both multiples round up to 4: the pixels are repeated to
    // 1280 x 800 and then scaled down.
    layout.repeated_width = picture_width * multiple(shown.width, picture_width);
    layout.repeated_height = picture_height * multiple(shown.height, picture_height);
  }
  return layout;
}

std::vector<MixTap> MixTaps(int picture, int shown) {
  std::vector<MixTap> taps(static_cast<std::size_t>(shown));
  // Shown row i covers picture rows [i p / s, (i + 1) p / s); all in units of 1 / s.
  const auto p = static_cast<std::int64_t>(picture);
  // In 64 bits, so that the products below don't overflow.
  const auto s = static_cast<std::int64_t>(shown);
  for (std::int64_t i = 0; i < s; ++i) {
    const std::int64_t from = i * p;
    const std::int64_t first = from / s;
    const std::int64_t first_ends = (first + 1) * s;
    MixTap& tap = taps[static_cast<std::size_t>(i)];
    tap.first = static_cast<int>(first);
    // As shown >= picture, a row crosses at most one boundary; one that crosses none keeps the
    // full 256. The share is rounded to the nearest: with 200 rows over 960, row 4 spans 800 to
    // 1000 and crosses at 960, so 160 of its 200 units give 205. The last row ends exactly on the
    // last boundary, so first + 1 stays inside the picture.
    if ((i + 1) * p > first_ends) tap.first_share = static_cast<int>(((first_ends - from) * 512 + p) / (2 * p));
  }
  return taps;
}

namespace {

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int share_of_a) {
  if (share_of_a == 256) return a;
  const auto wa = static_cast<std::uint32_t>(share_of_a);
  const std::uint32_t wb = 256 - wa;
  // Red and blue are computed in one word. The weights add up to 256, so each sum fits in 16 bits
  // and blue can't carry into red; the mask then drops the fractions.
  const std::uint32_t red_blue = (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb) >> 8) & 0x00FF00FFu;
  const std::uint32_t green = (((a & 0x0000FF00u) * wa + (b & 0x0000FF00u) * wb) >> 8) & 0x0000FF00u;
  return 0xFF000000u | red_blue | green;
}

}  // namespace

void DrawTexture(const Display& display, const PictureLayout& layout, std::uint32_t* texels, int pitch) {
  std::array<std::uint32_t, 256> colors{};
  // Resolving the palette once leaves a plain lookup per pixel, and with 256 entries any 8-bit
  // pixel is a valid index.
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = ToArgb(display.palette[i]);
  const int width = display.width;
  const auto row_of = [&display, width](int y) { return &display.pixels[static_cast<std::size_t>(y) * width]; };
  const auto texture_row = [texels, pitch](int y) { return texels + static_cast<std::ptrdiff_t>(y) * pitch; };

  // A height unlike the display's means the rows are to be mixed. The layout must come from this
  // same display, and it never asks for both axes at once.
  if (layout.texture_height != display.height) {
    const std::vector<MixTap> taps = MixTaps(display.height, layout.texture_height);
    for (int y = 0; y < layout.texture_height; ++y) {
      const MixTap& tap = taps[static_cast<std::size_t>(y)];
      const std::uint8_t* upper = row_of(tap.first);
      // A full share reads no second row, which for the last picture row would lie past the end.
      const std::uint8_t* lower = tap.first_share == 256 ? upper : row_of(tap.first + 1);
      std::uint32_t* out = texture_row(y);
      for (int x = 0; x < width; ++x) out[x] = Mix(colors[upper[x]], colors[lower[x]], tap.first_share);
    }
    return;
  }
  if (layout.texture_width != width) {
    const std::vector<MixTap> taps = MixTaps(width, layout.texture_width);
    for (int y = 0; y < display.height; ++y) {
      const std::uint8_t* source = row_of(y);
      std::uint32_t* out = texture_row(y);
      for (int x = 0; x < layout.texture_width; ++x) {
        const MixTap& tap = taps[static_cast<std::size_t>(x)];
        const std::uint8_t right = tap.first_share == 256 ? source[tap.first] : source[tap.first + 1];
        out[x] = Mix(colors[source[tap.first]], colors[right], tap.first_share);
      }
    }
    return;
  }
  // Sizes are equal, so texels are copied one to one and any scaling is the renderer's.
  for (int y = 0; y < display.height; ++y) {
    const std::uint8_t* source = row_of(y);
    std::uint32_t* out = texture_row(y);
    for (int x = 0; x < width; ++x) out[x] = colors[source[x]];
  }
}

int DefaultWindowScale(int desktop_width, int desktop_height) {
  // Whole divisions round down: 1366 x 768 gives min(2, 1) = 1, and 3840 x 2160 gives 4, held to
  // 2.
  const int fits = std::min(desktop_width / 640, desktop_height / 480);
  return std::clamp(fits, 1, 2);
}

int WindowHeightWithBands(int scale, int desktop_height) {
  const int picture = 480 * scale;
  // The bands shrink before the picture does: at scale 2 a desktop 1000 high leaves 40 for both,
  // and one lower than 960 still gets the full 960.
  return std::max(picture, std::min(picture + 2 * kStatusBandHeight, desktop_height));
}

std::vector<NoticePlace> PlaceStatus(const PictureRect& shown, int output_width, int output_height,
                                     const std::vector<int>& columns) {
  constexpr int kMargin = 8;
  std::vector<NoticePlace> places;
  if (columns.empty()) return places;
  const int count = static_cast<int>(columns.size());
  const int widest = *std::max_element(columns.begin(), columns.end());
  const int preferred = std::max(1, shown.height / 480);
  const PictureRect sides[] = {
      {0, 0, shown.x, output_height},                                                     // left
      {shown.x + shown.width, 0, output_width - shown.x - shown.width, output_height},  // right
  };
  for (int scale = preferred; scale >= 1; --scale) {
    const int width = widest * kGlyphWidth * scale;
    const int height = count * 16 * scale;
    for (const PictureRect& band : sides) {
      // A large text beside the picture is tried before a smaller one, left before right. In 1920
      // x 1080 the side bands are 240 wide: 20 characters need 336 at scale 2, but 176 at scale 1,
      // which fits.
      if (width + 2 * kMargin > band.width || height + 2 * kMargin > band.height) continue;
      for (int i = 0; i < count; ++i) places.push_back({band.x + (band.width - width) / 2, band.y + kMargin + i * 16 * scale, scale, false});
      return places;
    }
  }
  const PictureRect above{0, 0, output_width, shown.y};
  const PictureRect below{0, shown.y + shown.height, output_width, output_height - shown.y - shown.height};
  // How many lines a band holds at `scale`, each centred in the band's height.
  const auto rows = [&](const PictureRect& band, int scale) {
    if (widest * kGlyphWidth * scale + 2 * kMargin > band.width) return 0;
    // A band thinner than its two margins would give a negative count. One 32 high holds a single
    // line at scale 1 and none at scale 2.
    return std::max(0, (band.height - 2 * kMargin) / (16 * scale));
  };
  for (int scale = preferred; scale >= 1; --scale) {
    const int above_rows = rows(above, scale);
    const int below_rows = rows(below, scale);
    // A smaller scale is tried as long as lines would be left out; at scale 1 what fits is
    // accepted.
    if (above_rows + below_rows < count && scale > 1) continue;
    if (above_rows + below_rows == 0) break;
    const auto fill = [&](const PictureRect& band, int band_rows) {
      // The lines placed so far tell where this band takes over, so the one below continues after
      // the one above.
      const int taken = std::min(band_rows, count - static_cast<int>(places.size()));
      const int top = band.y + (band.height - taken * 16 * scale) / 2;
      for (int i = 0; i < taken; ++i) places.push_back({shown.x + kMargin, top + i * 16 * scale, scale, false});
    };
    fill(above, above_rows);
    fill(below, below_rows);
    return places;
  }
  // Shrinks until the widest line fits inside the picture; at scale 1 it is placed even if it
  // doesn't.
  int scale = preferred;
  while (scale > 1 && widest * kGlyphWidth * scale + 2 * kMargin > shown.width) --scale;
  for (int i = 0; i < count; ++i) places.push_back({shown.x + kMargin, shown.y + kMargin + i * 20 * scale, scale, true});
  return places;
}

std::uint32_t ToArgb(const PaletteEntry& entry) {
  const EightBitColor color = ToEightBit(entry);
  return 0xFF000000u | std::uint32_t{color.red} << 16 | std::uint32_t{color.green} << 8 | std::uint32_t{color.blue};
}

}  // namespace vingurkas
