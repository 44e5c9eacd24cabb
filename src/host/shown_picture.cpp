/*
 * Keeps a copy of what was last shown and compares a display with it, cheapest checks first. In
 * text mode the mode alone decides.
 */
#include "host/shown_picture.h"

#include <algorithm>

namespace vingurkas {

namespace {

// A text-mode screen is shown black, whatever its pixels and palette hold.
bool ShowsPixels(const Display& display) { return display.mode != ScreenMode::Text; }

std::size_t PixelCount(const Display& display) {
  return ShowsPixels(display) ? static_cast<std::size_t>(display.width) * display.height : 0;
}

}  // namespace

bool ShownPicture::Matches(const Display& display) const {
  if (!remembered_ || display.mode != mode_) return false;
  if (!ShowsPixels(display)) return true;
  // Equal sizes are checked before the pixels, so the comparison reads no more of the display's
  // pixels than Remember copied.
  return display.width == width_ && display.height == height_ && display.palette == palette_ &&
         std::equal(pixels_.begin(), pixels_.end(), display.pixels.begin());
}

void ShownPicture::Remember(const Display& display) {
  remembered_ = true;
  mode_ = display.mode;
  width_ = display.width;
  height_ = display.height;
  // The count is 0 in text mode, which leaves no pixels stored.
  pixels_.assign(display.pixels.begin(), display.pixels.begin() + static_cast<std::ptrdiff_t>(PixelCount(display)));
  palette_ = display.palette;
}

}  // namespace vingurkas
