#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/host_system.h"
#include "common/subscription.h"

namespace pixelune {

enum class PromptIcon { None, Information, Critical };
enum class PromptButtons { Ok, YesNoCancel };
enum class PromptAnswer { Ok, Yes, No, Cancel };

// A message that needs no answer, waiting to be shown.
struct ToldMessage {
  std::string title, text;
  PromptIcon icon = PromptIcon::None;
  bool operator==(const ToldMessage&) const = default;
};

// Every message box, input box and file dialog goes through here, so tests can answer.
// Texts are Windows-1252; a text may hold "\n\r" between two sentences.
class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual PromptAnswer Message(const std::string& title, const std::string& text, PromptIcon icon,
                               PromptButtons buttons) = 0;
  // nullopt when cancelled.
  virtual std::optional<std::string> Input(const std::string& prompt, const std::string& title,
                                           const std::string& defaultText) = 0;
  // filter as "Description|pattern|Description|pattern"; index is 1-based. The chosen file
  // comes back as a native path, ready for the file system.
  virtual std::optional<std::string> OpenFile(const std::string& filter, int filterIndex) = 0;
  // A name typed without an extension comes back with the dialog's default suffix
  // (WithDefaultExtension); one typed with an extension stays as typed.
  virtual std::optional<std::string> SaveFile(const std::string& filter, int filterIndex) = 0;
  // Whether the user sees the display's preview on screen (the window does, the headless
  // runner does not), so that a display out of reach is reported in the right words.
  virtual bool ShowsPreview() const { return true; }
  // A passing remark that needs no answer: the window's status bar, the headless runner's
  // stderr.
  virtual void Notice(const std::string& text) { (void)text; }

  // A failure found while the display is refreshed or a peer pumped. Never shown there: a box
  // runs an event loop, and the half-done work under it would be entered again. It waits until
  // the front end is back in its own loop (ShowTold); the same message already waiting or
  // still on screen is shown once.
  virtual void Tell(const std::string& title, const std::string& text, PromptIcon icon);
  // Shows, as OK boxes and in order, what was told since; nothing on the caller's stack may be
  // half-done, since each box may run the loop.
  void ShowTold();
  // Called when a first message starts waiting, so the window can come back for it.
  Subscription OnTold(std::function<void()> callback) { return onTold_.Set(std::move(callback)); }
  bool HasTold() const { return !told_.empty(); }

 private:
  std::vector<ToldMessage> told_, showing_;
  CallbackSlot<void()> onTold_;
};

// What goes on once a display could not be reached, as the last sentence of that message.
// `retried`: the headless runner tries the port again when told to reread its settings
// (SIGHUP on Linux; on Windows, where there are no signals, a second run with --recharger).
inline std::string GoesOnWithoutDisplay(const Prompts& prompts, bool retried,
                                        HostSystem system = kThisSystem) {
  if (prompts.ShowsPreview()) return "L'aper\xE7u continue sans l'afficheur.";
  if (!retried) return "Le programme continue sans l'afficheur.";
  return system == HostSystem::kWindows
             ? "Le programme continue sans l'afficheur ; \xAB\xA0pixelune-headless --recharger\xA0"
               "\xBB r\xE9"
               "essaie de l'ouvrir."
             : "Le programme continue sans l'afficheur ; SIGHUP (systemctl reload) r\xE9"
               "essaie de l'ouvrir.";
}

}  // namespace pixelune
