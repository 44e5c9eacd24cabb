// libFuzzer target: reading a join link from any text (join_link_check.h says what it
// must do with it).
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/join_link_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto fault = vingurkas::fuzz::JoinLinkFaultOf(text)) {
    std::fprintf(stderr, "vingurkas join link fuzzer: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
