// pixelune-save-loop DIR: saves param.ini in DIR for ever through the real file system and
// settings store, switching between two settings, and writes one byte to stdout after each
// save. The fault tests kill it with SIGKILL at random points.
#include <unistd.h>

#include <string>

#include "linux_file_system.h"
#include "platform/prompts.h"
#include "save_loop_settings.h"
#include "shell/settings.h"

namespace {

class NoPrompts : public pixelune::Prompts {
 public:
  pixelune::PromptAnswer Message(const std::string&, const std::string& text, pixelune::PromptIcon,
                                 pixelune::PromptButtons) override {
    if (::write(2, text.data(), text.size()) < 0) return pixelune::PromptAnswer::Ok;
    return pixelune::PromptAnswer::Ok;
  }
  std::optional<std::string> Input(const std::string&, const std::string&,
                                   const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFile(const std::string&, int) override { return std::nullopt; }
  std::optional<std::string> SaveFile(const std::string&, int) override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string dir = argv[1];
  if (dir.back() != '/') dir += '/';
  pixelune::LinuxFileSystem fs(dir);
  NoPrompts prompts;
  pixelune::SettingsStore store(fs, prompts);
  for (int i = 0;; i = 1 - i) {
    if (!store.SaveSettings(pixelune::testkit::SaveLoopSettings(i))) return 1;
    if (::write(1, "s", 1) != 1) return 1;
  }
}
