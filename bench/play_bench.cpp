// The real-time cost of a tick of play, and the virtual-time pace figures of play.
#include <benchmark/benchmark.h>

#include "support/pace_figures_test_support.h"

namespace vingurkas {
namespace {

// Ticks of a running round, hits and bursts included as they come.
void BM_PlayTick(benchmark::State& state) {
  Machine machine;
  Game game;
  game.settings = testing::DefaultSettings();
  game.settings.speed = 500;
  game.settings.score_to_reach = 1e9f;
  SetScreenMode(machine, 12);
  StartRound(machine, game);
  const VirtualTime start = machine.Now();
  for (auto _ : state) benchmark::DoNotOptimize(PlayTick(machine, game));
  state.counters["virtual_s_per_tick"] = ToSeconds(machine.Now() - start) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayTick);

// The pace targets of play, in virtual time: deterministic, so one run each.
void BM_PaceOfPlay(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["ticks_per_s_speed_3"] = testing::MeasureTickPace(3).ticks_per_second;
    const auto middle = testing::MeasureTickPace(500);
    state.counters["ticks_per_s_speed_500"] = middle.ticks_per_second;
    state.counters["round_start_s"] = middle.round_start_seconds;
    state.counters["ticks_per_s_speed_2000"] = testing::MeasureTickPace(2000).ticks_per_second;
    state.counters["burst_seen_s"] = testing::MeasureBurstSeconds();
  }
}
BENCHMARK(BM_PaceOfPlay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vingurkas
