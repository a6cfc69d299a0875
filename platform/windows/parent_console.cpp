#include "parent_console.h"

#include <cstdio>

#include "win_api.h"

namespace pixelune {
namespace {

// A handle the caller redirected (a file, a pipe) keeps its place.
bool GoesNowhere(DWORD which) {
  const HANDLE h = ::GetStdHandle(which);
  return h == nullptr || h == INVALID_HANDLE_VALUE || ::GetFileType(h) == FILE_TYPE_UNKNOWN;
}

}  // namespace

ParentConsole::ParentConsole() {
  const bool out = GoesNowhere(STD_OUTPUT_HANDLE);
  const bool err = GoesNowhere(STD_ERROR_HANDLE);
  if ((!out && !err) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  attached_ = true;
  if (out) std::freopen("CONOUT$", "w", stdout);
  if (err) std::freopen("CONOUT$", "w", stderr);
  // The console is the user's shell's too: its code page is put back on leaving.
  codePage_ = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(CP_UTF8);
}

ParentConsole::~ParentConsole() {
  if (!attached_) return;
  std::fflush(stdout);
  std::fflush(stderr);
  if (codePage_ != 0) ::SetConsoleOutputCP(codePage_);
  ::FreeConsole();
}

}  // namespace pixelune
