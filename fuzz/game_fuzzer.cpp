// libFuzzer target: the whole program, headless, on a key stream from the fuzzer's
// bytes (fuzzed_game.h says how they are read). A run that breaks a rule aborts, so
// the fuzzer keeps its input; the figures of the whole session are printed at exit.
#include <cstdio>
#include <span>

#include "fuzz/abort_on_fault.h"
#include "fuzz/fuzzed_game.h"
#include "host/host.h"

namespace {

// What all runs of this process covered, for the session's report.
struct SessionFigures {
  unsigned long long runs = 0;
  vingurkas::VirtualTime virtual_time = 0;
  vingurkas::VirtualTime longest_silence = 0;
  unsigned stages = 0;

  ~SessionFigures() {
    if (runs == 0) return;
    std::fprintf(stderr,
                 "vingurkas game fuzzer: %llu runs, %.3f virtual hours, longest stretch without a poll %s s, "
                 "stages seen %#x\n",
                 runs, vingurkas::ToSeconds(virtual_time) / 3600.0,
                 vingurkas::FormatReportSeconds(longest_silence).c_str(), stages);
  }
};

SessionFigures figures;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vingurkas::fuzz;
  const FuzzReport report = RunFuzzedGame(DecodeFuzzedRun(std::span(data, size)));
  ++figures.runs;
  figures.virtual_time += report.result.at;
  if (report.longest_silence > figures.longest_silence) figures.longest_silence = report.longest_silence;
  figures.stages |= report.stages;
  AbortOnFault("game", FaultOf(report));
  return 0;
}
