/*
 * Checks the QR code drawn with terminal characters by reading it back into modules and comparing
 * them with the matrix that libqrencode makes from the same text. ShownModules undoes the packing
 * of two module rows into one line, and the first test works out which modules belong to the quiet
 * zone around the code. The second test covers text that no code can hold.
 */
#include "server/terminal_qr.h"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <memory>
#include <string>
#include <vector>

namespace vingurkas::server {
namespace {

// Black on bright white, set explicitly, so that a drawn half is dark and a space light whatever
// the terminal's own colours are.
constexpr std::string_view kDarkOnLight = "\x1b[30;107m";
constexpr std::string_view kPlain = "\x1b[0m";

// The modules a terminal shows, row by row (true for dark), read back from the lines:
// each character two modules, one above the other.
std::vector<std::vector<bool>> ShownModules(const std::vector<std::string>& lines) {
  std::vector<std::vector<bool>> rows;
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with(kDarkOnLight) && line.ends_with(kPlain)) << line;
    std::string_view blocks(line);
    blocks.remove_prefix(kDarkOnLight.size());
    blocks.remove_suffix(kPlain.size());
    std::vector<bool> upper, lower;
    while (!blocks.empty()) {
      if (blocks.starts_with(" ")) {
        upper.push_back(false), lower.push_back(false), blocks.remove_prefix(1);
        continue;
      }
      // U+2580 upper half, U+2584 lower half, U+2588 full block: E2 96 80 / 84 / 88.
      EXPECT_TRUE(blocks.size() >= 3 && blocks.starts_with("\xe2\x96")) << line;
      // The check above cannot end a function that returns a value, so a rest that is too short
      // leaves the loop here, before its third byte is read.
      if (blocks.size() < 3) break;
      const char last = blocks[2];
      // A full block counts for both halves: 0x88 makes upper and lower dark, while 0x80 makes
      // upper dark and lower light.
      upper.push_back(last == '\x80' || last == '\x88');
      lower.push_back(last == '\x84' || last == '\x88');
      EXPECT_TRUE(last == '\x80' || last == '\x84' || last == '\x88') << int{last};
      blocks.remove_prefix(3);
    }
    rows.push_back(upper);
    rows.push_back(lower);
  }
  return rows;
}

TEST(TerminalQrCode, ShowsTheLibrarysModulesInsideAQuietZone) {
  for (const std::string text : {"http://192.168.1.20:7723/3pZpDiooagR5F-SgWCO3K8/", "x",
                                 "http://[2001:db8::20]:7723/3pZpDiooagR5F-SgWCO3K8/"}) {
    SCOPED_TRACE(text);
    // Version 0 lets the library choose the size. Another error correction level or mode would
    // give other modules, so the comparison holds only while both sides encode alike.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    ASSERT_TRUE(code);
    const int side = code->width + 2 * kQuietModules;
    const std::optional<std::vector<std::string>> lines = TerminalQrCode(text);
    ASSERT_TRUE(lines);
    // An odd number of module rows: the last line's lower half is light.
    ASSERT_EQ(lines->size(), static_cast<std::size_t>((side + 1) / 2));
    const std::vector<std::vector<bool>> shown = ShownModules(*lines);
    // A code's width is odd (21, 25, 29 and so on) and the two margins add an even number, so the
    // lines show one row more than side. That row lies below the code and must be light.
    for (int y = 0; y < side + 1; ++y) {
      ASSERT_EQ(shown[y].size(), static_cast<std::size_t>(side)) << "row " << y;
      for (int x = 0; x < side; ++x) {
        const int cx = x - kQuietModules, cy = y - kQuietModules;
        const bool inside = cx >= 0 && cy >= 0 && cx < code->width && cy < code->width;
        // The lowest bit of a module's byte is its colour; the other bits tell its role in the
        // code.
        const bool dark = inside && (code->data[cy * code->width + cx] & 1) != 0;
        EXPECT_EQ(shown[y][x], dark) << "module " << x << ", " << y;
      }
    }
  }
}

TEST(TerminalQrCode, TextTooLongForAnyCodeGivesNone) {
  // The largest code holds 2953 bytes at the lowest correction level.
  EXPECT_EQ(TerminalQrCode(std::string(3000, 'x')), std::nullopt);
}

}  // namespace
}  // namespace vingurkas::server
