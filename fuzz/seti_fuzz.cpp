// The SETI state file: the source gives what the reading rule gives, text after the first
// carriage return never counts, and a plain decimal fraction gives exactly its percent,
// rounded down.
#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "sources/seti.h"

using namespace pixelune;

namespace {

// floor(x * 100) for "ddd.ddd" worked on the digits; nullopt for any other form.
std::optional<long long> PlainPercent(std::string_view number) {
  if (number.empty() || number.size() > 12) return std::nullopt;
  long long whole = 0;
  std::size_t i = 0;
  for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
    whole = whole * 10 + (number[i] - '0');
  int hundredths = 0, places = 0;
  if (i < number.size() && number[i] == '.')
    for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i, ++places)
      if (places < 2) hundredths += (number[i] - '0') * (places == 0 ? 10 : 1);
  if (i != number.size()) return std::nullopt;
  return whole * 100 + hundredths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::int16_t percent = SetiPercentFromState(text);

  testkit::FakeFileSystem fs;
  LcdSettings settings;
  settings.rep_seti = "/seti/";
  fs.files["/seti/Work0/state.sah"] = text;
  SetiSource source(fs, settings);
  FUZZ_CHECK(source.Progress() == percent);

  if (text.find('\r') == std::string::npos)
    FUZZ_CHECK(SetiPercentFromState(text + "\rprog=0.99\n\n\n\nprog=0.5") == percent);

  // Four lines, then the fifth's number after its five-character key.
  std::size_t at = 0;
  for (int i = 0; i < 4 && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos || text.find('\r') != std::string::npos) return 0;
  const std::string fifth = text.substr(at, text.find('\n', at) - at);
  if (fifth.size() <= 5) {
    FUZZ_CHECK(percent == 0);
    return 0;
  }
  if (const auto expected = PlainPercent(std::string_view(fifth).substr(5)))
    FUZZ_CHECK(percent == std::min<long long>(*expected, INT16_MAX));
  return 0;
}
