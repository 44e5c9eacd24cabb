// libFuzzer target: the relay's session rules on any run of events from several peers
// (session_check.h says what must hold).
#include "fuzz/abort_on_fault.h"
#include "fuzz/session_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vingurkas::fuzz::AbortOnFault("session", vingurkas::fuzz::SessionFaultOf(data, size));
  return 0;
}
