// A stand-in for dlportio.dll: each port write is appended, in order, to the file named by
// PIXELUNE_PORT_LOG as "address value" lines; reads answer 0x5A.
#include <cstdio>

#include "win_api.h"

extern "C" {

__declspec(dllexport) void __stdcall DlPortWritePortUchar(unsigned short port,
                                                          unsigned char value) {
  // The process's own environment, which the test sets after its C library started.
  char path[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableA("PIXELUNE_PORT_LOG", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  if (std::FILE* log = std::fopen(path, "ab")) {
    std::fprintf(log, "%X %02X\n", port, value);
    std::fclose(log);
  }
}

__declspec(dllexport) unsigned char __stdcall DlPortReadPortUchar(unsigned short) {
  return 0x5A;
}
}
