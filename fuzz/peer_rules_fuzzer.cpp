// libFuzzer target: a peer's rules under a relay made of the fuzzer's bytes
// (peer_rules_check.h says how they are read and what the peer must keep to). A broken
// rule aborts, so the fuzzer keeps its input.
#include <span>

#include "fuzz/abort_on_fault.h"
#include "fuzz/peer_rules_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vingurkas::fuzz::PeerReport report = vingurkas::fuzz::RunPeerRules(vingurkas::fuzz::DecodePeerRun(std::span(data, size)));
  vingurkas::fuzz::AbortOnFault("peer rules", report.fault);
  return 0;
}
