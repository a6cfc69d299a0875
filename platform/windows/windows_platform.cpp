// The Windows platform layer: each interface of core/platform over Win32, one file each.
#include <windows.h>

namespace pixelune {

// The Windows version the layer is built for (a static library needs one symbol to link).
unsigned WindowsTargetVersion() { return _WIN32_WINNT; }

}  // namespace pixelune
