// /proc/self/mountinfo: lines are read one by one (a text cut after any line end parses as
// its two halves), and undoing the escapes never makes a field longer.
#include "fuzz_check.h"
#include "linux_drives.h"

using namespace pixelune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t cut = in.Byte();
  const std::string text = in.Rest();
  const auto mounts = ParseMountinfo(text);

  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  FUZZ_CHECK(mounts.size() <= lines);
  for (const auto& m : mounts) {
    FUZZ_CHECK(m.mountPoint.size() + m.fsType.size() + m.source.size() + m.majorMinor.size() <=
               text.size());
  }

  // Cut after the line end nearest the chosen place.
  const std::size_t lf = text.find('\n', text.empty() ? 0 : cut % text.size());
  if (lf != std::string::npos) {
    auto parts = ParseMountinfo(std::string_view(text).substr(0, lf + 1));
    const auto rest = ParseMountinfo(std::string_view(text).substr(lf + 1));
    parts.insert(parts.end(), rest.begin(), rest.end());
    FUZZ_CHECK(parts == mounts);
  }

  FUZZ_CHECK(UnescapeOctal(text).size() <= text.size());
  FUZZ_CHECK(UnescapeHex(text).size() <= text.size());
  FUZZ_CHECK(UnescapeOctal("\\040" + text).starts_with(" "));
  return 0;
}
