/*
 * Prints each message as one line, flushed at once so that it also shows in a buffered log, and
 * answers without waiting. Input goes through Message, and both Message and Line build their text
 * with MessageLine.
 */
#include "stderr_prompts.h"

#include "common/cp1252.h"

namespace pixelune {

std::string MessageLine(const std::string& title, const std::string& text) {
  std::string flat;
  for (char c : text) {
    // Dropping "\r" keeps the pair to one blank: "a\n\rb" gives "a b".
    if (c == '\r') continue;  // "\n\r" joins two sentences
    flat += c == '\n' ? ' ' : c;
  }
  return Cp1252ToUtf8(title.empty() ? flat : title + " : " + flat);
}

void StderrPrompts::Line(const std::string& text) {
  std::fprintf(out_, "pixelune-headless: %s\n", MessageLine("", text).c_str());
  std::fflush(out_);
}

PromptAnswer StderrPrompts::Message(const std::string& title, const std::string& text, PromptIcon,
                                    PromptButtons buttons) {
  std::fprintf(out_, "pixelune-headless: %s\n", MessageLine(title, text).c_str());
  std::fflush(out_);
  // Nobody can agree to a question here, so anything but a plain OK box counts as declined.
  return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
}

std::optional<std::string> StderrPrompts::Input(const std::string& prompt, const std::string& title,
                                                const std::string&) {
  // Written in Windows-1252, where \xE9 is "é", because MessageLine converts to UTF-8.
  Message(title, prompt + " (sans r\xE9ponse : annul\xE9)", PromptIcon::None, PromptButtons::Ok);
  return std::nullopt;
}

std::optional<std::string> StderrPrompts::OpenFile(const std::string&, int) {
  return std::nullopt;
}

std::optional<std::string> StderrPrompts::SaveFile(const std::string&, int) {
  return std::nullopt;
}

}  // namespace pixelune
