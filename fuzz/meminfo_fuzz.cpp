// /proc/meminfo: only the lines of the five names count (lines of other names added after
// them change nothing), and the first line of a name wins over any later one.
#include "fuzz_check.h"
#include "linux_memory_status.h"

using namespace pixelune;

namespace {

bool Same(const MemoryCounts& a, const MemoryCounts& b) {
  return a.totalPhys == b.totalPhys && a.availPhys == b.availPhys &&
         a.totalPageFile == b.totalPageFile && a.availPageFile == b.availPageFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const MemoryCounts m = ParseMeminfo(text);

  FUZZ_CHECK(Same(
      m, ParseMeminfo(text + "\nMemTotalX: 1 kB\nmemavailable: 2\nSwap: 3\nHugePages_Free: 4\n")));

  // A known total in front wins over whatever follows.
  const MemoryCounts known = ParseMeminfo("MemTotal:  16384 kB\nSwapTotal: 7\n" + text);
  FUZZ_CHECK(known.totalPhys == 16384u * 1024u);
  FUZZ_CHECK(known.totalPageFile == 7);
  return 0;
}
