// The display services the game calls in its hottest loops: the radius-1 heads of
// play, the 11 x 11 tiles of the wipe, clearing, and the palette cycles of the title
// and the winner screen. The machines have no host, so only the services are timed.
#include <benchmark/benchmark.h>

#include <memory>

#include "services/display.h"
#include "services/machine.h"

namespace vingurkas {
namespace {

std::unique_ptr<Machine> MachineInMode(int mode) {
  auto machine = std::make_unique<Machine>();
  SetScreenMode(*machine, mode);
  return machine;
}

void BM_DrawCircleRadiusOne(benchmark::State& state) {
  auto machine = MachineInMode(12);
  float x = 100.0f;
  for (auto _ : state) {
    DrawCircle(*machine, x, 200.0f, 1.0f, 12);
    x = x < 600.0f ? x + 1.0f : 100.0f;
  }
  benchmark::DoNotOptimize(machine->display.pixels.data());
}
BENCHMARK(BM_DrawCircleRadiusOne);

void BM_DrawArcRadiusTen(benchmark::State& state) {
  auto machine = MachineInMode(12);
  for (auto _ : state) DrawCircle(*machine, 320.0f, 240.0f, 10.0f, 12, {.start_angle = 4.0f, .end_angle = 5.4f});
  benchmark::DoNotOptimize(machine->display.pixels.data());
}
BENCHMARK(BM_DrawArcRadiusTen);

void BM_FillBoxTile(benchmark::State& state) {
  auto machine = MachineInMode(12);
  float x = 0.0f;
  for (auto _ : state) {
    FillBox(*machine, x, 100.0f, x + 10.0f, 110.0f, 3);
    x = x < 620.0f ? x + 11.0f : 0.0f;
  }
  benchmark::DoNotOptimize(machine->display.pixels.data());
}
BENCHMARK(BM_FillBoxTile);

void BM_ClearScreen(benchmark::State& state) {
  auto machine = MachineInMode(static_cast<int>(state.range(0)));
  for (auto _ : state) ClearScreen(*machine);
  benchmark::DoNotOptimize(machine->display.pixels.data());
}
BENCHMARK(BM_ClearScreen)->Arg(12)->Arg(13);

void BM_SetPaletteEntry(benchmark::State& state) {
  auto machine = MachineInMode(13);
  int attribute = 80;
  for (auto _ : state) {
    SetPaletteEntry(*machine, attribute, 63);
    attribute = attribute < 125 ? attribute + 1 : 80;
  }
  benchmark::DoNotOptimize(machine->display.palette.data());
}
BENCHMARK(BM_SetPaletteEntry);

}  // namespace
}  // namespace vingurkas
