// One tick's expansion of a line holding all 26 sensor tokens: every token reads the data
// segment afresh, as the reader does, from memory and from a real shared-memory object.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "fakes/fake_shared_memory.h"
#include "fakes/fakes.h"
#include "linux_shared_memory.h"
#include "sources/builtin.h"
#include "sources/mbm.h"

namespace pixelune {
namespace {

using namespace testkit;

// The loops give 10 + 7 + 7 tokens and the last line two more, the 26 that Run counts per
// iteration; a change here must be carried there. Each looped token ends in a space, which keeps
// it apart from the next.
std::string AllSensorTokens() {
  std::string line;
  for (int n = 1; n <= 10; ++n) line += "%%temp" + std::to_string(n) + " ";
  for (int n = 1; n <= 7; ++n) line += "%%volt" + std::to_string(n) + " ";
  for (int n = 1; n <= 7; ++n) line += "%%fan" + std::to_string(n) + " ";
  return line + "%%frq %%charge";
}

std::vector<std::uint8_t> Board() {
  SegmentImage image(200);
  // Values differ per index: sensor 3 reads 33, 3.375 and 1003. Volts and fans 8 to 10 are filled
  // too, though the line asks only for 1 to 7.
  for (int n = 1; n <= 10; ++n) image.Temp(n, 30 + n).Volt(n, 1.125 * n).Fan(n, 1000 + n);
  return image.Freq(2400).Charge(12.5).bytes;
}

// The caller must have put the segment in shm beforehand, since the probe comes before the timed
// loop and a failed one skips the benchmark.
void Run(benchmark::State& state, SharedMemory& shm) {
  FakePrompts prompts;
  FakeRegional regional;
  MbmReader reader(shm, prompts);
  if (!reader.Probe()) {
    state.SkipWithError("no segment");
    return;
  }
  BuiltinExpander expander({.regional = &regional, .sensors = &reader});
  const std::string line = AllSensorTokens();
  for (auto _ : state) benchmark::DoNotOptimize(expander.Expand(line));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 26);
}

void BM_ExpandAllSensorTokensFromMemory(benchmark::State& state) {
  FakeSharedMemory shm;
  shm.segments[kMbmDataSegment] = Board();
  Run(state, shm);
}
BENCHMARK(BM_ExpandAllSensorTokensFromMemory);

void BM_ExpandAllSensorTokensFromSharedMemory(benchmark::State& state) {
  // The process id keeps two concurrent runs off each other's object. The same prefix goes to
  // LinuxSharedMemory below, so both sides agree on the name.
  const std::string prefix = "pixelune-bench-" + std::to_string(::getpid()) + "-";
  const std::string object = "/" + prefix + kMbmDataSegment;
  const int fd = ::shm_open(object.c_str(), O_CREAT | O_RDWR, 0600);
  const auto bytes = Board();
  if (fd < 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    state.SkipWithError("cannot write the segment");
    return;
  }
  ::close(fd);
  {
    // Scoped so that the shared-memory side is destroyed before the object's name is unlinked.
    LinuxSharedMemory shm(prefix);
    Run(state, shm);
  }
  ::shm_unlink(object.c_str());
}
BENCHMARK(BM_ExpandAllSensorTokensFromSharedMemory);

}  // namespace
}  // namespace pixelune
