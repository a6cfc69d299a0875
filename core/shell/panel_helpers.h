#pragma once
// Qt-free rules behind the insert buttons and the template boxes' focus, for the GUI.
#include <array>
#include <string>
#include <string_view>

namespace pixelune {

// The template boxes as the insert buttons see them.
struct TemplateBoxes {
  std::array<std::string, 4> texts;
  std::array<bool, 4> enabled{true, true, true, true};
};

// `currentLine`: the 1-based number of the template box that last had the focus; 1 until
// any box had it.
class CurrentLine {
 public:
  void OnBoxFocused(int boxIndex) {
    if (boxIndex >= 0 && boxIndex <= 3) line_ = boxIndex + 1;
  }
  int Get() const { return line_; }

 private:
  int line_ = 1;
};

// Where an insert went: the box to give the focus to (its focus event then moves
// `currentLine` there and puts the caret at the end).
struct InsertResult {
  int boxIndex = 0;
  bool focus = true;
};

// Appends "%%" and the name to the current box. A disabled current box (the display went
// from four lines to two while box 3 or 4 was current) cannot take the focus, so the token
// goes to the first enabled box, where the user sees it.
InsertResult InsertToken(TemplateBoxes& boxes, const CurrentLine& current, std::string_view name);

// The same for a token that carries its own "%%" (the disk button).
InsertResult AppendTokenText(TemplateBoxes& boxes, const CurrentLine& current,
                             std::string_view token);

}  // namespace pixelune
