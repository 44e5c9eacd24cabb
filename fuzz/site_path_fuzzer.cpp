// libFuzzer target: the page's file a request's path names (site_path_check.h says what
// must hold of it).
#include <string_view>

#include "fuzz/abort_on_fault.h"
#include "fuzz/site_path_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  vingurkas::fuzz::AbortOnFault("site path", vingurkas::fuzz::SitePathFaultOf(path));
  return 0;
}
