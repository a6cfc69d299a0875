#pragma once
// An I2C bus as a master sees it: one slave at a time, whole writes, and a look at which
// addresses answer. Paths and reasons are Windows-1252.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/io_result.h"

namespace pixelune {

class I2cBus {
 public:
  virtual ~I2cBus() = default;
  // Opens the bus at `path` and talks to `address` from then on: Moved, or Failed with why
  // not (the permission text names the group that opens the bus).
  virtual IoResult Open(const std::string& path, int address) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // One transfer of all the bytes: Moved when the slave took every byte (or, on a bus that
  // sends from its own thread, nothing has failed yet), else Failed with why not.
  virtual IoResult Write(std::span<const std::uint8_t> bytes) = 0;
  // Whether the slave has taken a transfer since Open. A bus whose writes return before the
  // slave answers (a virtual module's) knows only once an answer came back.
  virtual bool Acknowledged() const { return true; }
  // Puts in `found` the addresses among `candidates` where a slave answers on the bus at
  // `path`, in their order: Moved, or Failed when the bus itself cannot be used.
  virtual IoResult Probe(const std::string& path, std::span<const int> candidates,
                         std::vector<int>& found) = 0;
};

// For a platform without I2C: nothing opens.
class NoI2cBus : public I2cBus {
 public:
  IoResult Open(const std::string&, int) override { return IoResult::Failed("pas de bus I2C ici"); }
  void Close() override {}
  bool IsOpen() const override { return false; }
  IoResult Write(std::span<const std::uint8_t>) override {
    return IoResult::Failed("bus ferm\xE9");
  }
  IoResult Probe(const std::string&, std::span<const int>, std::vector<int>& found) override {
    found.clear();
    return IoResult::Failed("pas de bus I2C ici");
  }
};

}  // namespace pixelune
