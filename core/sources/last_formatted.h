#pragma once
#include <optional>
#include <string>

namespace pixelune {

// The last text formatted from a value, kept while the value stays: the clock reads whole
// seconds and the refresh runs several times a second, and memory totals rarely move.
template <class Value>
class LastFormatted {
 public:
  template <class Format>
  const std::string& For(const Value& value, Format format) {
    if (!value_ || !(*value_ == value)) {
      text_ = format();
      value_ = value;
    }
    return text_;
  }

 private:
  std::optional<Value> value_;
  std::string text_;
};

}  // namespace pixelune
