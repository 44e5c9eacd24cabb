#pragma once
// What every fuzz target does with a rule its check found broken: names it and aborts,
// so that libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace vingurkas::fuzz {

inline void AbortOnFault(const char* target, const std::optional<std::string>& fault) {
  if (!fault) return;
  std::fprintf(stderr, "vingurkas %s fuzzer: %s\n", target, fault->c_str());
  std::abort();
}

}  // namespace vingurkas::fuzz
