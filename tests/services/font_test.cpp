/*
 * Checks the glyph tables of the 8x16 and 8x8 fonts through one small description of each, so that
 * the same helpers serve both. A glyph is one byte per pixel row with the leftmost pixel in the
 * highest bit. Some tests compare chosen glyphs with drawn pictures, while others sweep many codes
 * for missing ink, repeated shapes or block elements that do not fill their part of the cell.
 */
#include "services/font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vingurkas {
namespace {

using GlyphAccess = const std::uint8_t* (*)(std::uint8_t);

// Ties a lookup function to the number of rows its glyphs have. The height must match the
// function, since Rows reads that many bytes from the returned pointer.
struct Font {
  const char* name;
  GlyphAccess glyph;
  int height;
};

// The order matters: the spot tests take the tall font as kFonts[0] and the short one as
// kFonts[1].
constexpr Font kFonts[] = {{"8x16", Glyph8x16, 16}, {"8x8", Glyph8x8, 8}};

// Copies the rows into a vector, so that glyphs compare by content and can be kept in a set.
// Comparing the raw pointers would only compare addresses.
std::vector<std::uint8_t> Rows(const Font& font, std::uint8_t code) {
  const std::uint8_t* rows = font.glyph(code);
  return {rows, rows + font.height};
}

bool IsBlank(const Font& font, std::uint8_t code) {
  for (std::uint8_t row : Rows(font, code)) {
    if (row != 0) return false;
  }
  return true;
}

// Rows drawn as '#' and '.', easier to check by eye than hex.
std::vector<std::uint8_t> Art(std::initializer_list<const char*> art) {
  std::vector<std::uint8_t> rows;
  for (const char* line : art) {
    std::uint8_t bits = 0;
    // Shifts one pixel in from the right each time, so the first character ends up in bit 7:
    // "...#...." gives 0x10 and "..###..." gives 0x38. Each line needs at least 8 characters, and
    // whatever is not '#' counts as empty.
    for (int x = 0; x < 8; ++x) bits = static_cast<std::uint8_t>(bits << 1 | (line[x] == '#' ? 1 : 0));
    rows.push_back(bits);
  }
  return rows;
}

TEST(Font, SpotGlyphsOfTheTallFont) {
  const Font& tall = kFonts[0];
  EXPECT_EQ(Rows(tall, 'A'), Art({"........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.",
                                  "#######.", "##...##.", "##...##.", "##...##.", "##...##.", "........", "........",
                                  "........", "........"}));
  EXPECT_EQ(Rows(tall, 196), Art({"........", "........", "........", "........", "........", "........", "........",
                                  "########", "........", "........", "........", "........", "........", "........",
                                  "........", "........"}));
  EXPECT_EQ(Rows(tall, 26), Art({"........", "........", "........", "........", "........", "....##..", ".....##.",
                                 "########", ".....##.", "....##..", "........", "........", "........", "........",
                                 "........", "........"}));
  EXPECT_EQ(Rows(tall, 27), Art({"........", "........", "........", "........", "........", "..##....", ".##.....",
                                 "########", ".##.....", "..##....", "........", "........", "........", "........",
                                 "........", "........"}));
}

TEST(Font, SpotGlyphsOfTheShortFont) {
  const Font& short_cells = kFonts[1];
  EXPECT_EQ(Rows(short_cells, 'A'), Art({"..###...", ".##.##..", "##...##.", "#######.", "##...##.", "##...##.",
                                         "##...##.", "........"}));
  EXPECT_EQ(Rows(short_cells, 196), Art({"........", "........", "........", "........", "########", "........",
                                         "........", "........"}));
  EXPECT_EQ(Rows(short_cells, 26), Art({"........", "...##...", "....##..", "#######.", "....##..", "...##...",
                                        "........", "........"}));
  EXPECT_EQ(Rows(short_cells, 27), Art({"........", "..##....", ".##.....", "#######.", ".##.....", "..##....",
                                        "........", "........"}));
}

// Every glyph the game prints: its texts, its frames, the arrows of its selectors.
TEST(Font, EveryGlyphTheGamePrintsHasInk) {
  std::vector<std::uint8_t> codes;
  // Codes 33 to 126 are the printable ASCII characters without the space, which has no ink.
  for (int code = 33; code < 127; ++code) codes.push_back(static_cast<std::uint8_t>(code));
  for (int code : {179, 183, 186, 188, 191, 192, 196, 205, 212, 217, 218, 26, 27, 130, 174, 175}) {
    codes.push_back(static_cast<std::uint8_t>(code));
  }
  for (const Font& font : kFonts) {
    for (std::uint8_t code : codes) EXPECT_FALSE(IsBlank(font, code)) << font.name << " code " << int{code};
  }
}

// A code looked up by its place in the font file rather than by its character would
// show some other glyph: in these fonts the places of 1 to 31 and of 128 to 255 are not
// the code page's.
TEST(Font, EachCodeHasItsOwnGlyphAndOnlyTheBlanksAreBlank) {
  for (const Font& font : kFonts) {
    // Starts empty for each font, because a shape has to be unique within its own font only.
    std::set<std::vector<std::uint8_t>> seen;
    for (int code = 0; code < 256; ++code) {
      // These three codes share the same empty rows, so they stay out of the set; otherwise the
      // second of them would count as a repeat.
      const bool blank_code = code == 0 || code == 32 || code == 255;
      EXPECT_EQ(IsBlank(font, static_cast<std::uint8_t>(code)), blank_code) << font.name << " code " << code;
      if (!blank_code) {
        // insert() returns false in second when an equal glyph is already there, which means two
        // codes show the same shape.
        EXPECT_TRUE(seen.insert(Rows(font, static_cast<std::uint8_t>(code))).second)
            << font.name << " code " << code << " repeats an earlier glyph";
      }
    }
  }
}

TEST(Font, BlockElementsFillTheirPartOfTheCell) {
  for (const Font& font : kFonts) {
    // 8 rows in the tall font and 4 in the short one. The lower half block is empty above this row
    // and full from it on, and the upper half block is the reverse.
    const int half = font.height / 2;
    for (int row = 0; row < font.height; ++row) {
      SCOPED_TRACE(std::string(font.name) + " row " + std::to_string(row));
      EXPECT_EQ(font.glyph(219)[row], 0xFF);                     // █
      EXPECT_EQ(font.glyph(220)[row], row < half ? 0x00 : 0xFF); // ▄
      EXPECT_EQ(font.glyph(221)[row], 0xF0);                     // ▌
      EXPECT_EQ(font.glyph(222)[row], 0x0F);                     // ▐
      EXPECT_EQ(font.glyph(223)[row], row < half ? 0xFF : 0x00); // ▀
    }
  }
}

}  // namespace
}  // namespace vingurkas
