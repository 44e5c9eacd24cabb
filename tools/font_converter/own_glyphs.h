#pragma once
// Glyphs of our own drawing, for the codes that the packaged console fonts lack.
#include <string_view>
#include <vector>

namespace vingurkas::tools {

struct OwnGlyph {
  int code = 0;
  std::vector<std::string_view> rows;  // top row first; '#' is ink, '.' is background
};

// Drawn in the style of the packaged fonts: the 8 x 16 glyphs keep rows 0 and 1 and the
// last four rows clear, as the font's own symbols do; block elements fill the cell.
const std::vector<OwnGlyph>& OwnGlyphs8x16();
const std::vector<OwnGlyph>& OwnGlyphs8x8();

}  // namespace vingurkas::tools
