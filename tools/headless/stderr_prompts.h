#pragma once
// The window's message boxes as lines on stderr, for a run without a screen. Nothing waits
// for an answer: a question, an input box and a file dialog are
// cancelled.
#include <cstdio>
#include <string>

#include "platform/prompts.h"

namespace pixelune {

class StderrPrompts : public Prompts {
 public:
  explicit StderrPrompts(std::FILE* out = stderr) : out_(out) {}

  PromptAnswer Message(const std::string& title, const std::string& text, PromptIcon icon,
                       PromptButtons buttons) override;
  std::optional<std::string> Input(const std::string& prompt, const std::string& title,
                                   const std::string& defaultText) override;
  std::optional<std::string> OpenFile(const std::string& filter, int filterIndex) override;
  std::optional<std::string> SaveFile(const std::string& filter, int filterIndex) override;
  // No window, so no preview goes on when the display is out of reach.
  bool ShowsPreview() const override { return false; }
  void Notice(const std::string& text) override { Line(text); }

  // One line of Windows-1252 text, "pixelune-headless: " first.
  void Line(const std::string& text);

 private:
  std::FILE* out_;
};

// One line for a message: the title and the text, the sentence break "\n\r" and any other
// line break made a blank, converted to UTF-8.
std::string MessageLine(const std::string& title, const std::string& text);

}  // namespace pixelune
