#include "common/cp1252.h"
#include "vlcd.h"

namespace pixelune::vlcd {

std::string DisplayText(const std::string& cp1252) {
  std::string out;
  for (unsigned char b : cp1252) {
    if (b < 0x20) {
      // U+2400..U+241F, the symbols for the C0 controls
      out += "\xE2\x90";
      out += static_cast<char>(0x80 + b);
    } else if (b == 0x7F) {
      out += "\xE2\x90\xA1";
    } else if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
      out += "\xEF\xBF\xBD";  // no character in Windows-1252
    } else {
      out += Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1));
    }
  }
  return out;
}

}  // namespace pixelune::vlcd
