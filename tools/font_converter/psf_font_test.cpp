#include "psf_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vingurkas::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& bytes, std::initializer_list<int> more) {
  for (int byte : more) bytes.push_back(static_cast<std::uint8_t>(byte));
}

void AppendWord16(Bytes& bytes, unsigned value) { Append(bytes, {int(value & 0xFF), int(value >> 8)}); }

void AppendWord32(Bytes& bytes, unsigned value) {
  AppendWord16(bytes, value & 0xFFFF);
  AppendWord16(bytes, value >> 16);
}

// A PSF1 font of 256 glyphs, 2 rows each; glyph g has the rows g and 255 - g.
Bytes Psf1(bool with_table) {
  Bytes bytes;
  Append(bytes, {0x36, 0x04, with_table ? 0x06 : 0x00, 2});
  for (int glyph = 0; glyph < 256; ++glyph) Append(bytes, {glyph, 255 - glyph});
  return bytes;
}

// A PSF2 font of 3 glyphs, 10 pixels wide (two bytes a row) and 2 rows high, with a
// header longer than the fields it holds.
Bytes Psf2Header(unsigned flags) {
  Bytes bytes;
  Append(bytes, {0x72, 0xB5, 0x4A, 0x86});
  AppendWord32(bytes, 0);      // version
  AppendWord32(bytes, 36);     // header size
  AppendWord32(bytes, flags);
  AppendWord32(bytes, 3);      // glyphs
  AppendWord32(bytes, 4);      // bytes per glyph
  AppendWord32(bytes, 2);      // height
  AppendWord32(bytes, 10);     // width
  AppendWord32(bytes, 0xDEAD); // beyond the fields: skipped
  for (int glyph = 0; glyph < 3; ++glyph) Append(bytes, {0xF0 | glyph, 0xC0, glyph, 0x40});
  return bytes;
}

TEST(PsfFont, Psf1GlyphsAndTheirUnicodeTable) {
  Bytes bytes = Psf1(true);
  // Every glyph's entry ends at FFFF; glyph 65 claims A and Greek Alpha, glyph 66 claims
  // B and then, as a sequence, A with an acute accent, which claims nothing single.
  for (int glyph = 0; glyph < 256; ++glyph) {
    if (glyph == 65) {
      AppendWord16(bytes, 0x0041);
      AppendWord16(bytes, 0x0391);
    } else if (glyph == 66) {
      AppendWord16(bytes, 0x0042);
      AppendWord16(bytes, 0xFFFE);
      AppendWord16(bytes, 0x0041);
      AppendWord16(bytes, 0x0301);
    } else if (glyph == 200) {
      AppendWord16(bytes, 0x2550);
    }
    AppendWord16(bytes, 0xFFFF);
  }
  const PsfFont font = ParsePsfFont(bytes, "test");
  EXPECT_EQ(font.glyph_count, 256);
  EXPECT_EQ(font.width, 8);
  EXPECT_EQ(font.height, 2);
  EXPECT_EQ(font.GlyphRows(200)[0], 200);
  EXPECT_EQ(font.GlyphRows(200)[1], 55);
  EXPECT_EQ(font.glyph_of.at(0x0041), 65);
  EXPECT_EQ(font.glyph_of.at(0x0391), 65);
  EXPECT_EQ(font.glyph_of.at(0x0042), 66);
  EXPECT_EQ(font.glyph_of.at(0x2550), 200);
  EXPECT_EQ(font.glyph_of.count(0x0301), 0u);
  EXPECT_EQ(font.glyph_of.size(), 4u);
  EXPECT_EQ(font.characters_of[65], (std::vector<char32_t>{0x0041, 0x0391}));
  EXPECT_EQ(font.characters_of[66], (std::vector<char32_t>{0x0042}));
}

TEST(PsfFont, Psf2GlyphsAndTheirUtf8Table) {
  Bytes bytes = Psf2Header(1);
  Append(bytes, {'a', 0xC3, 0xA9, 0xFF});                          // glyph 0: a, é
  Append(bytes, {0xE2, 0x86, 0x92, 0xFE, 'e', 0xCC, 0x81, 0xFF});  // glyph 1: →, then a sequence
  Append(bytes, {0xF0, 0x9F, 0x98, 0x80, 'a', 0xFF});              // glyph 2: U+1F600, and a again
  const PsfFont font = ParsePsfFont(bytes, "test");
  EXPECT_EQ(font.glyph_count, 3);
  EXPECT_EQ(font.width, 10);
  EXPECT_EQ(font.height, 2);
  EXPECT_EQ(font.bytes_per_row, 2);
  EXPECT_EQ(font.GlyphRows(2)[0], 0xF2);
  EXPECT_EQ(font.GlyphRows(2)[2], 2);
  EXPECT_EQ(font.glyph_of.at(U'a'), 0);  // the first glyph that claims it keeps it
  EXPECT_EQ(font.glyph_of.at(0x00E9), 0);
  EXPECT_EQ(font.glyph_of.at(0x2192), 1);
  EXPECT_EQ(font.glyph_of.at(0x1F600), 2);
  EXPECT_EQ(font.glyph_of.count(U'e'), 0u);
  EXPECT_EQ(font.characters_of[2], (std::vector<char32_t>{0x1F600, U'a'}));
}

TEST(PsfFont, AFontWithoutATableHasGlyphsOnly) {
  const PsfFont psf1 = ParsePsfFont(Psf1(false), "test");
  EXPECT_EQ(psf1.glyph_count, 256);
  EXPECT_TRUE(psf1.glyph_of.empty());
  const PsfFont psf2 = ParsePsfFont(Psf2Header(0), "test");
  EXPECT_EQ(psf2.glyph_count, 3);
  EXPECT_TRUE(psf2.glyph_of.empty());
}

TEST(PsfFont, DamagedFilesAreRefusedByName) {
  Bytes cut_table = Psf2Header(1);
  Append(cut_table, {'a', 0xFF, 'b'});
  Bytes bad_utf8 = Psf2Header(1);
  Append(bad_utf8, {0xC3, 'x', 0xFF, 0xFF, 0xFF});
  Bytes cut_glyphs = Psf1(false);
  cut_glyphs.resize(100);
  Bytes wrong_size = Psf2Header(0);
  wrong_size[20] = 5;  // bytes per glyph no longer 2 rows of 2 bytes
  const Bytes not_a_font = {0x1F, 0x8B, 0x08, 0x00, 0x00};  // still gzip-compressed
  const Bytes* const damaged[] = {&cut_table, &bad_utf8, &cut_glyphs, &wrong_size, &not_a_font};
  for (const Bytes* bytes : damaged) {
    try {
      ParsePsfFont(*bytes, "broken.psf");
      ADD_FAILURE() << "accepted a damaged font";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind("broken.psf: ", 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace vingurkas::tools
