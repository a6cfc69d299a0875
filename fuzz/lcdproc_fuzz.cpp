// The LCDproc command line: splitting never fails on any bytes, stays within its bounds, and
// any text quoted by the client side reads back as exactly one argument.
#include "common/lcdproc_wire.h"
#include "fuzz_check.h"

using namespace pixelune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t piece = in.Byte();
  const std::string text = in.Rest();

  const auto args = lcdproc_wire::SplitArguments(text);
  if (args) {
    FUZZ_CHECK(args->size() <= lcdproc_wire::kMaxArguments);
    std::size_t total = 0;
    for (const auto& a : *args) total += a.size();
    FUZZ_CHECK(total <= text.size());
  }
  (void)lcdproc_wire::ParseConnect(text);

  const auto quoted = lcdproc_wire::SplitArguments("x " + lcdproc_wire::Quote(text));
  FUZZ_CHECK(quoted && quoted->size() == 2 && (*quoted)[1].size() == text.size());

  lcdproc_wire::LineSplitter split(64);
  std::size_t fed = 0, out = 0;
  const std::size_t step = piece % 16 + 1;
  while (fed < text.size()) {
    const std::size_t n = std::min(step, text.size() - fed);
    split.Feed(std::string_view(text).substr(fed, n));
    fed += n;
    while (auto line = split.Next()) {
      FUZZ_CHECK(line->size() <= 64);
      out += line->size() + 1;
    }
  }
  FUZZ_CHECK(out <= text.size());
  return 0;
}
