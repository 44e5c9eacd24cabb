#pragma once
#include <cstdint>

namespace vingurkas {

class Machine;

// The 24-bit linear congruential generator of the game.
struct RandomGenerator {
  std::uint32_t state = 327680;
};

float RandomUnit(Machine& machine);
void SeedRandom(Machine& machine, double seed);

}  // namespace vingurkas
