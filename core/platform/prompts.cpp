#include "platform/prompts.h"

#include <algorithm>

namespace pixelune {

void Prompts::Tell(const std::string& title, const std::string& text, PromptIcon icon) {
  ToldMessage message{title, text, icon};
  if (std::find(told_.begin(), told_.end(), message) != told_.end()) return;
  told_.push_back(std::move(message));
  if (told_.size() == 1) onTold_();
}

void Prompts::ShowTold() {
  while (!told_.empty()) {
    ToldMessage message = std::move(told_.front());
    told_.erase(told_.begin());
    // A box still open for the same failure (this call may run inside its loop) is enough.
    if (std::find(showing_.begin(), showing_.end(), message) != showing_.end()) continue;
    showing_.push_back(message);
    Message(message.title, message.text, message.icon, PromptButtons::Ok);
    showing_.erase(std::find(showing_.begin(), showing_.end(), message));
  }
}

}  // namespace pixelune
