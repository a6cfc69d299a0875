#pragma once
// Port I/O on Linux for the HD44780 on a parallel port. Each port base is reached, on its first
// use, by the first route that works: the virtual module's socket "parport-<base>" in the settings
// folder, the kernel's ppdev device, or direct port I/O. When none works the user is told
// once, naming the address, and that port's writes go nowhere.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/port_io.h"
#include "platform/prompts.h"

namespace pixelune {

// One open way to a parallel port's registers.
class ParportLink {
 public:
  virtual ~ParportLink() = default;
  virtual void WriteData(std::uint8_t value) = 0;
  virtual void WriteControl(std::uint8_t value) = 0;
  virtual std::uint8_t ReadData() = 0;
  virtual std::uint8_t ReadStatus() = 0;
  // True once after the module behind the link may have lost its state.
  virtual bool TakeRestart() { return false; }
};

// Opens the port at `base`; on failure returns null and says why (Windows-1252).
using ParportOpener =
    std::function<std::unique_ptr<ParportLink>(std::uint16_t base, std::string& why)>;

struct ParportPaths {
  std::string procDir = "/proc/sys/dev/parport";
  std::string devDir = "/dev";
  // Folder searched for the virtual module's socket, ending with "/"; empty: the settings
  // folder of this program.
  std::string virtualDir;
  // Direct port I/O (ioperm, outb) when ppdev cannot serve the port.
  bool directIo = true;
};

// "parport-378": the socket name a virtual module listens on for the port at that base.
std::string VirtualParportName(std::uint16_t base);

// N of the /dev/parportN the kernel drives at `base`, from procDir/parportN/base-addr.
std::optional<int> FindParport(const std::string& procDir, std::uint16_t base);

// Who holds parportN (procDir/parportN/devices/active); nullopt when it is free or unknown.
std::optional<std::string> ParportHolder(const std::string& procDir, int n);

// The ioctl call, replaceable so tests can see what reaches the device.
using IoctlFn = int (*)(int fd, unsigned long request, void* arg);

// ppdev: claims the port and turns its data lines to output.
std::unique_ptr<ParportLink> OpenPpdevLink(const std::string& device, std::string& why,
                                           IoctlFn ioctlFn = nullptr);
// Streams register writes to a virtual module; reconnects when it comes (back).
std::unique_ptr<ParportLink> OpenVirtualLink(const std::string& socketPath, std::string& why);
std::unique_ptr<ParportLink> OpenDirectLink(std::uint16_t base, std::string& why);

ParportOpener DefaultParportOpener(ParportPaths paths = {});

class LinuxPortIo : public PortIo {
 public:
  explicit LinuxPortIo(Prompts& prompts, ParportOpener opener = DefaultParportOpener());
  ~LinuxPortIo() override;

  // Addresses are taken as base + register, bases being 4-aligned: data at +0, status at +1,
  // control at +2.
  void WritePort(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t ReadPort(std::uint16_t address) override;
  bool TakeRestart(std::uint16_t base) override;

 private:
  struct Port {
    bool opened = false;
    std::unique_ptr<ParportLink> link;  // null: no way to the port
    std::uint8_t control = 0;           // last value written, as the port holds it
  };
  Port& PortAt(std::uint16_t base);

  Prompts& prompts_;
  ParportOpener opener_;
  std::map<std::uint16_t, Port> ports_;
};

}  // namespace pixelune
