// One refresh of the content bench/peers.sh compares with the other LCD programs (memory,
// date and time, swap, network address on a 4 x 20 Zarvik), the values read from this
// machine through the real Linux sources.
#include <benchmark/benchmark.h>

#include "fakes/engine_rig.h"
#include "linux_clock.h"
#include "linux_memory_status.h"
#include "linux_network_adapters.h"
#include "linux_regional_settings.h"
#include "sources/builtin.h"
#include "sources/network.h"

namespace pixelune {
namespace {

using namespace testkit;

void BM_RefreshTickPeersContent(benchmark::State& state) {
  EngineRig r({.TypeLCD = kZarvik, .COM = 1, .C = 20, .L = 4});
  LinuxMemoryStatus memory;
  LinuxRegionalSettings regional;
  LinuxClock clock;
  LinuxNetworkAdapters adapters;
  NetworkAddressSource network(adapters);
  BuiltinExpander expander(
      {.memory = &memory, .regional = &regional, .clock = &clock, .network = &network});
  r.engine.SetExpander(&expander);
  r.serial.Open(r.settings);
  r.engine.ApplyLines(
      {"Mem %%mem_u/%%mem_t Mo", "%%date %%time", "Swap %%memp_u/%%memp_t Mo", "IP %%ipext"},
      {"0", "0", "0", "0"});
  r.port.written.reserve(4096);
  for (auto _ : state) {
    r.port.written.clear();
    r.engine.RefreshTick();
    benchmark::DoNotOptimize(r.port.written.data());
  }
}
BENCHMARK(BM_RefreshTickPeersContent);

}  // namespace
}  // namespace pixelune
