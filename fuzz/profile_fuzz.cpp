// Profiles: a file that opens saves and reopens to the same four lines and modes; a short
// file changes nothing and is told once.
#include "common/text_lines.h"
#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "shell/profiles.h"

using namespace pixelune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  testkit::FakeFileSystem fs;
  testkit::FakePrompts prompts;
  fs.files["/home/u/p.ini"] = file;
  prompts.openFiles.push_back("/home/u/p.ini");
  ProfileStore store(fs, prompts);
  const auto opened = store.Open();

  FUZZ_CHECK(opened == ParseProfile(file));
  if (!opened) {
    FUZZ_CHECK(SplitLines(file).size() < 8);
    FUZZ_CHECK(prompts.messages.size() == 1);
    return 0;
  }
  FUZZ_CHECK(prompts.messages.empty());
  for (int i = 0; i < 4; ++i) {
    FUZZ_CHECK(opened->templates[i].find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(opened->modes[i].find_first_of("\r\n") == std::string::npos);
  }

  prompts.saveFiles.push_back("/home/u/q.ini");
  FUZZ_CHECK(store.Save(*opened));
  FUZZ_CHECK(ParseProfile(fs.files["/home/u/q.ini"]) == opened);
  FUZZ_CHECK(fs.files["/home/u/q.ini"] == ProfileFileText(*opened));
  return 0;
}
