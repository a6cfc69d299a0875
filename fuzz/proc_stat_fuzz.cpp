// /proc/stat: no CPU is busier than its total, the first line of a CPU wins over later ones,
// and a share between two readings stays within 0 to 100.
#include "fuzz_check.h"
#include "sources/proc_text.h"

using namespace pixelune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ProcStat stat = ParseProcStat(text);
  if (stat.all) FUZZ_CHECK(stat.all->busy <= stat.all->total);
  for (const auto& cpu : stat.cpus) {
    if (cpu) FUZZ_CHECK(cpu->busy <= cpu->total);
  }

  const ProcStat known = ParseProcStat("cpu 1 2 3 4 5 6 7 8 9 10\ncpu0 7 0 0 3\n" + text);
  FUZZ_CHECK(known.all == (CpuTimes{27, 36}));
  FUZZ_CHECK(!known.cpus.empty() && known.cpus[0] == (CpuTimes{7, 10}));

  if (stat.all) {
    for (const CpuTimes& before : {CpuTimes{}, *known.all, CpuTimes{5, 3}}) {
      const double share = BusyPercent(before, *stat.all);
      FUZZ_CHECK(share >= 0 && share <= 100);
    }
  }
  return 0;
}
