#pragma once
// The parallel port's registers through a port I/O library loaded at run time: dlportio.dll
// or, failing it, inpoutx64.dll, whichever is installed (beside the program or on the
// system's search path). Without either the user is told once, naming both, and the writes go
// nowhere while the preview goes on.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/port_io.h"
#include "platform/prompts.h"

namespace pixelune {

// The libraries tried, in order, with the names of their exports.
struct PortIoCandidate {
  const char* dll;
  const char* writeName;
  const char* readName;
  bool shortArguments;  // inpout's Out32/Inp32 take and give shorts
};
extern const std::vector<PortIoCandidate> kPortIoCandidates;

class WindowsPortIo : public PortIo {
 public:
  // candidates: the libraries to try, in order (tests name their own).
  explicit WindowsPortIo(Prompts& prompts,
                         std::vector<PortIoCandidate> candidates = kPortIoCandidates);
  ~WindowsPortIo() override;
  WindowsPortIo(const WindowsPortIo&) = delete;
  WindowsPortIo& operator=(const WindowsPortIo&) = delete;

  void WritePort(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t ReadPort(std::uint16_t address) override;

  // The library in use, empty when none could be loaded (after the first access).
  const std::string& LibraryName() const { return loadedName_; }

 private:
  bool Load();

  Prompts& prompts_;
  std::vector<PortIoCandidate> candidates_;
  bool tried_ = false;
  void* module_ = nullptr;
  std::string loadedName_;
  void* write_ = nullptr;
  void* read_ = nullptr;
  bool shortArguments_ = false;
  std::map<std::uint16_t, std::uint8_t> control_;  // last value written to each control port
};

}  // namespace pixelune
