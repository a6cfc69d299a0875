#pragma once
// The Win32 headers in the one order that works: Winsock's before windows.h, which would
// otherwise bring in the old winsock.h.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include "win_api.h"
// clang-format on
// The core has a FindWindow of its own; the Win32 call is always named FindWindowA here.
#undef FindWindow
