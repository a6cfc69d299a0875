// What the look-up for a session on the display's pseudo-terminal costs: the look-up alone,
// which runs when the device was opened anew, its modes changed, or every 10 s; and a 4 x 20
// frame written with the cheap watch that stands in for it between two look-ups.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linux_serial_port.h"
#include "platform/pty.h"

namespace pixelune {
namespace {

using testing::Pty;

void BM_SessionLookUp(benchmark::State& state) {
  Pty pty;
  struct stat st {};
  if (!pty.Ok() || ::stat(pty.Slave().c_str(), &st) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(SessionOfTerminal(st.st_rdev));
}
BENCHMARK(BM_SessionLookUp);

// A frame through the serial port, the watch included; the test side drains it.
void BM_FrameToPseudoTerminal(benchmark::State& state) {
  Pty pty;
  LinuxSerialPort port;
  if (!pty.Ok() || !port.Open(pty.Slave()).Ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const std::vector<std::uint8_t> frame(252, 'x');
  for (auto _ : state) {
    if (port.Write(frame.data(), frame.size()) != IoResult::Moved(frame.size())) {
      state.SkipWithError("frame refused");
      return;
    }
    state.PauseTiming();
    pty.Read(frame.size(), 100);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FrameToPseudoTerminal);

}  // namespace
}  // namespace pixelune
