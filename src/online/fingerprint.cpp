/*
 * Boils a machine's visible state and random state down to one number. The order and width of the
 * values fed in are part of the result, so peers must hash them identically to compare.
 */
#include "online/fingerprint.h"

#include "services/machine.h"

namespace vingurkas::online {
namespace {

class Fnv1a {
 public:
  void Add(std::uint8_t byte) {
    hash_ ^= byte;
    hash_ *= 0x100000001b3ull;
  }
  // Goes low byte first by shifting, so the result does not depend on the processor's byte order:
  // 0x01020304 adds 4, 3, 2, 1.
  void Add32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) Add(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t FingerprintOf(const Machine& machine) {
  const Display& display = machine.display;
  Fnv1a hash;
  hash.Add(static_cast<std::uint8_t>(display.mode));
  hash.Add32(static_cast<std::uint32_t>(display.width));
  hash.Add32(static_cast<std::uint32_t>(display.height));
  const std::size_t count = static_cast<std::size_t>(display.width) * static_cast<std::size_t>(display.height);
  for (std::size_t i = 0; i < count; ++i) hash.Add(display.pixels[i]);
  for (const PaletteEntry& entry : display.palette) {
    hash.Add(entry.red);
    hash.Add(entry.green);
    hash.Add(entry.blue);
  }
  hash.Add32(machine.random.state);
  return hash.Value();
}

}  // namespace vingurkas::online
