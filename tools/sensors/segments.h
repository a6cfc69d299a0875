#pragma once
// Publishes an image under a POSIX shared-memory name so that a reader never sees half of
// it: the image goes whole into a new object, which then takes the name in one rename.
#include <cstdint>
#include <string>
#include <vector>

namespace pixelune::sensors {

class SegmentWriter {
 public:
  // prefix goes before every name, as the reader's prefix does.
  explicit SegmentWriter(std::string prefix, std::string dir = "/dev/shm")
      : prefix_(std::move(prefix)), dir_(std::move(dir)) {}

  // Empty on success, else what went wrong.
  std::string Publish(const std::string& name, const std::vector<std::uint8_t>& image);
  // Removes the name (and a temporary object a stop may have left).
  void Remove(const std::string& name);

  std::string ObjectName(const std::string& name) const { return "/" + prefix_ + name; }

 private:
  std::string TempName(const std::string& name) const;

  std::string prefix_;
  std::string dir_;  // where the system keeps shared-memory objects
};

}  // namespace pixelune::sensors
