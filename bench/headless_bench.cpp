// Headless throughput: virtual seconds run per real second ("virtual_s" as a rate).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "host/headless/headless_host.h"
#include "services/services.h"

namespace vingurkas {
namespace {

constexpr VirtualTime kRunUnits = 10 * kBaseRateHz;

void RunHeadlessFor(benchmark::State& state, const std::function<void(Machine&)>& program) {
  HeadlessOptions headless;
  headless.until = kRunUnits;
  double virtual_seconds = 0;
  for (auto _ : state) {
    HeadlessHost host({}, headless, {});
    const auto machine = std::make_unique<Machine>(TimeOfDay{}, &host);
    host.Begin(*machine);
    const ProgramResult result = RunProgram(*machine, program);
    host.Finish(result);
    virtual_seconds += ToSeconds(result.at);
  }
  state.counters["virtual_s"] = benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
}

// Something like play: a counted pause of 2 x 500 steps per cycle, then ticks that each
// draw six small circles, read back three pixels and poll the keyboard.
void PauseAndDraw(Machine& m) {
  SetScreenMode(m, 12);
  SetTextGrid(m, 80, 60);
  float x = 100.0f;
  for (;;) {
    CountedPause(m, 1000.0f);
    for (int tick = 0; tick < 50; ++tick) {
      for (int runner = 0; runner < 3; ++runner) {
        const float y = 100.0f + 100.0f * static_cast<float>(runner);
        DrawCircle(m, x - 1.0f, y, 1.0f, 0);
        DrawCircle(m, x, y, 1.0f, 10 + runner);
        benchmark::DoNotOptimize(ReadPixel(m, x, y));
      }
      benchmark::DoNotOptimize(ReadKeyNoWait(m));
      x = x >= 600.0f ? 100.0f : x + 1.0f;
    }
  }
}

// A screen that waits for a key: nothing but polls.
void WaitForKey(Machine& m) {
  SetScreenMode(m, 12);
  for (;;) benchmark::DoNotOptimize(ReadKeyNoWait(m));
}

void BM_HeadlessPauseAndDraw(benchmark::State& state) { RunHeadlessFor(state, PauseAndDraw); }
void BM_HeadlessWaitingScreen(benchmark::State& state) { RunHeadlessFor(state, WaitForKey); }

BENCHMARK(BM_HeadlessPauseAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessWaitingScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vingurkas
