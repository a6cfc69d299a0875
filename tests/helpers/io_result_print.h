#pragma once
// How GoogleTest shows an IoResult in a failed assertion, the reason's bytes escaped.
#include <ostream>

#include "platform/io_result.h"

namespace pixelune {

inline void PrintTo(const IoResult& r, std::ostream* os) {
  static constexpr const char* kNames[] = {"Moved", "WouldBlock", "Closed", "Failed"};
  *os << kNames[static_cast<int>(r.outcome)] << "(" << r.bytes;
  if (!r.reason.empty()) {
    *os << ", \"";
    for (unsigned char c : r.reason) {
      if (c >= 0x20 && c < 0x7F) {
        *os << c;
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        *os << "\\x" << kHex[c >> 4] << kHex[c & 0xF];
      }
    }
    *os << '"';
  }
  *os << ")";
}

}  // namespace pixelune
