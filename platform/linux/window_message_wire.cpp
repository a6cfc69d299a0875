/*
 * Encodes and decodes the records exchanged over a window-message socket, and decides which folder
 * may hold such sockets. PutLe writes integers byte by byte and GetLe reads them back, so the
 * layout depends neither on the machine's byte order nor on struct padding. PreparePrivateDir
 * passes the root, then the folder below it, through CheckOne, and the first reason found ends the
 * work.
 */
#include "window_message_wire.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "system_error.h"

namespace pixelune::wire {
namespace {

// The low byte goes first: 1024, or 0x400, over four bytes becomes 00 04 00 00.
void PutLe(std::uint8_t* out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t GetLe(const std::uint8_t* in, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return v;
}

// Empty when `path` is a real folder of `uid` that nobody else may enter.
std::string CheckOne(const std::string& path, uid_t uid, bool create) {
  struct stat st {};
  // lstat does not follow a symbolic link, so the link itself is seen and refused below.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || !create) return path + " : " + SystemErrorText(errno);
    // EEXIST is accepted because another process may have made the folder in the meantime; the
    // second lstat puts that one through the same checks.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
      return path + " : " + SystemErrorText(errno);
    if (::lstat(path.c_str(), &st) != 0) return path + " : " + SystemErrorText(errno);
  }
  // Whoever placed it may watch or answer our messages: it is not used, and the user is told
  // exactly what to remove (a fresh name elsewhere would not be found by the other end).
  const std::string remove = " ; supprimez-le (sudo rm -r '" + path +
                             "') ou d\xC3\xA9"
                             "finissez XDG_RUNTIME_DIR, puis relancez";
  if (S_ISLNK(st.st_mode)) return path + " est un lien symbolique" + remove;
  if (!S_ISDIR(st.st_mode)) return path + " n'est pas un dossier" + remove;
  if (st.st_uid != uid)
    return path + " appartient \xC3\xA0 un autre utilisateur (uid " + std::to_string(st.st_uid) +
           ")" + remove;
  // 077 covers the permission bits of group and others: 0755 leaves 055 and is refused, 0700
  // leaves 0.
  if ((st.st_mode & 077) != 0)
    return path + " est ouvert aux autres utilisateurs (il doit \xC3\xAAtre en mode 0700)";
  return {};
}

}  // namespace

std::array<std::uint8_t, kRequestSize> EncodeRequest(const Request& r) {
  std::array<std::uint8_t, kRequestSize> out{};
  PutLe(out.data(), r.message, 4);
  PutLe(out.data() + 4, static_cast<std::uint64_t>(r.wParam), 8);
  PutLe(out.data() + 12, static_cast<std::uint64_t>(r.lParam), 8);
  return out;
}

Request DecodeRequest(const std::uint8_t* bytes) {
  return Request{static_cast<std::uint32_t>(GetLe(bytes, 4)),
                 static_cast<std::int64_t>(GetLe(bytes + 4, 8)),
                 static_cast<std::int64_t>(GetLe(bytes + 12, 8))};
}

Taken TakeRequest(const std::uint8_t* bytes, std::size_t size) {
  // The default Taken says NeedMore, and bytes is not read, so an empty buffer is fine.
  if (size < kRequestSize) return {};
  const Request r = DecodeRequest(bytes);
  if (r.message != kUserMessage) return {Take::Close, r};
  return {Take::Request, r};
}

std::array<std::uint8_t, kReplySize> EncodeReply(std::int32_t result) {
  std::array<std::uint8_t, kReplySize> out{};
  PutLe(out.data(), static_cast<std::uint32_t>(result), 4);
  return out;
}

std::int32_t DecodeReply(const std::uint8_t* bytes) {
  // Four FF bytes read as 4294967295; narrowing through 32 bits turns them back into -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLe(bytes, 4)));
}

std::string PrivateRoot(const char* xdgRuntimeDir, const std::string& tmpDir, uid_t uid) {
  // A relative or empty value is passed over, as the folder would then depend on the current
  // directory.
  if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/')
    return std::string(xdgRuntimeDir) + "/pixelune";
  return tmpDir + "/pixelune-" + std::to_string(uid);
}

std::string DefaultPrivateRoot() {
  return PrivateRoot(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::getuid());
}

std::string DefaultWindowsDir() {
  return DefaultPrivateRoot() + "/windows";
}

std::string PreparePrivateDir(const std::string& root, const std::string& dir, uid_t uid,
                              bool create) {
  // mkdir makes a single level, so the root has to exist before the folder below it.
  if (std::string why = CheckOne(root, uid, create); !why.empty()) return why;
  if (dir.empty() || dir == root) return {};
  return CheckOne(dir, uid, create);
}

bool ValidClassName(const std::string& windowClass) {
  // The two dot names would mean the folder itself or its parent, and a NUL would cut the path
  // short at c_str().
  return !windowClass.empty() && windowClass != "." && windowClass != ".." &&
         windowClass.find('/') == std::string::npos &&
         windowClass.find('\0') == std::string::npos && windowClass.size() <= 64;
}

}  // namespace pixelune::wire
