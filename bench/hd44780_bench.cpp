// Bus time of a full 4x20 refresh on the HD44780 against the module's own minimum.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "linux_clock.h"
#include "output/hd44780.h"
#include "output/hd44780_display.h"

namespace pixelune {
namespace {

// A port that takes every write and goes nowhere, so only the driver's waits are measured.
class NullPortIo : public PortIo {
 public:
  void WritePort(std::uint16_t, std::uint8_t value) override { benchmark::DoNotOptimize(value); }
  std::uint8_t ReadPort(std::uint16_t) override { return 0x08; }
};

void BM_Hd44780Refresh4x20(benchmark::State& state) {
  NullPortIo io;
  LinuxClock clock;
  ParallelHd44780Bus driver(io, clock);
  const std::string line(20, 'x');
  // 4 x (go-to, cursor off, 20 characters) = 88 bytes, each needing 37 us on the module.
  constexpr double kMinimumNs = 88 * 37'000.0;
  double totalNs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int l = 1; l <= 4; ++l) {
      driver.Instruction(Hd44780CellAddress(l - 1, 0));
      driver.Instruction(0x0C);
      driver.Characters(line);
    }
    totalNs +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ratio_to_minimum"] =
      totalNs / static_cast<double>(state.iterations()) / kMinimumNs;
}
BENCHMARK(BM_Hd44780Refresh4x20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace pixelune
