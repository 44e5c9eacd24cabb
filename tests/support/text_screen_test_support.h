#pragma once
// Reading printed text back off the picture, for the text output tests.
#include <cstdint>
#include <string>

#include "services/display.h"
#include "services/font.h"

namespace vingurkas::testing {

inline const std::uint8_t* GlyphForGrid(const Display& display, std::uint8_t code) {
  return display.grid.cell_height == 16 ? Glyph8x16(code) : Glyph8x8(code);
}

// True when the cell holds exactly `code` in `color`: ink pixels in the color, every
// other pixel of the cell index 0.
inline bool CellShows(const Display& display, int row, int column, std::uint8_t code, int color) {
  const int height = display.grid.cell_height;
  const std::uint8_t* rows = GlyphForGrid(display, code);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool ink = (rows[y] & (0x80 >> x)) != 0;
      const int pixel = display.At((column - 1) * kGlyphWidth + x, (row - 1) * height + y);
      if (pixel != (ink ? color : 0)) return false;
    }
  }
  return true;
}

// The printable ASCII text of one row as the cells show it, in any one color per cell;
// a blank cell reads as ' ' and a cell that holds anything else as '?'.
inline std::string RowText(const Display& display, int row) {
  std::string text;
  const int height = display.grid.cell_height;
  for (int column = 1; column <= display.grid.columns; ++column) {
    int color = 0;
    for (int y = 0; y < height && color == 0; ++y)
      for (int x = 0; x < kGlyphWidth && color == 0; ++x)
        color = display.At((column - 1) * kGlyphWidth + x, (row - 1) * height + y);
    char shown = '?';
    for (int code = 32; code < 127; ++code) {
      if (CellShows(display, row, column, static_cast<std::uint8_t>(code), color)) {
        shown = static_cast<char>(code);
        break;
      }
    }
    text += shown;
  }
  return text;
}

// RowText without the blanks at its end.
inline std::string RowTextTrimmed(const Display& display, int row) {
  std::string text = RowText(display, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace vingurkas::testing
