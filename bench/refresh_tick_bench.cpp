// One refresh of a 4 x 20 Zarvik display, every scroll path once, into a serial port that
// takes everything.
#include <benchmark/benchmark.h>

#include "engine/display_lines.h"
#include "fakes/fakes.h"

namespace pixelune {
namespace {

using namespace testing;

void BM_RefreshTick4x20Zarvik(benchmark::State& state) {
  LcdSettings settings{.TypeLCD = kZarvik, .COM = 1, .C = 20, .L = 4};
  FakeFileSystem fs;
  FakePrompts prompts;
  FakeClock clock;
  FakeSerialPort port;
  FakePortIo io;
  FakeRegional regional;
  SerialChannel serial{port, fs, prompts, clock};
  Hd44780Driver parallel{io, clock};
  LineWriter writer{settings, serial, parallel};
  DisplayEngine engine{settings, writer, regional};
  serial.OpenSerialChannel(settings);
  engine.ApplyLines({"Bounce: a line longer than the twenty columns",
                     "Marquee left: Caf\xE9 del Mar - Volumen Uno",
                     "Marquee right: 15/12/2026 13:05:09", "Whole line"},
                    {"1", "2", "3", "1"});
  port.written.reserve(4096);
  for (auto _ : state) {
    port.written.clear();
    engine.RefreshTick();
    benchmark::DoNotOptimize(port.written.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 252);
}
BENCHMARK(BM_RefreshTick4x20Zarvik);

}  // namespace
}  // namespace pixelune
