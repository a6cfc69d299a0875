// Bargraph lines: "Erreur Bargraph" or a bar between brackets that never outgrows the display
// by more than one cell and the closing bracket (a long label is shown as typed).
#include <algorithm>

#include "engine/bargraph.h"
#include "fakes/fakes.h"
#include "fuzz_check.h"

using namespace pixelune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t shape = in.Byte();
  LcdSettings s;
  s.C = (shape & 1) ? 20 : 16;
  s.barFill = in.Text(in.Byte() % 4);
  s.barEmpty = in.Text(in.Byte() % 4);
  testkit::FakeRegional regional;
  if (shape & 2) {
    regional.decimal = ".";
    regional.group = ",";
  }
  DisplayLine line;
  line.text = in.Rest();
  line.mode = 4;

  const std::string out = RenderBargraph(line, s, regional);
  FUZZ_CHECK(out == RenderBargraph(line, s, regional));
  if (out == kBargraphError) return 0;

  // The label is what follows the third blank.
  std::size_t at = 0;
  for (int blanks = 0; blanks < 3 && at != std::string::npos; ++blanks) {
    at = line.text.find(' ', at);
    if (at != std::string::npos) ++at;
  }
  const std::string label = at == std::string::npos ? std::string() : line.text.substr(at);
  const std::string head = label.empty() ? "[" : label + " [";
  FUZZ_CHECK(out.starts_with(head));
  FUZZ_CHECK(out.back() == ']');
  const std::size_t cell = std::max(s.barFill.size(), s.barEmpty.size());
  FUZZ_CHECK(out.size() <=
             std::max<std::size_t>(static_cast<std::size_t>(s.C), head.size()) + cell + 1);
  return 0;
}
