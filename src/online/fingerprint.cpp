#include "online/fingerprint.h"

#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "services/machine.h"

namespace vingurkas::online {
namespace {

constexpr std::uint64_t kPrime = 0x100000001b3ull;

// The prime to the powers 1, 2, 4, 8, ...: a run of n zero bytes multiplies the hash by
// the prime n times, which these make a handful of multiplications, one a set bit of n.
constexpr std::array<std::uint64_t, 64> kPrimeSquarings = [] {
  std::array<std::uint64_t, 64> powers{};
  std::uint64_t power = kPrime;
  for (std::uint64_t& p : powers) {
    p = power;
    power *= power;
  }
  return powers;
}();

class Fnv1a {
 public:
  void Add(std::uint8_t byte) {
    hash_ ^= byte;
    hash_ *= kPrime;
  }
  void Add32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) Add(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // The same hash as adding each byte in turn, but a zero byte only multiplies by the
  // prime, so the runs of the background colour (most of any picture) are passed over a
  // word at a time and multiplied in at once: a late joiner hashes every second of the
  // session it replays.
  void AddBytes(const std::uint8_t* bytes, std::size_t count) {
    std::size_t zeros = 0;
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
      std::uint64_t words[kBlock / sizeof(std::uint64_t)];
      std::memcpy(words, bytes + i, kBlock);
      std::uint64_t any = 0;
      for (const std::uint64_t word : words) any |= word;
      if (any == 0) {
        zeros += kBlock;
        continue;
      }
      for (std::size_t w = 0; w < std::size(words); ++w) {
        if (words[w] == 0) {
          zeros += sizeof(std::uint64_t);
          continue;
        }
        // The word's zeros before its first pixel of colour and after its last join the
        // runs around it; those between are hashed as they come.
        const int first = LeadingZeroBytes(words[w]);
        const int last = static_cast<int>(sizeof(std::uint64_t)) - 1 - TrailingZeroBytes(words[w]);
        AddZeros(zeros + static_cast<std::size_t>(first));
        const std::uint8_t* word_bytes = bytes + i + w * sizeof(std::uint64_t);
        for (int b = first; b <= last; ++b) Add(word_bytes[b]);
        zeros = sizeof(std::uint64_t) - 1 - static_cast<std::size_t>(last);
      }
    }
    for (; i < count; ++i) {
      if (bytes[i] == 0) {
        ++zeros;
        continue;
      }
      AddZeros(zeros);
      zeros = 0;
      Add(bytes[i]);
    }
    AddZeros(zeros);
  }
  std::uint64_t Value() const { return hash_; }

 private:
  static constexpr std::size_t kBlock = 4 * sizeof(std::uint64_t);

  // Zero bytes at the start and the end of a word as it lies in memory.
  static int LeadingZeroBytes(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(word) / 8;
    return std::countl_zero(word) / 8;
  }
  static int TrailingZeroBytes(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return std::countl_zero(word) / 8;
    return std::countr_zero(word) / 8;
  }
  void AddZeros(std::size_t count) {
    for (; count != 0; count &= count - 1) hash_ *= kPrimeSquarings[static_cast<std::size_t>(std::countr_zero(count))];
  }

  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t FingerprintOf(const Machine& machine) {
  const Display& display = machine.display;
  Fnv1a hash;
  hash.Add(static_cast<std::uint8_t>(display.mode));
  hash.Add32(static_cast<std::uint32_t>(display.width));
  hash.Add32(static_cast<std::uint32_t>(display.height));
  hash.AddBytes(display.pixels.data(),
                static_cast<std::size_t>(display.width) * static_cast<std::size_t>(display.height));
  for (const PaletteEntry& entry : display.palette) {
    hash.Add(entry.red);
    hash.Add(entry.green);
    hash.Add(entry.blue);
  }
  hash.Add32(machine.random.state);
  return hash.Value();
}

}  // namespace vingurkas::online
