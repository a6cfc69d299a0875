#pragma once
// Text at the Win32 edge: the core's paths are UTF-8 as on Linux, so they go to the wide
// calls, which do not depend on the machine's ANSI code page.
#include <string>
#include <string_view>

namespace pixelune {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The cause behind a Win32 error code, in the same French words the Linux layer uses for the
// same cause (UTF-8, lower case, no final full stop); any other gets its number.
std::string WinErrorText(unsigned long code);
// The same as core text (Windows-1252), for the reasons the platform interfaces give.
std::string WinErrorReason(unsigned long code);

}  // namespace pixelune
