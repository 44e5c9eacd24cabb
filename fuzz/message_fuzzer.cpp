// libFuzzer target: both sides' message decoders on any bytes
// (message_check.h says what must hold).
#include <cstdio>
#include <cstdlib>

#include "fuzz/message_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto fault = vingurkas::fuzz::MessageFaultOf(data, size)) {
    std::fprintf(stderr, "vingurkas message fuzzer: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
