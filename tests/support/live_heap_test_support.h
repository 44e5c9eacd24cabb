#pragma once
// How many bytes the program's allocations hold right now.
#include <cstddef>

namespace vingurkas::testing {

std::size_t LiveHeapBytes();

}  // namespace vingurkas::testing
