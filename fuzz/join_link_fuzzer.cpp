// libFuzzer target: reading a join link from any text (join_link_check.h says what it
// must do with it).
#include <string_view>

#include "fuzz/abort_on_fault.h"
#include "fuzz/join_link_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vingurkas::fuzz::AbortOnFault("join link", vingurkas::fuzz::JoinLinkFaultOf(text));
  return 0;
}
