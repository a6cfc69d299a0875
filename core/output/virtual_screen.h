#pragma once
// A model of a character display fed with the bytes its controller receives, so the
// virtual LCD and the tests can see what a real module would show.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pixelune {

class VirtualScreen {
 public:
  virtual ~VirtualScreen() = default;
  // Bytes may arrive split anywhere; the state carries over between calls.
  virtual void Feed(std::span<const std::uint8_t> bytes) = 0;
  // Every display line, each exactly as wide as the display (Windows-1252).
  virtual std::vector<std::string> Lines() const = 0;
  // The lines for a terminal (UTF-8); empty to have Lines() shown as they are.
  virtual std::vector<std::string> TerminalLines() const { return {}; }
  // State beside the text (levels, set-up), for a status line; may be empty.
  virtual std::string Status() const = 0;
  // A pixel display's picture as UTF-8 rows for a terminal; empty for a character display.
  virtual std::vector<std::string> Picture() const { return {}; }
  // What the module took, counted, for a benchmark to read at the end; may be empty.
  virtual std::string Traffic() const { return {}; }
};

}  // namespace pixelune
