// Converts two console fonts into the glyph tables of the game's text output:
//   vingurkas_font_converter OUTPUT.cpp FONT_8x16.psf FONT_8x8.psf
// Each of the 256 codes is looked up by the Unicode character the PC shows for it; a
// code that the font lacks, or draws only with another code's glyph, takes a glyph of
// our own drawing, and the build fails when neither exists rather than print a wrong one.
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "own_glyphs.h"
#include "psf_font.h"
#include "services/code_page_437.h"

namespace vingurkas::tools {
namespace {

struct GlyphTable {
  int height = 0;
  std::vector<std::array<std::uint8_t, 16>> rows{256};
  std::vector<int> own_codes;  // codes drawn by us rather than taken from the font
};

std::uint8_t RowBits(std::string_view art, int code) {
  if (art.size() != 8) throw std::runtime_error("own glyph " + std::to_string(code) + ": a row is not 8 wide");
  std::uint8_t bits = 0;
  for (char pixel : art) {
    if (pixel != '#' && pixel != '.') throw std::runtime_error("own glyph " + std::to_string(code) + ": bad pixel");
    bits = static_cast<std::uint8_t>((bits << 1) | (pixel == '#' ? 1 : 0));
  }
  return bits;
}

template <typename Glyph>
const Glyph* FindOwn(const std::vector<Glyph>& own, int code) {
  for (const Glyph& glyph : own) {
    if (glyph.code == code) return &glyph;
  }
  return nullptr;
}

// The pixel row of the single horizontal line, from the font's own ─; our double lines
// are drawn around it, so the font's │ must be where they expect it too.
int LineRow(const PsfFont& font, const std::string& name) {
  const auto across = font.glyph_of.find(0x2500);
  const auto down = font.glyph_of.find(0x2502);
  if (across == font.glyph_of.end() || down == font.glyph_of.end()) {
    throw std::runtime_error(name + ": the font has no box-drawing lines");
  }
  int line_row = -1;
  for (int row = 0; row < font.height; ++row) {
    const std::uint8_t across_bits = font.GlyphRows(across->second)[row];
    if (font.GlyphRows(down->second)[row] != 0x18 || (across_bits != 0 && across_bits != 0xFF) ||
        (across_bits == 0xFF && line_row >= 0)) {
      throw std::runtime_error(name + ": box lines are not where our double lines expect them");
    }
    if (across_bits == 0xFF) line_row = row;
  }
  if (line_row < 3 || line_row + 1 >= font.height) {
    throw std::runtime_error(name + ": box lines are not where our double lines expect them");
  }
  return line_row;
}

void DrawBoxGlyph(const OwnBoxGlyph& box, int height, int line_row, std::array<std::uint8_t, 16>& rows) {
  for (int row = 0; row < height; ++row) {
    const int part = row < line_row - 2 ? 0 : row > line_row ? 4 : row - line_row + 3;
    rows[row] = RowBits(box.rows[part], box.code);
  }
}

// The font's glyph for a code, unless the font has none or lends this code the glyph of
// another code of the page (whose character it lists first): those two would look alike.
std::optional<int> FontGlyph(const PsfFont& font, int code) {
  const auto found = font.glyph_of.find(kCodePage437[code]);
  if (found == font.glyph_of.end()) return std::nullopt;
  const int glyph = found->second;
  if (font.characters_of[glyph].front() == kCodePage437[code]) return glyph;
  for (int other = 0; other < 256; ++other) {
    if (other == code) continue;
    const auto other_found = font.glyph_of.find(kCodePage437[other]);
    if (other_found != font.glyph_of.end() && other_found->second == glyph) return std::nullopt;
  }
  return glyph;
}

GlyphTable Convert(const PsfFont& font, int height, const std::vector<OwnGlyph>& own, const std::string& name) {
  if (font.width != 8 || font.height != height) {
    throw std::runtime_error(name + ": glyphs are " + std::to_string(font.width) + " x " +
                             std::to_string(font.height) + ", not 8 x " + std::to_string(height));
  }
  if (font.glyph_of.empty()) throw std::runtime_error(name + ": the font has no Unicode table");
  const int line_row = LineRow(font, name);
  GlyphTable table;
  table.height = height;
  std::string missing;
  for (int code = 0; code < 256; ++code) {
    auto& rows = table.rows[code];
    const OwnGlyph* drawn = FindOwn(own, code);
    if (drawn != nullptr && !drawn->rows.empty() && static_cast<int>(drawn->rows.size()) != height) {
      throw std::runtime_error("own glyph " + std::to_string(code) + " is not " + std::to_string(height) + " high");
    }
    const std::optional<int> glyph = FontGlyph(font, code);
    if (glyph && (drawn == nullptr || !drawn->replaces_font)) {
      const std::uint8_t* bits = font.GlyphRows(*glyph);
      for (int row = 0; row < height; ++row) rows[row] = bits[row];
      continue;
    }
    if (drawn != nullptr) {
      for (int row = 0; row < height; ++row) rows[row] = drawn->rows.empty() ? 0 : RowBits(drawn->rows[row], code);
    } else if (const OwnBoxGlyph* box = FindOwn(OwnBoxGlyphs(), code)) {
      DrawBoxGlyph(*box, height, line_row, rows);
    } else {
      missing += " " + std::to_string(code);
      continue;
    }
    table.own_codes.push_back(code);
  }
  if (!missing.empty()) throw std::runtime_error(name + ": no glyph, in the font or our own, for codes" + missing);
  return table;
}

// The codes as comment lines of the generated file.
std::string CodeList(const std::vector<int>& codes) {
  std::string list;
  std::string line = "//  ";
  for (int code : codes) {
    if (line.size() > 80) {
      list += line + "\n";
      line = "//  ";
    }
    line += ' ';
    line += std::to_string(code);
  }
  return list + (codes.empty() ? line + " none" : line) + "\n";
}

void WriteTable(std::ostream& out, const GlyphTable& table, const char* array_name) {
  out << "constexpr std::uint8_t " << array_name << "[256][" << table.height << "] = {\n";
  char hex[8];
  for (int code = 0; code < 256; ++code) {
    out << "    {";
    for (int row = 0; row < table.height; ++row) {
      std::snprintf(hex, sizeof hex, "0x%02X", table.rows[code][row]);
      out << (row == 0 ? "" : ", ") << hex;
    }
    out << "},  // " << code << "\n";
  }
  out << "};\n\n";
}

std::string Generate(const GlyphTable& tall, const GlyphTable& short_cells) {
  std::ostringstream out;
  out << "// Generated by vingurkas_font_converter from Debian's console fonts; do not edit.\n"
      << "// Codes of our own drawing in the 8 x 16 font:\n"
      << CodeList(tall.own_codes) << "// and in the 8 x 8 font:\n"
      << CodeList(short_cells.own_codes)
      << "#include \"services/font.h\"\n\n"
      << "namespace vingurkas {\n"
      << "namespace {\n\n";
  WriteTable(out, tall, "kGlyphs8x16");
  WriteTable(out, short_cells, "kGlyphs8x8");
  out << "}  // namespace\n\n"
      << "const std::uint8_t* Glyph8x16(std::uint8_t code) { return kGlyphs8x16[code]; }\n"
      << "const std::uint8_t* Glyph8x8(std::uint8_t code) { return kGlyphs8x8[code]; }\n\n"
      << "}  // namespace vingurkas\n";
  return out.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error(path + ": cannot write");
}

}  // namespace
}  // namespace vingurkas::tools

int main(int argc, char** argv) {
  using namespace vingurkas::tools;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp FONT_8x16.psf FONT_8x8.psf\n", argv[0]);
    return 2;
  }
  try {
    const GlyphTable tall = Convert(ReadPsfFont(argv[2]), 16, OwnGlyphs8x16(), argv[2]);
    const GlyphTable short_cells = Convert(ReadPsfFont(argv[3]), 8, OwnGlyphs8x8(), argv[3]);
    WriteFile(argv[1], Generate(tall, short_cells));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vingurkas_font_converter: %s\n", error.what());
    return 1;
  }
  return 0;
}
