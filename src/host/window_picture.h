#pragma once
// The window and what it shows: the display's picture through its palette, as a 4:3
// picture letterboxed in black. 640 x 480 has square pixels; 320 x 200 is stretched, each
// pixel 1.2 times as tall as wide. Pixels are first repeated a whole number of times
// (nearest neighbour, so every row and column of a pixel is as wide as the next), then
// the result is scaled smoothly to the size shown.
#include <cstdint>
#include <memory>
#include <string>

#include "services/display.h"

namespace vingurkas {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

struct PictureLayout {
  PictureRect shown;      // where the picture goes in the output
  int repeated_width = 0;  // the picture after whole-multiple repetition
  int repeated_height = 0;
  // The repetition is already the size shown; the smooth stage is left out.
  bool OnePass() const { return repeated_width == shown.width && repeated_height == shown.height; }
};

PictureLayout LayOutPicture(int picture_width, int picture_height, int output_width, int output_height);

// The window's default size: the largest whole multiple of 640 x 480, at most 2, that
// fits the desktop's usable area (never less than 1).
int DefaultWindowScale(int desktop_width, int desktop_height);

// A palette entry as 0xAARRGGBB; 6-bit components become 8-bit, v / 63 of full.
std::uint32_t ToArgb(const PaletteEntry& entry);

struct WindowOptions {
  int scale = 0;  // multiple of 640 x 480; 0 picks DefaultWindowScale
  bool fullscreen = false;
};

class WindowPicture {
 public:
  // Opens the window; null with the reason in `error` when there is no display.
  static std::unique_ptr<WindowPicture> Open(const WindowOptions& options, std::string& error);
  ~WindowPicture();
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  // Shows the display as it is now (black before the first graphics mode and after the end).
  void Show(const Display& display);
  void ToggleFullScreen();
  // The display's refresh rate; 60 when the system does not say.
  int RefreshHz() const;

 private:
  struct Impl;
  explicit WindowPicture(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vingurkas
