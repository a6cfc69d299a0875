/*
 * Adds a variable's token at the end of one of the four template boxes and reports which box took
 * it. InsertToken only builds the token; AppendTokenText chooses the box.
 */
#include "shell/panel_helpers.h"

namespace pixelune {

InsertResult AppendTokenText(TemplateBoxes& boxes, const CurrentLine& current,
                             std::string_view token) {
  // CurrentLine counts from 1 and the arrays from 0, so box 3 is index 2.
  int index = current.Get() - 1;
  if (index < 0 || index > 3) index = 0;
  InsertResult result{index, true};
  if (!boxes.enabled[static_cast<std::size_t>(index)]) {
    result.focus = false;  // nowhere enabled: still keep the token, in the current box
    for (int i = 0; i < 4; ++i) {
      if (boxes.enabled[static_cast<std::size_t>(i)]) {
        result = {i, true};
        break;
      }
    }
  }
  boxes.texts[static_cast<std::size_t>(result.boxIndex)] += token;
  return result;
}

InsertResult InsertToken(TemplateBoxes& boxes, const CurrentLine& current, std::string_view name) {
  std::string token = "%%";
  token += name;
  return AppendTokenText(boxes, current, token);
}

}  // namespace pixelune
