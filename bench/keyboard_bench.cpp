// The poll at the heart of every waiting loop and of each tick of play: how fast an
// empty buffer answers, in real time, and how much virtual time each poll moves on.
#include <benchmark/benchmark.h>

#include "services/keyboard.h"
#include "services/machine.h"
#include "services/virtual_time.h"

namespace vingurkas {
namespace {

void BM_ReadKeyNoWaitEmpty(benchmark::State& state) {
  Machine machine;
  const VirtualTime start = machine.Now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadKeyNoWait(machine));
  }
  const double polls = static_cast<double>(state.iterations());
  state.counters["virtual_us_per_poll"] = ToSeconds(machine.Now() - start) * 1e6 / polls;
}
BENCHMARK(BM_ReadKeyNoWaitEmpty);

// The same poll with keys still on their way, the usual case under a key script.
void BM_ReadKeyNoWaitKeysPending(benchmark::State& state) {
  Machine machine;
  DeliverKey(machine, ~VirtualTime{0}, Key::Ordinary('t'));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadKeyNoWait(machine));
  }
}
BENCHMARK(BM_ReadKeyNoWaitKeysPending);

}  // namespace
}  // namespace vingurkas
