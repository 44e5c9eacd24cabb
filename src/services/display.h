#pragma once
// The screen: two graphics modes, their palettes and text grids, and every drawing
// operation the game uses. Pixels are palette indices; the palette is applied only
// when a host shows or saves the picture.
#include <array>
#include <cstdint>
#include <optional>

namespace vingurkas {

class Machine;

using ColorIndex = int;

// A position on the screen in the game's single-precision coordinates.
struct Point {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Point&, const Point&) = default;
};

enum class ScreenMode : std::uint8_t { Text = 0, Vga640x480 = 12, Vga320x200 = 13 };

struct PaletteEntry {
  std::uint8_t red = 0;  // each 0..63
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

using Palette = std::array<PaletteEntry, 256>;

// A palette entry as a picture shows or saves it, 8 bits a component.
struct EightBitColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const EightBitColor&, const EightBitColor&) = default;
};

// A palette component of 0..63 at 8 bits: round(v x 255 / 63).
constexpr std::uint8_t EightBitComponent(std::uint8_t six_bit) {
  // v x 255 / 63 is never halfway between two integers, so adding 31 before the
  // division rounds it to nearest.
  return static_cast<std::uint8_t>((six_bit * 255 + 31) / 63);
}

constexpr EightBitColor ToEightBit(const PaletteEntry& entry) {
  return {EightBitComponent(entry.red), EightBitComponent(entry.green), EightBitComponent(entry.blue)};
}

// The palette both graphics modes start with.
const Palette& DefaultPalette();

// The 1-based row and column of the next printed character; column C + 1 means past
// the right edge, so the next glyph wraps first.
struct TextCursor {
  int row = 1;
  int column = 1;
};

struct TextGrid {
  int columns = 80;
  int rows = 30;
  int cell_height = 16;  // pixels; cells are always 8 wide
};

inline constexpr int kMaxWidth = 640;
inline constexpr int kMaxHeight = 480;

// The display state, held once for the whole program.
struct Display {
  ScreenMode mode = ScreenMode::Text;
  int width = 0;
  int height = 0;
  std::array<std::uint8_t, kMaxWidth * kMaxHeight> pixels{};  // row-major, width per row
  Palette palette = DefaultPalette();
  TextGrid grid;
  TextCursor cursor;
  ColorIndex text_color = 15;
  // Set by every operation that changes pixels or palette; hosts clear it when they show.
  bool changed = false;

  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool OnScreen(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// The optional arguments of DrawCircle; each applies to one call only. The explicit
// initialisers let callers name only the ones they pass ({.aspect = 0.5f}).
struct CircleOptions {
  std::optional<float> start_angle = std::nullopt;
  std::optional<float> end_angle = std::nullopt;
  std::optional<float> aspect = std::nullopt;
};

void SetScreenMode(Machine& machine, int mode);
void SetTextGrid(Machine& machine, int columns, int rows);
void ClearScreen(Machine& machine);
void SetPixel(Machine& machine, float x, float y, ColorIndex color);
int ReadPixel(Machine& machine, float x, float y);
void DrawLine(Machine& machine, float x1, float y1, float x2, float y2, ColorIndex color);
void DrawBox(Machine& machine, float x1, float y1, float x2, float y2, ColorIndex color);
void FillBox(Machine& machine, float x1, float y1, float x2, float y2, ColorIndex color);
void DrawCircle(Machine& machine, float x, float y, float radius, ColorIndex color,
                const CircleOptions& options = {});
void SetPaletteEntry(Machine& machine, int attribute, std::int32_t value);

}  // namespace vingurkas
