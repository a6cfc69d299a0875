#pragma once
// Opening a file that someone else may have replaced by a FIFO, a terminal or a device: the
// type is looked at before anything is opened for reading, so nothing waits for a writer,
// becomes the controlling terminal, or allocates a pseudo-terminal on the way.
#include <sys/stat.h>

#include <string>

namespace pixelune {

// A read-only, non-blocking descriptor of the regular file at `path`, with its stat in `st`;
// -1 (errno set) for anything else. noFollow: a symbolic link is refused too.
int OpenRegularFile(const std::string& path, struct stat& st, bool noFollow = false);

}  // namespace pixelune
