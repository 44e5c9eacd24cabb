/*
 * Steps and reseeds the one 24-bit state held in the machine, charging the machine for each call.
 */
#include "services/random.h"

#include <bit>
#include <cstdint>

#include "services/cost_table.h"
#include "services/machine.h"

namespace vingurkas {

float RandomUnit(Machine& machine) {
  std::uint32_t& x = machine.random.state;
  // From 327680 the first draw gives 11837123, returned as about 0.7055.
  x = static_cast<std::uint32_t>((std::uint64_t{x} * 16598013u + 12820163u) & 0xFFFFFFu);
  machine.Charge(cost::kRandomDraw);
  return static_cast<float>(x) / 16777216.0f;
}

void SeedRandom(Machine& machine, double seed) {
  const auto bits = std::bit_cast<std::uint64_t>(seed);
  const auto w2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFFu);
  const auto w3 = static_cast<std::uint32_t>((bits >> 48) & 0xFFFFu);
  std::uint32_t& x = machine.random.state;
  // The low byte survives, so equal seeds can start different sequences.
  x = (x & 0xFFu) | ((w2 ^ w3) << 8);
  machine.Charge(cost::kSeedRandom);
}

}  // namespace vingurkas
