// The fingerprint a peer sends at every virtual second, of the pictures the game shows:
// a late joiner takes one for each second of the session it replays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "gameflow/run_game.h"
#include "host/headless/headless_host.h"
#include "online/fingerprint.h"
#include "services/services.h"

namespace vingurkas {
namespace {

// The game on `script` up to `seconds`, and the fingerprint of where it stands then.
void FingerprintAt(benchmark::State& state, std::string_view script, double seconds) {
  HeadlessOptions headless;
  headless.until = static_cast<VirtualTime>(seconds * static_cast<double>(kBaseRateHz));
  HeadlessHost host({}, headless, ParseKeyScript(script, "bench"));
  const auto machine = std::make_unique<Machine>(TimeOfDay{12, 0, 0, 0}, &host);
  Game game;
  host.Begin(*machine);
  RunProgram(*machine, [&game](Machine& m) { RunGame(m, game); });
  for (auto _ : state) benchmark::DoNotOptimize(online::FingerprintOf(*machine));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * machine->display.width *
                          machine->display.height);
}

void BM_FingerprintTitle(benchmark::State& state) { FingerprintAt(state, "", 3); }
void BM_FingerprintSpeedSelector(benchmark::State& state) { FingerprintAt(state, "1 Space\n", 3); }
void BM_FingerprintPlay(benchmark::State& state) {
  FingerprintAt(state,
                "1 Space\n2 Enter\n3 n\n4 \"Jonas\" Enter\n5 q\n6 a\n7 \"Ona\" Enter\n8 w\n9 s\n"
                "10 \"Petras\" Enter\n11 e\n12 d\n13 5 0\n14 Enter\n15 n\n16 n\n",
                40);
}

BENCHMARK(BM_FingerprintTitle);
BENCHMARK(BM_FingerprintSpeedSelector);
BENCHMARK(BM_FingerprintPlay);

}  // namespace
}  // namespace vingurkas
