#pragma once
// What the screen tests share: a host that watches the machine and feeds it keys, and
// checks of text cells and pixel sets against the fonts and the palette.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/font.h"
#include "services/services.h"
#include "support/host_test_support.h"

namespace vingurkas::testing {

// A host that stops the run at a time limit and can also
// - call `watch` at every charge of virtual time (`watch_every_charge`), so a test sees
//   the machine between any two service calls;
// - type the keys of `script` one at a time, each once the previous one has been read.
class WatchingHost final : public HostLink {
 public:
  explicit WatchingHost(double limit_seconds = 600.0) : limit_(Seconds(limit_seconds)) {}

  void Sync(Machine& machine, SyncReason reason) override {
    if (reason != SyncReason::TimeMark) return;
    if (watch) watch(machine);
    if (!script.empty() && machine.keyboard.buffer.empty() && machine.keyboard.arriving.empty()) {
      DeliverKey(machine, machine.Now(), script.front());
      script.pop_front();
    }
    if (watch_every_charge) machine.SetSyncMark(machine.Now() + 1);
    if (machine.Now() >= limit_) machine.Stop();
  }

  std::function<void(Machine&)> watch;
  bool watch_every_charge = false;
  std::deque<Key> script;

 private:
  VirtualTime limit_;
};

struct WatchedMachine {
  explicit WatchedMachine(TimeOfDay start = {}, double limit_seconds = 600.0)
      : host(limit_seconds), machine(start, &host) {}
  WatchingHost host;
  Machine machine;
};

// The time of day `seconds` (to the hundredth) before midnight.
inline TimeOfDay TimeBeforeMidnight(double seconds) {
  const int hundredths = 8640000 - static_cast<int>(seconds * 100 + 0.5);
  return TimeOfDayFromHundredths(static_cast<std::uint64_t>(hundredths));
}

inline std::deque<Key> Repeated(Key key, int count) { return std::deque<Key>(static_cast<std::size_t>(count), key); }

inline std::vector<Key> Times(Key key, int count) { return std::vector<Key>(static_cast<std::size_t>(count), key); }

inline std::vector<Key> operator+(std::vector<Key> keys, const std::vector<Key>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// The play field as a dialogue or the tile wipe finds it after Esc: mode 12, the 80 x 60
// grid, and color 9 everywhere.
inline void ShowPlayField(Machine& machine) {
  SetScreenMode(machine, 12);
  SetTextGrid(machine, 80, 60);
  FillBox(machine, 0, 0, 639, 479, 9);
}

inline const Key kRightArrow = Key::Extended(77);
inline const Key kLeftArrow = Key::Extended(75);
inline const Key kUpArrow = Key::Extended(72);
inline const Key kDownArrow = Key::Extended(80);
inline const Key kF1 = Key::Extended(59);
inline const Key kEnterKey = Key::Ordinary(13);
inline const Key kEscKey = Key::Ordinary(27);

using Pixel = std::pair<int, int>;  // (x, y)
using PixelSet = std::set<Pixel>;

// The pixels the glyphs of `text` ink when printed from (row, column) in cells of
// `cell_height`.
inline PixelSet InkPixels(int cell_height, int row, int column, std::string_view text) {
  PixelSet ink;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<std::uint8_t>(text[i]);
    const std::uint8_t* glyph = cell_height == 16 ? Glyph8x16(code) : Glyph8x8(code);
    const int x0 = (column - 1 + static_cast<int>(i)) * kGlyphWidth;
    const int y0 = (row - 1) * cell_height;
    for (int y = 0; y < cell_height; ++y)
      for (int x = 0; x < kGlyphWidth; ++x)
        if ((glyph[y] & (0x80 >> x)) != 0) ink.insert({x0 + x, y0 + y});
  }
  return ink;
}

// Whether the cells from (row, column) on show `text` in `color`: glyph pixels in the
// color, every other pixel of the cells in 0.
inline ::testing::AssertionResult ShowsText(const Display& display, int row, int column, std::string_view text,
                                            ColorIndex color) {
  const int height = display.grid.cell_height;
  const PixelSet ink = InkPixels(height, row, column, text);
  const int x0 = (column - 1) * kGlyphWidth;
  const int y0 = (row - 1) * height;
  for (int y = y0; y < y0 + height; ++y) {
    for (int x = x0; x < x0 + kGlyphWidth * static_cast<int>(text.size()); ++x) {
      const int expected = ink.count({x, y}) == 1 ? color : 0;
      if (display.At(x, y) != expected) {
        return ::testing::AssertionFailure() << "\"" << text << "\" at row " << row << ", column " << column
                                             << ": pixel (" << x << ", " << y << ") is " << int{display.At(x, y)}
                                             << ", expected " << expected;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The pixels of the outline of a box with these corners.
inline PixelSet BoxOutline(int x1, int y1, int x2, int y2) {
  PixelSet outline;
  for (int x = x1; x <= x2; ++x) outline.insert({x, y1}), outline.insert({x, y2});
  for (int y = y1; y <= y2; ++y) outline.insert({x1, y}), outline.insert({x2, y});
  return outline;
}

// The pixels of `display` within the rectangle that hold `color`.
inline PixelSet PixelsOfColor(const Display& display, ColorIndex color, int x1 = 0, int y1 = 0, int x2 = -1,
                               int y2 = -1) {
  if (x2 < 0) x2 = display.width - 1;
  if (y2 < 0) y2 = display.height - 1;
  PixelSet pixels;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (display.At(x, y) == color) pixels.insert({x, y});
  return pixels;
}

// Every pixel of the screen that is not 0.
inline PixelSet LitPixels(const Display& display) {
  PixelSet lit;
  for (int y = 0; y < display.height; ++y)
    for (int x = 0; x < display.width; ++x)
      if (display.At(x, y) != 0) lit.insert({x, y});
  return lit;
}

}  // namespace vingurkas::testing
