#pragma once
// The window and what it shows: the display's picture through its palette, as a 4:3
// picture letterboxed in black. 640 x 480 has square pixels; 320 x 200 is stretched, each
// pixel 1.2 times as tall as wide.
//
// Pixels stay crisp and even: along an axis whose scale is a whole number, each pixel
// is repeated that many times; along one whose scale is not, each shown row (or column)
// takes the one or two picture rows it covers, mixed by how much of it each covers, so
// every picture row gets the same share of the screen and only its edges are soft.
// Repetition is the renderer's work; mixing is done here when only one axis needs it
// (the default window in 320 x 200), and by the renderer (repeat, then scale smoothly)
// when both do.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  PictureRect shown;  // where the picture goes in the output
  // The picture as handed to the renderer: its own size along an axis scaled by a
  // whole number, the shown size along one mixed here.
  int texture_width = 0;
  int texture_height = 0;
  // Neither axis scales by a whole number (or the picture is shrunk): the renderer
  // repeats the pixels to this size, then scales that smoothly to the size shown.
  bool smooth_on_renderer = false;
  int repeated_width = 0;
  int repeated_height = 0;
};

PictureLayout LayOutPicture(int picture_width, int picture_height, int output_width, int output_height);

// One shown row (or column) of an axis mixed here: the first picture row it covers, and
// that row's share of it in 256ths; the rest, if any, comes from the next row.
struct MixTap {
  int first = 0;
  int first_share = 256;
  friend bool operator==(const MixTap&, const MixTap&) = default;
};

// The taps of `shown` rows over `picture` rows; shown >= picture.
std::vector<MixTap> MixTaps(int picture, int shown);

// The picture through its palette as the texture of `layout`: 0xAARRGGBB texels, rows
// `pitch` texels apart.
void DrawTexture(const Display& display, const PictureLayout& layout, std::uint32_t* texels, int pitch);

// The window's default size: the largest whole multiple of 640 x 480, at most 2, that
// fits the desktop's usable area (never less than 1).
int DefaultWindowScale(int desktop_width, int desktop_height);

// The black bands above and below the picture that a window opened by the program has,
// where the desktop leaves room for them, so that what the window says beside the
// picture never covers it: each holds one line of the 8 x 16 font.
inline constexpr int kStatusBandHeight = 32;
// The height of such a window at `scale` on a desktop `desktop_height` tall.
int WindowHeightWithBands(int scale, int desktop_height);

// Where the lines beside the picture go, each of `columns` characters of the 8 x 16
// font, each font pixel `scale` output pixels square: all of them in a black band
// beside the picture when one holds them; else in the bands above and below it, the
// first line above, as many as those hold (the later lines are left out); else over
// the picture's top left corner, on black. The lines are as large as a character of
// the game's 640 x 480 screen where they fit, smaller where not.
struct NoticePlace {
  int x = 0;
  int y = 0;
  int scale = 1;
  bool over_picture = false;
  friend bool operator==(const NoticePlace&, const NoticePlace&) = default;
};
std::vector<NoticePlace> PlaceStatus(const PictureRect& shown, int output_width, int output_height,
                                     const std::vector<int>& columns);

// A palette entry as 0xAARRGGBB, at 8 bits a component (ToEightBit).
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

  // A line beside the picture: its text and its colour (0xAARRGGBB).
  struct Line {
    std::string_view text;
    std::uint32_t argb = 0xFFFFFFFFu;
  };
  // Shows the display as it is now (black before the first graphics mode and after the
  // end), and `lines` beside it (PlaceStatus).
  void Show(const Display& display, const std::vector<Line>& lines = {});
  void ToggleFullScreen();
  // The title bar's text after the program's name; empty for the name alone.
  void SetTitleNote(const std::string& note);
  // Watches for the display's loss (see display_loss.h).
  void WatchForLoss(std::function<void(const std::string& reason)> last_words);
  // The display's refresh rate; 60 when the system does not say.
  int RefreshHz() const;

 private:
  struct Impl;
  explicit WindowPicture(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vingurkas
