#include "online/fingerprint.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "services/machine.h"

namespace vingurkas::online {
namespace {

// 64-bit FNV-1a, a byte at a time, of what the peers agree on: the mode, the size (32-bit
// little-endian each), the picture row by row, the palette's red, green and blue, the
// random state. Pages and programs of every build must hash the same.
std::uint64_t PlainFnv1a(const Machine& machine) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  const auto add = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  };
  const auto add32 = [&add](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) add(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  const Display& display = machine.display;
  add(static_cast<std::uint8_t>(display.mode));
  add32(static_cast<std::uint32_t>(display.width));
  add32(static_cast<std::uint32_t>(display.height));
  for (int i = 0; i < display.width * display.height; ++i) add(display.pixels[static_cast<std::size_t>(i)]);
  for (const PaletteEntry& entry : display.palette) {
    add(entry.red);
    add(entry.green);
    add(entry.blue);
  }
  add32(machine.random.state);
  return hash;
}

// Pictures whose zeros fall every way the runs of the background can: none, all, lone
// bytes at word edges, runs that end or begin mid-word, a picture whose size is no
// multiple of a word, and pixels past the picture that must not count.
TEST(Fingerprint, IsFnv1aOfThePicturePaletteAndRandomStateHoweverItsZerosFall) {
  struct Case {
    std::string name;
    int width, height;
    std::function<std::uint8_t(int)> pixel;
  };
  const Case cases[] = {
      {"all background", 640, 480, [](int) { return std::uint8_t{0}; }},
      {"no background", 640, 480, [](int i) { return static_cast<std::uint8_t>(1 + i % 255); }},
      {"one pixel at each word's first and last byte", 640, 480,
       [](int i) { return static_cast<std::uint8_t>(i % 8 == 0 || i % 8 == 7 ? 9 : 0); }},
      {"runs of every length up to 50", 64, 20,
       [](int i) {
         int start = 0;
         for (int run = 1;; ++run) {
           if (i < start + run) return std::uint8_t{0};
           if (i == start + run) return static_cast<std::uint8_t>(run);
           start += run + 1;
         }
       }},
      {"a long run then a lone pixel at the very end", 640, 480,
       [](int i) { return static_cast<std::uint8_t>(i == 640 * 480 - 1 ? 200 : 0); }},
      {"a size no multiple of a word", 13, 7, [](int i) { return static_cast<std::uint8_t>(i % 5 == 3 ? 4 : 0); }},
  };
  for (const Case& c : cases) {
    Machine machine;
    machine.display.mode = ScreenMode::Vga640x480;
    machine.display.width = c.width;
    machine.display.height = c.height;
    for (int i = 0; i < c.width * c.height; ++i) machine.display.pixels[static_cast<std::size_t>(i)] = c.pixel(i);
    // Past the picture: not hashed.
    machine.display.pixels[static_cast<std::size_t>(c.width * c.height)] = 77;
    machine.display.palette[3] = {1, 2, 3};
    machine.random.state = 0x12345678;
    EXPECT_EQ(FingerprintOf(machine), PlainFnv1a(machine)) << c.name;
  }
}

}  // namespace
}  // namespace vingurkas::online
