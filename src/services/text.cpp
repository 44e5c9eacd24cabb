#include "services/text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "services/cost_table.h"
#include "services/font.h"
#include "services/machine.h"
#include "services/program.h"
#include "services/tone.h"

namespace vingurkas {

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;
constexpr std::uint8_t kCursorUp = 30;
constexpr std::uint8_t kCursorDown = 31;
constexpr std::uint8_t kBlank = 32;
constexpr int kTabStop = 8;

// Offset of the first pixel of text row `row` (1-based) in the picture.
std::size_t RowStart(const Display& display, int row) {
  return static_cast<std::size_t>(row - 1) * display.grid.cell_height * display.width;
}

// The text window is rows 1 to R - 1; row R keeps its pixels, whatever scrolls.
int LastWindowRow(const Display& display) { return display.grid.rows - 1; }

// Moves rows 2 to R - 1 up by one cell, graphics and all, and blanks row R - 1.
void ScrollWindow(Machine& machine) {
  Display& display = machine.display;
  const int last = LastWindowRow(display);
  const std::size_t row_bytes = RowStart(display, 2);
  std::uint8_t* pixels = display.pixels.data();
  std::memmove(pixels, pixels + row_bytes, RowStart(display, last));
  std::memset(pixels + RowStart(display, last), 0, row_bytes);
  display.changed = true;
  machine.Charge(cost::kScroll);
}

void LineEnd(Machine& machine) {
  TextCursor& cursor = machine.display.cursor;
  const int last = LastWindowRow(machine.display);
  cursor.column = 1;
  if (cursor.row < last) {
    ++cursor.row;
  } else {
    ScrollWindow(machine);
    cursor.row = last;
  }
}

// Each row of a glyph's bits as its eight pixels in memory order, 0xff where the bit is
// set: a row is drawn as one word, the ink in every byte masked by it. The score line is
// printed again at every tick of play, so a replay spends most of its time here.
static_assert(kGlyphWidth == sizeof(std::uint64_t));
constexpr std::array<std::array<std::uint8_t, kGlyphWidth>, 256> kRowPixels = [] {
  std::array<std::array<std::uint8_t, kGlyphWidth>, 256> rows{};
  for (std::size_t bits = 0; bits < rows.size(); ++bits) {
    for (int x = 0; x < kGlyphWidth; ++x) rows[bits][static_cast<std::size_t>(x)] = (bits & (0x80u >> x)) != 0 ? 0xff : 0;
  }
  return rows;
}();

// Replaces every pixel of the cell at the cursor: ink in the text color, the rest 0.
void DrawGlyph(Machine& machine, std::uint8_t code) {
  Display& display = machine.display;
  const int height = display.grid.cell_height;
  const int x0 = (display.cursor.column - 1) * kGlyphWidth;
  const int y0 = (display.cursor.row - 1) * height;
  // Before the first mode is selected there is no picture to draw into.
  if (x0 + kGlyphWidth <= display.width && y0 + height <= display.height) {
    const std::uint8_t* rows = height == 16 ? Glyph8x16(code) : Glyph8x8(code);
    const std::uint64_t ink = 0x0101010101010101ull * static_cast<std::uint8_t>(display.text_color);
    for (int y = 0; y < height; ++y) {
      std::uint64_t row = 0;
      std::memcpy(&row, kRowPixels[rows[y]].data(), sizeof row);
      row &= ink;
      std::memcpy(display.pixels.data() + static_cast<std::size_t>(y0 + y) * display.width + x0, &row, sizeof row);
    }
    display.changed = true;
  }
  machine.Charge(cost::kGlyph);
}

// A glyph at column C + 1 wraps to the next row first; after the last column the
// cursor waits at C + 1.
void PutGlyph(Machine& machine, std::uint8_t code) {
  if (machine.display.cursor.column > machine.display.grid.columns) LineEnd(machine);
  DrawGlyph(machine, code);
  ++machine.display.cursor.column;
}

void ClearWindow(Machine& machine) {
  Display& display = machine.display;
  std::memset(display.pixels.data(), 0, RowStart(display, LastWindowRow(display) + 1));
  display.cursor = TextCursor{};
  display.changed = true;
  machine.Charge(cost::kClearScreen);
}

void PutByte(Machine& machine, std::uint8_t byte) {
  Display& display = machine.display;
  TextCursor& cursor = display.cursor;
  switch (byte) {
    case kBell:
      SoundBeep(machine);
      break;
    case kTab:
      do {
        PutGlyph(machine, kBlank);
      } while ((cursor.column - 1) % kTabStop != 0);
      break;
    case kLineFeed:
    case kCarriageReturn:
      LineEnd(machine);
      break;
    case kHome:
      cursor = TextCursor{};
      break;
    case kFormFeed:
      ClearWindow(machine);
      break;
    // The cursor keys of the text stop at the edges of the grid.
    case kCursorRight:
      if (cursor.column < display.grid.columns) ++cursor.column;
      break;
    case kCursorLeft:
      if (cursor.column > 1) --cursor.column;
      break;
    case kCursorUp:
      if (cursor.row > 1) --cursor.row;
      break;
    case kCursorDown:
      if (cursor.row < display.grid.rows) ++cursor.row;
      break;
    default:
      PutGlyph(machine, byte);
      break;
  }
}

void PutBytes(Machine& machine, std::string_view bytes) {
  for (char byte : bytes) PutByte(machine, static_cast<std::uint8_t>(byte));
}

// An item that would run past the row starts on a fresh row, unless it already starts
// at column 1; a longer one then wraps.
void PutItem(Machine& machine, std::string_view item) {
  const int before = machine.display.cursor.column - 1;
  if (before > 0 && before + static_cast<int>(item.size()) > machine.display.grid.columns) LineEnd(machine);
  PutBytes(machine, item);
}

}  // namespace

void SetTextCursor(Machine& machine, int row, int column) {
  Display& display = machine.display;
  if (row < 1 || row > display.grid.rows || column < 1 || column > display.grid.columns) throw ArgumentError{};
  display.cursor = TextCursor{row, column};
  machine.Charge(cost::kTextCall);
}

void SetTextColor(Machine& machine, ColorIndex color) {
  Display& display = machine.display;
  const ColorIndex largest = display.mode == ScreenMode::Vga320x200 ? 255 : 15;
  if (color < 0 || color > largest) throw ArgumentError{};
  display.text_color = color;
  machine.Charge(cost::kTextCall);
}

void PrintText(Machine& machine, std::string_view text) {
  PutItem(machine, text);
  machine.Charge(cost::kTextCall);
}

void PrintLine(Machine& machine, std::string_view text) {
  PutItem(machine, text);
  LineEnd(machine);
  machine.Charge(cost::kTextCall);
}

void PrintNumber(Machine& machine, float value) {
  PutItem(machine, FormatNumber(value));
  machine.Charge(cost::kTextCall);
}

void PrintNumberLine(Machine& machine, float value) {
  PutItem(machine, FormatNumber(value));
  LineEnd(machine);
  machine.Charge(cost::kTextCall);
}

void PrintBytes(Machine& machine, std::string_view bytes) {
  PutBytes(machine, bytes);
  machine.Charge(cost::kTextCall);
}

void EndLine(Machine& machine) {
  LineEnd(machine);
  machine.Charge(cost::kTextCall);
}

}  // namespace vingurkas
