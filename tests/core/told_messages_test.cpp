// Failures told during a tick wait for the front end, and the same one is shown once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/prompts.h"

namespace pixelune {
namespace {

// Records the boxes; `whileOpen` stands for the loop a real box runs.
struct BoxPrompts : Prompts {
  std::vector<std::string> shown;
  std::function<void()> whileOpen;
  PromptAnswer Message(const std::string& title, const std::string& text, PromptIcon,
                       PromptButtons) override {
    shown.push_back(title + ": " + text);
    if (auto run = std::exchange(whileOpen, nullptr)) run();
    return PromptAnswer::Ok;
  }
  std::optional<std::string> Input(const std::string&, const std::string&,
                                   const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFile(const std::string&, int) override { return std::nullopt; }
  std::optional<std::string> SaveFile(const std::string&, int) override { return std::nullopt; }
};

TEST(ToldMessages, WaitUntilShownInOrderAndTheFrontEndIsCalledOncePerBatch) {
  BoxPrompts p;
  int calls = 0;
  const Subscription told = p.OnTold([&] { ++calls; });
  p.Tell("LCDd", "a", PromptIcon::Critical);
  p.Tell("Bus I2C", "b", PromptIcon::Critical);
  p.Tell("LCDd", "a", PromptIcon::Critical);     // the same, still waiting
  p.Tell("LCDd", "a", PromptIcon::Information);  // another icon is another box
  EXPECT_TRUE(p.shown.empty());
  EXPECT_EQ(calls, 1);
  p.ShowTold();
  EXPECT_EQ(p.shown, (std::vector<std::string>{"LCDd: a", "Bus I2C: b", "LCDd: a"}));
  EXPECT_FALSE(p.HasTold());
  p.Tell("LCDd", "a", PromptIcon::Critical);  // shown and closed: told again, shown again
  EXPECT_EQ(calls, 2);
  p.ShowTold();
  EXPECT_EQ(p.shown.size(), 4u);
}

TEST(ToldMessages, WhileABoxIsOpenTheSameFailureAddsNoBoxAndAnotherOneDoes) {
  BoxPrompts p;
  p.Tell("LCDd", "perdu", PromptIcon::Critical);
  // The box's loop runs ticks that find the same failure again, and a new one.
  p.whileOpen = [&] {
    p.Tell("LCDd", "perdu", PromptIcon::Critical);
    p.Tell("Port s\xE9rie", "absent", PromptIcon::Critical);
    p.ShowTold();
  };
  p.ShowTold();
  EXPECT_EQ(p.shown, (std::vector<std::string>{"LCDd: perdu", "Port s\xE9rie: absent"}));
  EXPECT_FALSE(p.HasTold());
}

// The last sentence of a display's failure: the window's preview goes on; the headless runner
// names the way to try again that its system has.
TEST(GoesOnWithoutDisplay, SaysWhatGoesOnAndHowToRetry) {
  struct HeadlessPrompts : BoxPrompts {
    bool ShowsPreview() const override { return false; }
  };
  BoxPrompts window;
  HeadlessPrompts headless;
  const struct {
    const Prompts& prompts;
    bool retried;
    HostSystem system;
    const char* text;
  } cases[] = {
      {window, true, HostSystem::kLinux, "L'aper\xE7u continue sans l'afficheur."},
      {window, true, HostSystem::kWindows, "L'aper\xE7u continue sans l'afficheur."},
      {headless, false, HostSystem::kWindows, "Le programme continue sans l'afficheur."},
      {headless, true, HostSystem::kLinux,
       "Le programme continue sans l'afficheur ; SIGHUP (systemctl reload) r\xE9"
       "essaie de l'ouvrir."},
      {headless, true, HostSystem::kWindows,
       "Le programme continue sans l'afficheur ; \xAB\xA0pixelune-headless --recharger\xA0\xBB "
       "r\xE9"
       "essaie de l'ouvrir."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GoesOnWithoutDisplay(c.prompts, c.retried, c.system), c.text)
        << c.retried << static_cast<int>(c.system);
}

}  // namespace
}  // namespace pixelune
