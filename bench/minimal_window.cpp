// The least a window can do to show a moving 640 x 480 picture: a new frame 60 times a
// second, scaled into a window of the game's size. The game's CPU share is measured
// against this one (bench/window_cpu.sh).
//
//     minimal_window [--scale N] [--seconds S]
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  int scale = 2;
  double seconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--scale") == 0) scale = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                        480 * scale, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (renderer == nullptr) {
    std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
  std::vector<std::uint32_t> frame(640 * 480);
  const auto start = std::chrono::steady_clock::now();
  const auto period = std::chrono::nanoseconds(1'000'000'000 / 60);
  auto next = start;
  for (std::uint32_t n = 0;; ++n) {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
      if (event.type == SDL_QUIT) n = UINT32_MAX - 1;
    }
    if (n == UINT32_MAX || std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(seconds)) break;
    // A band that moves down one row a frame, so every frame is new.
    for (int y = 0; y < 480; ++y) {
      const std::uint32_t color = (static_cast<std::uint32_t>(y) + n) % 480 < 16 ? 0xFFFFFF55u : 0xFF0000AAu;
      std::fill(frame.begin() + y * 640, frame.begin() + (y + 1) * 640, color);
    }
    SDL_UpdateTexture(texture, nullptr, frame.data(), 640 * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    next += period;
    std::this_thread::sleep_until(next);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
