// Every file read whole is refused past kMaxTextFileBytes, with the message that file
// always gives when it cannot be read: a good head followed by a huge tail must not load.
#include <gtest/gtest.h>

#include "fakes/fakes.h"
#include "shell/profiles.h"
#include "shell/settings.h"
#include "sources/seti.h"

namespace pixelune {
namespace {

using namespace testkit;

const std::string kSettings =
    "[parametres]\r\nTypeLCD=3\r\nCOM=888\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight=10\r\n"
    "refresh=10\r\nscrolling=10\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n";
const std::string kProfile = "a\r\n1\r\nb\r\n1\r\nc\r\n1\r\nd\r\n1\r\n";
const std::string kPorts = "888\r\n632\r\n";
const std::string kSetiState = "a\nb\nc\nd\nprog=0.42\nf\n";

// The file padded with blank lines to exactly `size` bytes.
std::string Padded(const std::string& head, std::size_t size) {
  std::string out = head;
  while (out.size() + 2 <= size) out += "\r\n";
  out.resize(size, ' ');
  return out;
}

TEST(FileSizeLimit, EachReaderRefusesAFileOverTheLimit) {
  const std::size_t sizes[] = {kMaxTextFileBytes, kMaxTextFileBytes + 1};
  for (const std::size_t size : sizes) {
    const bool fits = size <= kMaxTextFileBytes;
    SCOPED_TRACE(size);
    FakeFileSystem fs;
    FakePrompts prompts;
    SettingsStore store{fs, prompts};

    fs.files[fs.exeDir + "param.ini"] = Padded(kSettings, size);
    LcdSettings s;
    EXPECT_EQ(store.LoadSettings(s), fits);
    if (!fits) {
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_EQ(prompts.messages[0].title, "Erreur lecture param\xE8tres.");
    }
    fs.files.clear();

    fs.files[fs.exeDir + "_port.ini"] = Padded(kPorts, size);
    const auto ports = store.LoadPortList();
    EXPECT_EQ(ports.empty(), !fits);
    fs.files.clear();

    prompts.messages.clear();
    ProfileStore profiles{fs, prompts};
    fs.files["/home/u/p.ini"] = Padded(kProfile, size);
    prompts.openFiles.push_back(std::string("/home/u/p.ini"));
    EXPECT_EQ(profiles.Open().has_value(), fits);
    if (!fits) {
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_EQ(prompts.messages[0].text, "Impossible d'ouvrir le profil /home/u/p.ini.");
    }
    fs.files.clear();

    s.rep_seti = "/opt/seti/";
    SetiSource seti{fs, s};
    fs.files["/opt/seti/Work0/state.sah"] = Padded(kSetiState, size);
    EXPECT_EQ(seti.Progress(), fits ? 42 : 0);
  }
}

}  // namespace
}  // namespace pixelune
