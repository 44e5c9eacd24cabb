/*
 * Turns the bytes of a PSF1 or PSF2 console font into a PsfFont. ReadPsfFont loads the whole file
 * and hands it to ParsePsfFont, which tells the version by the leading magic bytes and passes one
 * Reader to the matching parser. That parser takes the header, the bitmaps and the optional
 * Unicode table in file order, since all of them share the Reader's single offset. Damage found on
 * the way ends in Reader::Fail, which throws with the font's name in front, so no half-filled font
 * is returned.
 */
#include "psf_font.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vingurkas::tools {

namespace {

constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeHasSequences = 0x04;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;
constexpr std::uint16_t kPsf1SequenceStart = 0xFFFE;

constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2SequenceStart = 0xFE;

// Walks the bytes with offset_ never beyond the end: Seek, Byte and Take each check before they
// move it. It only refers to the bytes and the name, so both must outlive it.
class Reader {
 public:
  Reader(const std::vector<std::uint8_t>& bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  std::size_t Offset() const { return offset_; }
  bool AtEnd() const { return offset_ >= bytes_.size(); }
  void Seek(std::size_t offset) {
    if (offset > bytes_.size()) Fail("header points past the end of the file");
    offset_ = offset;
  }
  std::uint8_t Byte() {
    if (AtEnd()) Fail("file ends early");
    return bytes_[offset_++];
  }
  // Does no bounds check of its own, so AtEnd must be ruled out first, as ReadPsf2Table does.
  std::uint8_t PeekByte() const { return bytes_[offset_]; }
  std::uint16_t Word16() {
    // Low byte first, and in a statement of its own so that the two reads cannot swap: 0x50, 0x25
    // gives 0x2550.
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  std::uint32_t Word32() {
    const std::uint32_t low = Word16();
    return low | (static_cast<std::uint32_t>(Word16()) << 16);
  }
  void Take(std::size_t count, std::vector<std::uint8_t>& out) {
    // Comparing with what is left, rather than adding count to offset_, cannot wrap, because
    // offset_ never passes the size.
    if (bytes_.size() - offset_ < count) Fail("glyph bitmaps are cut short");
    out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_),
               bytes_.begin() + static_cast<std::ptrdiff_t>(offset_ + count));
    offset_ += count;
  }
  [[noreturn]] void Fail(const std::string& what) const { throw std::runtime_error(name_ + ": " + what); }

 private:
  const std::vector<std::uint8_t>& bytes_;
  const std::string& name_;
  std::size_t offset_ = 0;
};

// emplace leaves an existing entry alone, so the first glyph to claim a character keeps it, while
// characters_of records later claims too. characters_of must already be sized to glyph_count.
void Claim(PsfFont& font, char32_t code_point, int glyph) {
  font.glyph_of.emplace(code_point, glyph);
  font.characters_of[glyph].push_back(code_point);
}

// One UTF-8 character of a PSF2 table; a malformed byte is an error, not a guess.
char32_t ReadUtf8(Reader& reader) {
  const std::uint8_t lead = reader.Byte();
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    value = lead & 0x07;
  } else {
    reader.Fail("bad UTF-8 in the Unicode table");
  }
  for (int i = 0; i < more; ++i) {
    const std::uint8_t next = reader.Byte();
    if ((next & 0xC0) != 0x80) reader.Fail("bad UTF-8 in the Unicode table");
    // Each continuation byte adds six bits: 0xC3 0xA9 starts with 3 and gives (3 << 6) | 0x29 =
    // 0xE9.
    value = (value << 6) | (next & 0x3F);
  }
  return value;
}

void ReadPsf1Table(Reader& reader, PsfFont& font, bool has_sequences) {
  font.characters_of.resize(font.glyph_count);
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    // Single code points come first; after a sequence start only combining sequences
    // follow, which say nothing about a single character.
    bool in_sequences = false;
    for (;;) {
      const std::uint16_t value = reader.Word16();
      if (value == kPsf1Separator) break;
      if (has_sequences && value == kPsf1SequenceStart) {
        in_sequences = true;
        continue;
      }
      if (!in_sequences) Claim(font, value, glyph);
    }
  }
}

void ReadPsf2Table(Reader& reader, PsfFont& font) {
  font.characters_of.resize(font.glyph_count);
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequences = false;
    for (;;) {
      if (reader.AtEnd()) reader.Fail("Unicode table is cut short");
      // 0xFF and 0xFE never occur in UTF-8, so one peeked byte tells a marker from a character,
      // whose lead byte must stay unread for ReadUtf8.
      const std::uint8_t next = reader.PeekByte();
      if (next == kPsf2Separator) {
        reader.Byte();
        break;
      }
      if (next == kPsf2SequenceStart) {
        reader.Byte();
        in_sequences = true;
        continue;
      }
      const char32_t code_point = ReadUtf8(reader);
      if (!in_sequences) Claim(font, code_point, glyph);
    }
  }
}

PsfFont ParsePsf1(Reader& reader) {
  reader.Seek(2);
  const std::uint8_t mode = reader.Byte();
  PsfFont font;
  font.height = reader.Byte();
  font.width = 8;
  font.bytes_per_row = 1;
  font.glyph_count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
  reader.Take(static_cast<std::size_t>(font.glyph_count) * font.height, font.bitmaps);
  // Either bit announces a table; only the second makes 0xFFFE a sequence marker.
  if ((mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0) {
    ReadPsf1Table(reader, font, (mode & kPsf1ModeHasSequences) != 0);
  }
  return font;
}

PsfFont ParsePsf2(Reader& reader) {
  reader.Seek(4);
  reader.Word32();  // version
  const std::uint32_t header_size = reader.Word32();
  const std::uint32_t flags = reader.Word32();
  const std::uint32_t glyph_count = reader.Word32();
  const std::uint32_t bytes_per_glyph = reader.Word32();
  const std::uint32_t height = reader.Word32();
  const std::uint32_t width = reader.Word32();
  // Checked while still unsigned, before the casts to int; the limits also keep the sizes computed
  // below small.
  if (glyph_count == 0 || glyph_count > 65536 || height == 0 || height > 64 || width == 0 || width > 64) {
    reader.Fail("implausible glyph count or size");
  }
  PsfFont font;
  font.glyph_count = static_cast<int>(glyph_count);
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  // Rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2.
  font.bytes_per_row = static_cast<int>((width + 7) / 8);
  if (bytes_per_glyph != static_cast<std::uint32_t>(font.bytes_per_row * font.height)) {
    reader.Fail("glyph size does not match width and height");
  }
  // The bitmaps start where the header says it ends, so extra header bytes after the width are
  // skipped.
  reader.Seek(header_size);
  reader.Take(std::size_t{glyph_count} * bytes_per_glyph, font.bitmaps);
  if ((flags & kPsf2HasTable) != 0) ReadPsf2Table(reader, font);
  return font;
}

}  // namespace

PsfFont ParsePsfFont(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  Reader reader(bytes, name);
  if (bytes.size() >= 4 && std::equal(std::begin(kPsf2Magic), std::end(kPsf2Magic), bytes.begin())) {
    return ParsePsf2(reader);
  }
  if (bytes.size() >= 4 && std::equal(std::begin(kPsf1Magic), std::end(kPsf1Magic), bytes.begin())) {
    return ParsePsf1(reader);
  }
  reader.Fail("not a PSF font (is it still compressed?)");
}

PsfFont ReadPsfFont(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open");
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ParsePsfFont(bytes, path);
}

}  // namespace vingurkas::tools
