#pragma once
// Shots: the picture as the display holds it, saved as an 8-bit indexed PNG, so a shot
// keeps the exact palette index of every pixel and the exact palette beside them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/display.h"

namespace vingurkas {

struct ShotImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // row-major, one palette index per pixel
  std::vector<PaletteEntry> palette;  // 16 entries in mode 12, 256 in mode 13; each 0..63
  friend bool operator==(const ShotImage&, const ShotImage&) = default;
};

// The picture now; none before the first graphics mode was set.
std::optional<ShotImage> CaptureShot(const Display& display);

// Writes the shot; the reason when the file cannot be written.
std::optional<std::string> WritePngShot(const std::string& path, const ShotImage& image);

}  // namespace vingurkas
