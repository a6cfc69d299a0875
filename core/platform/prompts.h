#pragma once
#include <optional>
#include <string>

namespace pixelune {

enum class PromptIcon { None, Information, Critical };
enum class PromptButtons { Ok, YesNoCancel };
enum class PromptAnswer { Ok, Yes, No, Cancel };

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
};

}  // namespace pixelune
