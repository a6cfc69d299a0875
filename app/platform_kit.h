#pragma once
// The one place that chooses the platform objects of a desktop run.
#include <memory>

#include "platform/port_io.h"
#include "qt_prompts.h"
#ifdef _WIN32
#include "windows_platform.h"
#else
#include <QSocketNotifier>

#include "linux_platform.h"
#endif

namespace pixelune {

// A port that takes every write and goes nowhere (screenshots); reads give 0.
class NullPortIo : public PortIo {
 public:
  void WritePort(std::uint16_t, std::uint8_t) override {}
  std::uint8_t ReadPort(std::uint16_t) override { return 0; }
};

#ifdef _WIN32
// Made once the application exists, as on Linux.
class DesktopPlatform {
 public:
  // exeDir overrides the folder of the executable; empty means the real one.
  explicit DesktopPlatform(std::string exeDir = {}) : windows_(prompts_, std::move(exeDir)) {}
  Services Get() { return windows_.Get(); }

 private:
  QtPrompts prompts_;  // before windows_, which keeps a reference to it
  WindowsPlatform windows_;
};
#else
// Made once the application exists: it watches a descriptor in the event loop.
class DesktopPlatform {
 public:
  // exeDir overrides the folder of the executable; empty means the real one.
  explicit DesktopPlatform(std::string exeDir = {}) : linux_(prompts_, std::move(exeDir)) {
    WatchAdapters();
  }
  Services Get() { return linux_.Get(); }

 private:
  // The kernel's announcements of address changes are taken as they come, so that a refresh
  // tick asks nothing of the network as long as nothing changed.
  void WatchAdapters() {
    LinuxNetworkAdapters& adapters = linux_.Adapters();
    const int fd = adapters.ChangeDescriptor();
    if (fd < 0) return;
    adapterChanges_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(adapterChanges_.get(), &QSocketNotifier::activated, [this, &adapters] {
      adapters.TakeChanges();
      // A socket that failed is closed: the list is then read at every tick instead.
      if (adapters.ChangeDescriptor() < 0) adapterChanges_->setEnabled(false);
    });
  }

  QtPrompts prompts_;  // before linux_, which keeps a reference to it
  LinuxPlatform linux_;
  std::unique_ptr<QSocketNotifier> adapterChanges_;
};
#endif

}  // namespace pixelune
