// pixelune-winamp-peer: a window of Winamp's class that answers the link's WM_USER commands
// from a table given on the command line, for the tests of the Windows window messages.
//   pixelune-winamp-peer [--hang] COMMAND:ARGUMENT=ANSWER...
// --hang: every command is taken and never answered. "pret" on stdout once the window exists.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "sources/winamp_wire.h"
#include "win_api.h"

namespace {

std::map<std::pair<long long, long long>, long long> gAnswers;  // (command, argument) → answer
bool gHang = false;

LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) {
    if (gHang) ::Sleep(INFINITE);
    const auto it = gAnswers.find({static_cast<long long>(lParam), static_cast<long long>(wParam)});
    return it == gAnswers.end() ? 0 : static_cast<LRESULT>(it->second);
  }
  if (message == WM_DESTROY) ::PostQuitMessage(0);
  return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--hang") {
      gHang = true;
      continue;
    }
    long long command = 0, argument = 0, answer = 0;
    if (std::sscanf(arg.c_str(), "%lld:%lld=%lld", &command, &argument, &answer) != 3) {
      std::fprintf(stderr, "pixelune-winamp-peer: %s ?\n", arg.c_str());
      return 1;
    }
    gAnswers[{command, argument}] = answer;
  }
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Answer;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = pixelune::kWinampWindowClass;
  if (!::RegisterClassA(&windowClass)) return 2;
  // A top-level window, never shown: FindWindow sees no message-only window.
  if (!::CreateWindowExA(0, pixelune::kWinampWindowClass, "Winamp", WS_OVERLAPPEDWINDOW, 0, 0, 10,
                         10, nullptr, nullptr, windowClass.hInstance, nullptr))
    return 2;
  std::printf("pret\n");
  std::fflush(stdout);
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return 0;
}
