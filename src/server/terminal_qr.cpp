/*
 * Encodes text with libqrencode and draws the module grid, with its light margin, as coloured
 * half-block lines.
 */
#include "server/terminal_qr.h"

#include <qrencode.h>

#include <memory>

namespace vingurkas::server {
namespace {

constexpr std::string_view kDarkOnLight = "\x1b[30;107m";
constexpr std::string_view kPlainColours = "\x1b[0m";
// By the modules a character stands for: the upper one dark, the lower one dark.
constexpr std::string_view kHalfBlocks[2][2] = {{" ", "\u2584"}, {"\u2580", "\u2588"}};

}  // namespace

std::optional<std::vector<std::string>> TerminalQrCode(std::string_view text) {
  // The C library reads up to a NUL, which a string_view need not have.
  const std::string terminated(text);
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(terminated.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
  if (!code) return std::nullopt;
  const int width = code->width;
  const int side = width + 2 * kQuietModules;
  const auto dark = [&](int x, int y) {
    x -= kQuietModules;
    y -= kQuietModules;
    if (x < 0 || y < 0 || x >= width || y >= width) return false;
    // Only the lowest bit is the colour; libqrencode keeps other flags above it.
    return (code->data[y * width + x] & 1) != 0;
  };
  std::vector<std::string> lines;
  // A QR code's width is odd, so the last line's lower half falls outside the grid and comes out
  // light: width 25 gives side 29 and 15 lines.
  for (int y = 0; y < side; y += 2) {
    std::string line(kDarkOnLight);
    for (int x = 0; x < side; ++x) line += kHalfBlocks[dark(x, y) ? 1 : 0][dark(x, y + 1) ? 1 : 0];
    line += kPlainColours;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace vingurkas::server
