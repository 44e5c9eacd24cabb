#pragma once
// A console font in the PSF format, version 1 or 2, with its Unicode table.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vingurkas::tools {

struct PsfFont {
  int glyph_count = 0;
  int width = 0;
  int height = 0;
  int bytes_per_row = 0;
  std::vector<std::uint8_t> bitmaps;  // glyph_count glyphs of height rows each
  // Each code point the font claims, with the first glyph that claims it.
  std::map<char32_t, int> glyph_of;
  // For each glyph, the code points it claims in the order the table lists them. The
  // first is the glyph's own character; later ones take it as a stand-in (the Uni2
  // fonts draw double box lines with the single-line glyphs, for instance).
  std::vector<std::vector<char32_t>> characters_of;

  const std::uint8_t* GlyphRows(int glyph) const {
    return bitmaps.data() + static_cast<std::size_t>(glyph) * height * bytes_per_row;
  }
};

// Reads a decompressed PSF file; throws std::runtime_error naming what is wrong.
PsfFont ReadPsfFont(const std::string& path);

// Parses the bytes of a PSF file; `name` only labels the errors.
PsfFont ParsePsfFont(const std::vector<std::uint8_t>& bytes, const std::string& name);

}  // namespace vingurkas::tools
