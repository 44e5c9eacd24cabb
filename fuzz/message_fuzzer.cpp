// libFuzzer target: both sides' message decoders on any bytes
// (message_check.h says what must hold).
#include "fuzz/abort_on_fault.h"
#include "fuzz/message_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vingurkas::fuzz::AbortOnFault("message", vingurkas::fuzz::MessageFaultOf(data, size));
  return 0;
}
