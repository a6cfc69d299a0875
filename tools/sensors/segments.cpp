#include "segments.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system_error.h"

namespace pixelune::sensors {

std::string SegmentWriter::TempName(const std::string& name) const {
  return ObjectName(name) + ".new-" + std::to_string(::getpid());
}

std::string SegmentWriter::Publish(const std::string& name,
                                   const std::vector<std::uint8_t>& image) {
  const std::string temp = TempName(name);
  ::shm_unlink(temp.c_str());  // left by a run of the same pid that was killed
  const int fd = ::shm_open(temp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
  if (fd < 0)
    return "impossible de cr\xC3\xA9"
           "er la m\xC3\xA9moire partag\xC3\xA9"
           "e " +
           temp + " : " + SystemErrorText(errno);
  std::string error;
  // The whole image in one write: the object is new, so nobody reads it half-written.
  const ssize_t n = ::write(fd, image.data(), image.size());
  if (n != static_cast<ssize_t>(image.size()))
    error =
        "impossible d'\xC3\xA9"
        "crire la m\xC3\xA9moire partag\xC3\xA9"
        "e " +
        temp + " : " +
        (n < 0 ? SystemErrorText(errno)
               : "\xC3\xA9"
                 "criture incompl\xC3\xA8te");
  ::close(fd);
  if (error.empty() && std::rename((dir_ + temp).c_str(), (dir_ + ObjectName(name)).c_str()) != 0)
    error = "impossible de publier " + ObjectName(name) + " dans " + dir_ + " : " +
            SystemErrorText(errno);
  if (!error.empty()) ::shm_unlink(temp.c_str());
  return error;
}

void SegmentWriter::Remove(const std::string& name) {
  ::shm_unlink(ObjectName(name).c_str());
  ::shm_unlink(TempName(name).c_str());
}

}  // namespace pixelune::sensors
