/*
 * Puts the game's picture and the lines beside it into an SDL window. Opening brings up the video
 * subsystem, the window and the renderer in that order, and one private struct owns them and gives
 * them back in reverse. Each frame clears the output to black, lays the picture out for the
 * output's present size, writes it through its palette into a texture, draws that, adds the lines
 * and presents the result. Textures are kept from frame to frame and made again only when the
 * layout asks for another size.
 */
#include "host/window/window_picture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "host/window/display_loss.h"
#include "host/window/window_quiet.h"
#include "services/font.h"

namespace vingurkas {

// Owns the SDL objects. Make one only after the video subsystem has started, because its
// destructor always shuts that down once; any later failure while opening then needs no cleanup of
// its own.
struct WindowPicture::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;   // the layout's texture
  SDL_Texture* repeated = nullptr;  // the whole-multiple stage
  int picture_width = 0;
  int picture_height = 0;
  int repeated_width = 0;
  int repeated_height = 0;
  bool targets = false;  // the renderer can draw into a texture
  bool fullscreen = false;
  SDL_Rect windowed{};  // the window's place and size before it went full screen

  // A full-screen window covers its display whether or not a window manager is there to
  // make it: without one, going full screen leaves the X window as it was while SDL
  // reports the display's size, and the picture laid out for that would be cut off. So
  // the window is first moved and sized to cover the display itself.
  void EnterFullScreen() {
    // The place and size must be read before the window is moved below, or leaving full screen
    // would put it back covering the display.
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.w, &windowed.h);
    SDL_Rect bounds{};
    // SDL gives a negative index when it can't tell which display the window is on; display 0 is
    // taken then. If the bounds are unknown too, the window goes full screen from where it stands.
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) == 0) {
      SDL_SetWindowPosition(window, bounds.x, bounds.y);
      SDL_SetWindowSize(window, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullscreen = true;
  }

  void LeaveFullScreen() {
    // Full screen ends first, so that the saved size and place are applied to an ordinary window.
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, windowed.w, windowed.h);
    SDL_SetWindowPosition(window, windowed.x, windowed.y);
    fullscreen = false;
  }

  ~Impl() {
    // Textures belong to the renderer and the renderer to the window, so they go in that order.
    // The null checks serve an opening that failed halfway.
    if (repeated != nullptr) SDL_DestroyTexture(repeated);
    if (picture != nullptr) SDL_DestroyTexture(picture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void Upload(const Display& display, const PictureLayout& layout) {
    // The size follows the layout, not just the game's mode: in a 1280 x 1024 output, 640 x 480
    // needs a 640 x 480 texture, but 320 x 200 needs 320 x 960, its rows being mixed beforehand.
    if (picture == nullptr || picture_width != layout.texture_width || picture_height != layout.texture_height) {
      if (picture != nullptr) SDL_DestroyTexture(picture);
      picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  layout.texture_width, layout.texture_height);
      picture_width = layout.texture_width;
      picture_height = layout.texture_height;
    }
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture, nullptr, &texels, &pitch) != 0) return;
    // SDL gives the pitch in bytes, while DrawTexture counts texels of 4 bytes. A row may be
    // longer in memory than the picture is wide, so the pitch can't be replaced by the width.
    DrawTexture(display, layout, static_cast<std::uint32_t*>(texels), pitch / 4);
    SDL_UnlockTexture(picture);
  }

  void Draw(const PictureLayout& layout) {
    const SDL_Rect shown{layout.shown.x, layout.shown.y, layout.shown.width, layout.shown.height};
    // Along each axis the texture now has either the shown size or a whole fraction of it, so
    // nearest sampling repeats texels evenly and blurs nothing.
    if (!layout.smooth_on_renderer) {
      SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
      SDL_RenderCopy(renderer, picture, nullptr, &shown);
      return;
    }
    // With no way to draw into a texture, the repeat stage is skipped and a single smooth stretch
    // does, at the price of softer pixels.
    if (!targets) {
      SDL_SetTextureScaleMode(picture, SDL_ScaleModeLinear);
      SDL_RenderCopy(renderer, picture, nullptr, &shown);
      return;
    }
    if (repeated == nullptr || repeated_width != layout.repeated_width || repeated_height != layout.repeated_height) {
      if (repeated != nullptr) SDL_DestroyTexture(repeated);
      repeated = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   layout.repeated_width, layout.repeated_height);
      SDL_SetTextureScaleMode(repeated, SDL_ScaleModeLinear);
      repeated_width = layout.repeated_width;
      repeated_height = layout.repeated_height;
    }
    // The first copy fills the whole target by a whole multiple, so nearest sampling is even here;
    // the smooth scaling set on the target acts only in the second copy.
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer, repeated);
    SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    // The window must be the target again before the second copy, or the texture would be drawn
    // into itself.
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderCopy(renderer, repeated, nullptr, &shown);
  }

  // The text in the 8 x 16 font, each lit run of a glyph row one rectangle.
  void DrawLine(std::string_view text, std::uint32_t argb, const NoticePlace& place) {
    const int s = place.scale;
    // The black box reaches 2 font pixels beyond the text on each side, which makes it 16 + 4 = 20
    // high. PlaceStatus steps such lines by the same 20, so the boxes of neighbouring lines meet
    // without a gap.
    if (place.over_picture) {
      const SDL_Rect back{place.x - 2 * s, place.y - 2 * s, static_cast<int>(text.size()) * kGlyphWidth * s + 4 * s,
                          20 * s};
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderFillRect(renderer, &back);
    }
    std::vector<SDL_Rect> lit;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint8_t* rows = Glyph8x16(static_cast<std::uint8_t>(text[i]));
      const int left = place.x + static_cast<int>(i) * kGlyphWidth * s;
      for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < kGlyphWidth;) {
          // The top bit is the leftmost column. The bound ends a run at the glyph's edge: a row of
          // 0x3C gives one rectangle from column 2, 4 columns wide.
          const auto on = [&](int c) { return c < kGlyphWidth && (rows[row] & (0x80 >> c)) != 0; };
          if (!on(column)) {
            ++column;
            continue;
          }
          int end = column;
          while (on(end)) ++end;
          lit.push_back({left + column * s, place.y + row * s, (end - column) * s, s});
          column = end;
        }
      }
    }
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8),
                           static_cast<Uint8>(argb), 255);
    SDL_RenderFillRects(renderer, lit.data(), static_cast<int>(lit.size()));
  }
};

