// libFuzzer target: the relay's session rules on any run of events from several peers
// (session_check.h says what must hold).
#include <cstdio>
#include <cstdlib>

#include "fuzz/session_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto fault = vingurkas::fuzz::SessionFaultOf(data, size)) {
    std::fprintf(stderr, "vingurkas session fuzzer: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
