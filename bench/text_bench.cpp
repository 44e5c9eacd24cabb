// Text output as play uses it: a line of about the score line's length printed into the
// 80 x 60 grid of play, and the number format of the scores printed on every tick.
#include <benchmark/benchmark.h>

#include <string>

#include "services/display.h"
#include "services/machine.h"
#include "services/text.h"

namespace vingurkas {
namespace {

void BM_PrintTextLine60(benchmark::State& state) {
  Machine machine;
  SetScreenMode(machine, 12);
  SetTextGrid(machine, 80, 60);
  const std::string line(60, 'W');
  VirtualTime printing = 0;
  int row = 1;
  for (auto _ : state) {
    SetTextCursor(machine, row, 1);
    const VirtualTime before = machine.Now();
    PrintText(machine, line);
    printing += machine.Now() - before;
    row = row < 59 ? row + 1 : 1;
  }
  benchmark::DoNotOptimize(machine.display.pixels.data());
  state.counters["virtual_us_per_line"] = 1e6 * ToSeconds(printing) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_PrintTextLine60);

void BM_FormatNumber(benchmark::State& state) {
  const float values[] = {0.0f, 7.0f, 12.0f, 149.0f, 0.6f, 1.0f / 3.0f, 12345678.0f};
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatNumber(values[next]));
    next = next + 1 < std::size(values) ? next + 1 : 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatNumber);

}  // namespace
}  // namespace vingurkas
