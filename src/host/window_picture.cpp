/*
 * Shows the display in an SDL window as a 4:3 picture on black. Open starts SDL's video, makes the
 * window and renderer, and hands them over in an Impl, which owns them until it is destroyed. Each
 * Show clears the output, uploads the pixels through the palette into a texture, lays the picture
 * out for the current output size and draws it in one or two stages. The textures are kept between
 * frames and made anew when their sizes change.
 */
#include "host/window_picture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>

namespace vingurkas {

// The picture's sizes must be above zero, as they are divisors here. 640 x 480 in 1280 x 960
// repeats twice each way and is already the size shown. 320 x 200 there repeats 4 times across and
// 5 down (960 / 200 is 4.8), and the 1280 x 1000 result is then scaled to 1280 x 960.
PictureLayout LayOutPicture(int picture_width, int picture_height, int output_width, int output_height) {
  PictureLayout layout;
  // The largest 4:3 rectangle that fits, centred.
  PictureRect& shown = layout.shown;
  // Comparing cross products tells a wide output from a tall one without fractions; the divisions
  // below round to the nearest pixel.
  if (output_width * 3 > output_height * 4) {
    shown.height = output_height;
    shown.width = (output_height * 4 + 1) / 3;
  } else {
    shown.width = output_width;
    shown.height = (output_width * 3 + 2) / 4;
  }
  // Keeps the rectangle at least 1 x 1 when the output has no size.
  shown.width = std::max(1, std::min(shown.width, output_width));
  shown.height = std::max(1, std::min(shown.height, output_height));
  shown.x = (output_width - shown.width) / 2;
  shown.y = (output_height - shown.height) / 2;
  // Repeat each pixel at least as often as the final scale needs, so the smooth stage
  // only ever shrinks a little and stays crisp.
  const auto multiple = [](int shown_size, int size) { return std::max(1, (shown_size + size - 1) / size); };
  layout.repeated_width = picture_width * multiple(shown.width, picture_width);
  layout.repeated_height = picture_height * multiple(shown.height, picture_height);
  return layout;
}

// A usable area of 1920 x 1040 fits 3 across and 2 down, giving 2; one of 800 x 600 gives 1.
int DefaultWindowScale(int desktop_width, int desktop_height) {
  const int fits = std::min(desktop_width / 640, desktop_height / 480);
  return std::clamp(fits, 1, 2);
}

std::uint32_t ToArgb(const PaletteEntry& entry) {
  // Adding 31 rounds to nearest: 32 becomes 130 and 63 becomes 255. Components must not pass 63,
  // or the result exceeds 255 and runs into the neighbouring channel.
  const auto eight = [](std::uint8_t v) { return static_cast<std::uint32_t>((v * 255 + 31) / 63); };
  return 0xFF000000u | eight(entry.red) << 16 | eight(entry.green) << 8 | eight(entry.blue);
}

struct WindowPicture::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;   // the display's size, one texel a pixel
  SDL_Texture* repeated = nullptr;  // the whole-multiple stage
  int picture_width = 0;
  int picture_height = 0;
  int repeated_width = 0;
  int repeated_height = 0;
  bool targets = false;  // the renderer can draw into a texture
  bool fullscreen = false;

  // Textures belong to the renderer and the renderer to the window, so they go in that order. The
  // null checks let Open drop a half-built Impl. The last call pairs with the SDL_InitSubSystem in
  // Open, so an Impl may exist only after that has succeeded.
  ~Impl() {
    if (repeated != nullptr) SDL_DestroyTexture(repeated);
    if (picture != nullptr) SDL_DestroyTexture(picture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void Upload(const Display& display) {
    // A change of graphics mode changes the size and so replaces the texture; a texture that could
    // not be made is tried again at the next frame.
    if (picture == nullptr || picture_width != display.width || picture_height != display.height) {
      if (picture != nullptr) SDL_DestroyTexture(picture);
      picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, display.width,
                                  display.height);
      SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
      picture_width = display.width;
      picture_height = display.height;
    }
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = ToArgb(display.palette[i]);
    void* texels = nullptr;
    int pitch = 0;
    // Without the lock there is no memory to write to, so this frame's upload is skipped.
    if (SDL_LockTexture(picture, nullptr, &texels, &pitch) != 0) return;
    for (int y = 0; y < display.height; ++y) {
      // SDL's pitch is in bytes and may exceed the width of a row, so the row is found by bytes
      // before the cast.
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + std::size_t(y) * pitch);
      const std::uint8_t* source = &display.pixels[std::size_t(y) * display.width];
      for (int x = 0; x < display.width; ++x) row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(picture);
  }

  // Upload must have run first, as this copies from its texture.
  void Draw(const PictureLayout& layout) {
    const SDL_Rect shown{layout.shown.x, layout.shown.y, layout.shown.width, layout.shown.height};
    // A renderer that cannot draw into a texture scales smoothly in one stage, which is softer.
    // The mode is set at every draw because an earlier layout may have left the other one.
    if (layout.OnePass() || !targets) {
      SDL_SetTextureScaleMode(picture, layout.OnePass() ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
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
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer, repeated);
    // With no rectangles the picture fills the whole target, a whole multiple of its size, so each
    // pixel becomes an equal block.
    SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    // The window has to be the target again before the final copy, and for the next frame's clear.
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderCopy(renderer, repeated, nullptr, &shown);
  }
};

WindowPicture::WindowPicture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
WindowPicture::~WindowPicture() = default;

std::unique_ptr<WindowPicture> WindowPicture::Open(const WindowOptions& options, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // From here on, every early return destroys the Impl, which frees what was made and shuts the
  // video down; the error text is copied before that.
  auto impl = std::make_unique<Impl>();
  int scale = options.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, 1280, 960};
    // When the desktop's size is unknown, 1280 x 960 stands for it, which gives scale 2.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 960};
    scale = DefaultWindowScale(usable.w, usable.h);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl->fullscreen = options.fullscreen;
  impl->window = SDL_CreateWindow("vingurkas", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                  480 * scale, flags);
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
  SDL_ShowCursor(SDL_DISABLE);
  // The constructor is private, out of reach of make_unique.
  return std::unique_ptr<WindowPicture>(new WindowPicture(std::move(impl)));
}

void WindowPicture::Show(const Display& display) {
  SDL_Renderer* renderer = impl_->renderer;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  // The size check also keeps zero divisors out of LayOutPicture.
  if (display.mode != ScreenMode::Text && display.width > 0 && display.height > 0) {
    int output_width = 0;
    int output_height = 0;
    // Asked at each frame and in pixels, which on a high-density display can outnumber the
    // window's own units, so resizing takes effect at the next Show.
    SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
    impl_->Upload(display);
    impl_->Draw(LayOutPicture(display.width, display.height, output_width, output_height));
  }
  SDL_RenderPresent(renderer);
}

void WindowPicture::ToggleFullScreen() {
  impl_->fullscreen = !impl_->fullscreen;
  SDL_SetWindowFullscreen(impl_->window, impl_->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

int WindowPicture::RefreshHz() const {
  SDL_DisplayMode mode{};
  // SDL reports a rate of 0 when it is unspecified, so success alone is not enough.
  if (SDL_GetWindowDisplayMode(impl_->window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

}  // namespace vingurkas
