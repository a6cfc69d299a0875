// _port.ini: every line comes back without its line end, nothing is invented, and the list
// written out again with CR LF reads back the same.
#include "common/text_lines.h"
#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "shell/settings.h"

using namespace pixelune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  testkit::FakeFileSystem fs;
  testkit::FakePrompts prompts;
  fs.files[fs.exeDir + kPortListFileName] = file;
  SettingsStore store(fs, prompts);
  const auto lines = store.LoadPortList();

  std::size_t ends = 0, kept = 0;
  for (char c : file) ends += (c == '\r' || c == '\n');
  for (const auto& line : lines) {
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    kept += line.size();
  }
  FUZZ_CHECK(lines.size() <= ends + 1);
  FUZZ_CHECK(kept == size - ends);
  FUZZ_CHECK(SplitLines(JoinCrLf(lines)) == lines);
  FUZZ_CHECK(prompts.messages.empty());
  return 0;
}
