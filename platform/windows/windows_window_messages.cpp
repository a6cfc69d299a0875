#include "windows_window_messages.h"

#include <memory>
#include <vector>

namespace pixelune {
namespace {

using Clock = std::chrono::steady_clock;

// The user SID of a process's token, as bytes; empty when it cannot be read.
std::vector<unsigned char> UserOf(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> info(size);
  std::vector<unsigned char> sid;
  if (size > 0 && ::GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
    const PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    const DWORD length = ::GetLengthSid(user);
    sid.assign(static_cast<unsigned char*>(user), static_cast<unsigned char*>(user) + length);
  }
  ::CloseHandle(token);
  return sid;
}

}  // namespace

bool WindowOfThisUser(HWND window) {
  DWORD pid = 0;
  if (::GetWindowThreadProcessId(window, &pid) == 0) return false;
  if (pid == ::GetCurrentProcessId()) return true;
  DWORD theirSession = 0, ourSession = 0;
  if (::ProcessIdToSessionId(pid, &theirSession) &&
      ::ProcessIdToSessionId(::GetCurrentProcessId(), &ourSession) && theirSession != ourSession)
    return false;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;  // not even that much is granted: someone else's
  const std::vector<unsigned char> theirs = UserOf(process);
  ::CloseHandle(process);
  const std::vector<unsigned char> ours = UserOf(::GetCurrentProcess());
  // A token that cannot be read belongs to a process this user may not look into.
  return !theirs.empty() && theirs == ours;
}

void WindowsWindowMessages::BeginTick() {
  ticking_ = true;
  tickEnd_.reset();
}

bool WindowsWindowMessages::Slow(const std::string& windowClass) {
  const auto it = peers_.find(windowClass);
  return it != peers_.end() && Clock::now() < it->second.absentUntil;
}

WindowsWindowMessages::TimePoint WindowsWindowMessages::Deadline() {
  const TimePoint now = Clock::now();
  // The budget runs from the tick's first call, not from work the tick did before it.
  if (ticking_ && !tickEnd_) tickEnd_ = now + options_.budget;
  const TimePoint own = now + options_.deadline;
  return tickEnd_ && *tickEnd_ < own ? *tickEnd_ : own;
}

HWND WindowsWindowMessages::Find(const std::string& windowClass, Peer& peer) {
  HWND window = ::FindWindowA(windowClass.c_str(), nullptr);
  if (!window) return nullptr;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  // The owner is looked at once per window: the same window of the same process stays its.
  if (window != peer.window || pid != peer.process) {
    peer.window = window;
    peer.process = pid;
    peer.trusted = WindowOfThisUser(window);
  }
  return peer.trusted ? window : nullptr;
}

bool WindowsWindowMessages::FindWindow(const std::string& windowClass) {
  Peer& peer = peers_[windowClass];
  if (Clock::now() < peer.absentUntil) return false;
  return Find(windowClass, peer) != nullptr;
}

std::optional<std::int64_t> WindowsWindowMessages::SendUserMessage(const std::string& windowClass,
                                                                   int command,
                                                                   std::int64_t argument) {
  const TimePoint deadline = Deadline();
  Peer& peer = peers_[windowClass];
  if (Clock::now() < peer.absentUntil) return std::nullopt;
  HWND window = Find(windowClass, peer);
  if (!window) return std::nullopt;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return std::nullopt;  // the tick's budget is spent
  DWORD_PTR answer = 0;
  // SMTO_ABORTIFHUNG: a window the system already knows to be hung costs nothing.
  if (!::SendMessageTimeoutA(window, WM_USER, static_cast<WPARAM>(argument),
                             static_cast<LPARAM>(command), SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT,
                             static_cast<UINT>(left), &answer)) {
    const DWORD error = ::GetLastError();
    // Timed out or hung: slow, not gone. Any other failure is a window that just went.
    if (error == ERROR_TIMEOUT || error == 0) peer.absentUntil = Clock::now() + options_.absence;
    return std::nullopt;
  }
  // Winamp answers an int in the message result.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(answer));
}

}  // namespace pixelune
