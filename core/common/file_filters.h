#pragma once
// File-dialog filters as "Description|pattern|Description|pattern" (Windows-1252) and the
// extension a save dialog gives a name typed without one.
#include <string>
#include <string_view>

#include "common/host_system.h"

namespace pixelune {

// The extension (without its dot) that the 1-based filter entry names, when its pattern is
// one concrete "*.ext"; empty for "*.*", several patterns, a fixed name or no such entry.
std::string FilterExtension(std::string_view filter, int index);

// A file name typed without an extension gets the chosen entry's extension when that entry
// names one; under "*.*" it stays as typed. Without a chosen entry (chosenIndex < 1) the
// default entry counts. A name that already has an extension stays as typed. path is native
// (UTF-8); only its last part counts, after the system's last folder separator.
std::string WithDefaultExtension(const std::string& path, std::string_view filter, int chosenIndex,
                                 int defaultIndex, HostSystem system = kThisSystem);

}  // namespace pixelune
