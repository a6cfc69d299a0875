#pragma once
// Text inside the core is Windows-1252: one byte is one display character.
// These convert at the edges (GUI, terminal, file names from the OS).
#include <string>
#include <string_view>

namespace pixelune {

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters with no Windows-1252 byte become '?', except the narrow and ordinary
// no-break spaces (U+202F, U+00A0), which both become 0xA0.
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace pixelune
