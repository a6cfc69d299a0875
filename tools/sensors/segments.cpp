#include "segments.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system_error.h"

namespace pixelune::sensors {
namespace {

// Who holds a name the bridge cannot replace, and how to clear it.
std::string TakenBy(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid()) return {};
  std::string owner = "uid " + std::to_string(st.st_uid);
  char buf[4096];
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(st.st_uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
    owner = std::string("l'utilisateur ") + found->pw_name + " (" + owner + ")";
  return " ; ce nom appartient \xC3\xA0 " + owner + ", qui l'a peut-\xC3\xAAtre plac\xC3\xA9 " +
         "pour tromper Pixelune : supprimez-le (sudo rm '" + path +
         "') puis relancez pixelune-sensors";
}

}  // namespace

std::string SegmentWriter::TempName(const std::string& name) const {
  // The same name on every run: a run killed between the link and the rename leaves it, and
  // the next one replaces it.
  return ObjectName(name) + ".new";
}

std::string SegmentWriter::Publish(const std::string& name,
                                   const std::vector<std::uint8_t>& image) {
  const std::string target = dir_ + ObjectName(name);
  const std::string temp = dir_ + TempName(name);
  // The image goes whole into an object without a name; only then is it linked in.
  int fd = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  const bool unnamed = fd >= 0;
  if (!unnamed) {
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0644);
  }
  if (fd < 0) {
    const int err = errno;  // before TakenBy's look-up
    return "impossible de cr\xC3\xA9"
           "er la m\xC3\xA9moire partag\xC3\xA9"
           "e " +
           temp + " : " + SystemErrorText(err) + TakenBy(temp);
  }
  std::string error;
  // Readable by a reader of another account (the system service), whatever the umask.
  ::fchmod(fd, 0644);
  const ssize_t n = ::write(fd, image.data(), image.size());
  const int writeErr = errno;
  if (n != static_cast<ssize_t>(image.size()))
    error =
        "impossible d'\xC3\xA9"
        "crire la m\xC3\xA9moire partag\xC3\xA9"
        "e " +
        temp + " : " +
        (n < 0 ? SystemErrorText(writeErr)
               : "\xC3\xA9"
                 "criture incompl\xC3\xA8te");
  if (error.empty() && unnamed) {
    ::unlink(temp.c_str());
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int err = errno;
      error = "impossible de nommer " + temp + " : " + SystemErrorText(err) + TakenBy(temp);
    }
  }
  ::close(fd);
  if (error.empty() && std::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    error = "impossible de publier " + target + " : " + SystemErrorText(err) + TakenBy(target);
  }
  if (!error.empty()) ::unlink(temp.c_str());
  return error;
}

void SegmentWriter::Remove(const std::string& name) {
  ::unlink((dir_ + ObjectName(name)).c_str());
  ::unlink((dir_ + TempName(name)).c_str());
}

}  // namespace pixelune::sensors
