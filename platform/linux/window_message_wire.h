#pragma once
// What both ends of a window-message socket share: where the sockets live, the checks on
// that folder, and the byte layout of one message and its answer.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace pixelune::wire {

// Every message the media player link sends is WM_USER; the command rides in lParam.
inline constexpr std::uint32_t kUserMessage = 1024;
// After its peer check the server greets each connection with these bytes, so a client knows
// it was accepted, not just queued behind a server that no longer answers.
inline constexpr std::array<std::uint8_t, 4> kGreeting{'P', 'X', 'W', '1'};
inline constexpr std::size_t kRequestSize = 20;  // u32 message, i64 wParam, i64 lParam
inline constexpr std::size_t kReplySize = 4;     // i32 result

struct Request {
  std::uint32_t message = kUserMessage;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
};

std::array<std::uint8_t, kRequestSize> EncodeRequest(const Request& r);
Request DecodeRequest(const std::uint8_t* bytes);
std::array<std::uint8_t, kReplySize> EncodeReply(std::int32_t result);
std::int32_t DecodeReply(const std::uint8_t* bytes);

// What the front of the bytes a client has sent so far holds: a whole request, too few bytes
// yet, or a record no client of ours writes (the connection is then closed).
enum class Take { Request, NeedMore, Close };
struct Taken {
  Take what = Take::NeedMore;
  Request request;  // meaningful for Take::Request; it used kRequestSize bytes
};
Taken TakeRequest(const std::uint8_t* bytes, std::size_t size);

// The private folder of this user's Pixelune sockets and files: "$XDG_RUNTIME_DIR/pixelune",
// or "<tmp>/pixelune-<uid>" without a runtime folder.
std::string PrivateRoot(const char* xdgRuntimeDir, const std::string& tmpDir, uid_t uid);
// PrivateRoot for this process, and the folder of its window sockets below it.
std::string DefaultPrivateRoot();
std::string DefaultWindowsDir();

// Checks (and with `create`, makes) `root` and `dir` below it as folders of `uid`, mode 0700,
// not links. Another user could otherwise have placed a folder of theirs at a guessable /tmp
// path and watch or answer our messages. Empty on success, else the reason.
std::string PreparePrivateDir(const std::string& root, const std::string& dir, uid_t uid,
                              bool create);

// A window class names one file in the folder: no separators, no dot names, no NUL.
bool ValidClassName(const std::string& windowClass);

}  // namespace pixelune::wire
