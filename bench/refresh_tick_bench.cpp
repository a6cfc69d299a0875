// One refresh of a 4 x 20 Zarvik display, every scroll path once, into a serial port that
// takes everything.
#include <benchmark/benchmark.h>

#include "engine/display_lines.h"
#include "fakes/engine_rig.h"
#include "fakes/fakes.h"

namespace pixelune {
namespace {

using namespace testkit;

void BM_RefreshTick4x20Zarvik(benchmark::State& state) {
  EngineRig r({.TypeLCD = kZarvik, .COM = 1, .C = 20, .L = 4});
  r.serial.Open(r.settings);
  r.engine.ApplyLines({"Bounce: a line longer than the twenty columns",
                       "Marquee left: Caf\xE9 del Mar - Volumen Uno",
                       "Marquee right: 15/12/2026 13:05:09", "Whole line"},
                      {"1", "2", "3", "1"});
  r.port.written.reserve(4096);
  for (auto _ : state) {
    r.port.written.clear();
    r.engine.RefreshTick();
    benchmark::DoNotOptimize(r.port.written.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 252);
}
BENCHMARK(BM_RefreshTick4x20Zarvik);

}  // namespace
}  // namespace pixelune
