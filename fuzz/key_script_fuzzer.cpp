// libFuzzer target: the key-script parser on any text (key_script_check.h says what it
// must do with it).
#include <string_view>

#include "fuzz/abort_on_fault.h"
#include "fuzz/key_script_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vingurkas::fuzz::AbortOnFault("key script", vingurkas::fuzz::KeyScriptFaultOf(text));
  return 0;
}
