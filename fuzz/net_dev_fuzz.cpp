// /proc/net/dev and /proc/net/route: a known interface's line in front is found whatever
// follows, another interface's line never answers for it, and the rest never crashes.
#include "fuzz_check.h"
#include "sources/proc_text.h"

using namespace pixelune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto any = ParseNetDev(text, "eth0");
  if (any) FUZZ_CHECK(ParseNetDev(text + "\n", "eth0") == any);

  const std::string front = "  fz0: 11 0 0 0 0 0 0 0 22 0 0 0 0 0 0 0\n";
  FUZZ_CHECK(ParseNetDev(front + text, "fz0") == (NetCounters{11, 22}));
  FUZZ_CHECK(!ParseNetDev(front, "fz"));

  const std::string route = DefaultRouteInterface(text);
  FUZZ_CHECK(route.find_first_of(" \t\n") == std::string::npos);
  // A default route with the lowest metric there can be, in front: no later line beats it.
  const std::string first = "Iface\nfz1\t00000000\t0\t0001\t0\t0\t0\t00000000\n";
  FUZZ_CHECK(DefaultRouteInterface(first + text) == "fz1");
  return 0;
}