WindowPicture::WindowPicture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the pointer needs the complete Impl, which the header only
// declares.
WindowPicture::~WindowPicture() = default;

namespace {

// Why no display could be opened, in the player's terms.
std::string NoDisplayReason() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as unset.
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  if (x11 != nullptr && *x11 != '\0') return std::string("cannot connect to the display ") + x11;
  return std::string("cannot connect to the Wayland display ") + wayland;
}

// SDL falls back to drivers that show nothing when there is no display; those only
// when asked for by name.
bool ShowsNothing(const char* driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
  // The name must match the driver in use: asking for "dummy" and getting "offscreen" still counts
  // as no display.
  return invisible && (asked == nullptr || std::strcmp(asked, driver) != 0);
}

}  // namespace

std::unique_ptr<WindowPicture> WindowPicture::Open(const WindowOptions& options, std::string& error) {
  CatchDisplayErrors();
  {
    // Standard error is silenced only to the end of this block, so later messages come through
    // again.
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = NoDisplayReason() + " (" + SDL_GetError() + ")";
      return nullptr;
    }
  }
  if (ShowsNothing(SDL_GetCurrentVideoDriver())) {
    // No Impl exists yet to undo the start of the subsystem, so it is done by hand.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = NoDisplayReason();
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  SDL_Rect usable{0, 0, 1280, 1024};
  // The fallback is written again in case the failed call changed the rectangle. It leads to scale
  // 2 and a window 1024 high.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 1024};
  const int scale = options.scale > 0 ? options.scale : DefaultWindowScale(usable.w, usable.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // Full screen from the start: hidden until it covers the display.
  if (options.fullscreen) flags |= SDL_WINDOW_HIDDEN;
  impl->window = SDL_CreateWindow("vingurkas", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                  WindowHeightWithBands(scale, usable.h), flags);
  if (impl->window == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
  if (impl->renderer == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  impl->targets = SDL_RenderTargetSupported(impl->renderer) == SDL_TRUE;
  if (options.fullscreen) {
    impl->EnterFullScreen();
    SDL_ShowWindow(impl->window);
  }
  SDL_ShowCursor(SDL_DISABLE);
  // The constructor is private, out of reach of std::make_unique.
  return std::unique_ptr<WindowPicture>(new WindowPicture(std::move(impl)));
}

void WindowPicture::Show(const Display& display, const std::vector<Line>& lines) {
  SDL_Renderer* renderer = impl_->renderer;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  int output_width = 0;
  int output_height = 0;
  // Asked anew each frame, as the window can be resized, and in pixels, which on a high-density
  // display can outnumber the window's own units.
  SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
  // In text mode, or with no size yet, the cleared black stays; the size check also keeps
  // LayOutPicture from dividing by zero.
  if (display.mode != ScreenMode::Text && display.width > 0 && display.height > 0) {
    const PictureLayout layout = LayOutPicture(display.width, display.height, output_width, output_height);
    impl_->Upload(display, layout);
    impl_->Draw(layout);
  }
  if (!lines.empty()) {
    // Both modes fill the same 4:3 rectangle, so the lines stay put when the mode changes.
    const PictureRect shown = LayOutPicture(640, 480, output_width, output_height).shown;
    std::vector<int> columns;
    for (const Line& line : lines) columns.push_back(static_cast<int>(line.text.size()));
    const std::vector<NoticePlace> places = PlaceStatus(shown, output_width, output_height, columns);
    // There can be fewer places than lines when the bands are short, so the places set the count.
    for (std::size_t i = 0; i < places.size(); ++i) impl_->DrawLine(lines[i].text, lines[i].argb, places[i]);
  }
  SDL_RenderPresent(renderer);
}

void WindowPicture::WatchForLoss(std::function<void(const std::string& reason)> last_words) {
  WatchDisplay(impl_->window, std::move(last_words));
}

void WindowPicture::SetTitleNote(const std::string& note) {
  const std::string title = note.empty() ? std::string("vingurkas") : "vingurkas: " + note;
  SDL_SetWindowTitle(impl_->window, title.c_str());
}

void WindowPicture::ToggleFullScreen() {
  if (impl_->fullscreen) {
    impl_->LeaveFullScreen();
  } else {
    impl_->EnterFullScreen();
  }
}

int WindowPicture::RefreshHz() const {
  SDL_DisplayMode mode{};
  // SDL reports a rate of 0 when it is unspecified, which is treated like a failed call.
  if (SDL_GetWindowDisplayMode(impl_->window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

}  // namespace vingurkas
