#pragma once
// Glyphs of our own drawing, for the codes that the packaged console fonts lack or
// draw only with another code's glyph.
#include <array>
#include <string_view>
#include <vector>

namespace vingurkas::tools {

struct OwnGlyph {
  int code = 0;
  // Top row first; '#' is ink, '.' is background. No rows at all is a blank glyph.
  std::vector<std::string_view> rows;
  // Taken even though the font has a glyph for the code, because the font's is another
  // character's (Uni2-VGA8 draws α as ß, π as ≡, Γ as ├ and so on).
  bool replaces_font = false;
};

// Drawn in the style of the packaged fonts: the 8 x 16 glyphs keep rows 0 and 1 and the
// last four rows clear, as the font's own symbols do; block elements fill the cell.
const std::vector<OwnGlyph>& OwnGlyphs8x16();
const std::vector<OwnGlyph>& OwnGlyphs8x8();

// A box-drawing glyph with double lines, for both heights at once. The fonts draw the
// single line across the cell on one pixel row L (7 of 16, 4 of 8) and down it on
// columns 3 and 4; a double line runs on rows L - 2 and L, or on columns 2-3 and 5-6.
// So every such glyph is five distinct rows: the upper arm (repeated from the top down
// to row L - 3), rows L - 2, L - 1 and L where the lines meet, and the lower arm
// (repeated from row L + 1 to the bottom).
struct OwnBoxGlyph {
  int code = 0;
  std::array<std::string_view, 5> rows;
};

const std::vector<OwnBoxGlyph>& OwnBoxGlyphs();

}  // namespace vingurkas::tools
