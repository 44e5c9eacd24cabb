#pragma once
// What every peer of a session must agree on at each whole virtual second: the picture,
// the palette and the random number state, hashed (64-bit FNV-1a).
#include <cstdint>

namespace vingurkas {
class Machine;
}

namespace vingurkas::online {

std::uint64_t FingerprintOf(const Machine& machine);

}  // namespace vingurkas::online
