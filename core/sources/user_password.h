#pragma once
// The password of a site or a broker: the first line of a file of the user's own, read only
// when no one else may change it. It never goes into param.ini or the variables file.
#include <string>

#include "platform/file_system.h"

namespace pixelune {

// Reads the password from `path` (Windows-1252; a relative path is in the settings folder)
// into `password`. Empty on success, else why not, as core text.
std::string ReadUserPassword(FileSystem& fs, const std::string& path, std::string& password);

}  // namespace pixelune
