#include "windows_port_io.h"

#include <cstdio>

#include "win_api.h"
#include "win_text.h"

namespace pixelune {
namespace {

// Bit 4 of the control register enables the port's interrupt and bit 5 turns the data lines
// into inputs, after which no character reaches the module: they never leave this layer.
constexpr std::uint8_t kControlOutputs = 0x0F;

using WriteUchar = void(__stdcall*)(unsigned short, unsigned char);
using ReadUchar = unsigned char(__stdcall*)(unsigned short);
using WriteShort = void(__stdcall*)(short, short);
using ReadShort = short(__stdcall*)(short);

}  // namespace

const std::vector<PortIoCandidate> kPortIoCandidates = {
    {"dlportio.dll", "DlPortWritePortUchar", "DlPortReadPortUchar", false},
    {"inpoutx64.dll", "Out32", "Inp32", true},
};

WindowsPortIo::WindowsPortIo(Prompts& prompts, std::vector<PortIoCandidate> candidates)
    : prompts_(prompts), candidates_(std::move(candidates)) {}

WindowsPortIo::~WindowsPortIo() {
  if (module_) ::FreeLibrary(static_cast<HMODULE>(module_));
}

bool WindowsPortIo::Load() {
  if (tried_) return module_ != nullptr;
  tried_ = true;  // once: every write of a tick comes here
  std::string names;
  for (const PortIoCandidate& c : candidates_) {
    names += names.empty() ? "" : " ni ";
    names += c.dll;
    // The program's own folder first, then the system's: never the current folder.
    HMODULE module =
        ::LoadLibraryExW(Wide(c.dll).c_str(), nullptr,
                         LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                             LOAD_LIBRARY_SEARCH_USER_DIRS);
    if (!module) continue;
    FARPROC write = ::GetProcAddress(module, c.writeName);
    FARPROC read = ::GetProcAddress(module, c.readName);
    if (!write || !read) {
      ::FreeLibrary(module);
      continue;
    }
    module_ = module;
    write_ = reinterpret_cast<void*>(write);
    read_ = reinterpret_cast<void*>(read);
    shortArguments_ = c.shortArguments;
    loadedName_ = c.dll;
    return true;
  }
  prompts_.Tell("Port parall\xE8le",
                "Impossible d'acc\xE9"
                "der au port parall\xE8le : ni " +
                    names +
                    " n'est install\xE9.\n\rL'afficheur HD44780 ne sera pas mis \xE0 jour. " +
                    GoesOnWithoutDisplay(prompts_, false),
                PromptIcon::Critical);
  return false;
}

void WindowsPortIo::WritePort(std::uint16_t address, std::uint8_t value) {
  const unsigned reg = address & 3u;
  if (reg != 0 && reg != 2) return;  // status is read-only; +3 is no register of ours
  if (reg == 2) {
    value &= kControlOutputs;
    control_[address] = value;
  }
  if (!Load()) return;
  if (shortArguments_)
    reinterpret_cast<WriteShort>(write_)(static_cast<short>(address), static_cast<short>(value));
  else
    reinterpret_cast<WriteUchar>(write_)(address, value);
}

std::uint8_t WindowsPortIo::ReadPort(std::uint16_t address) {
  // What was last written to the control lines: the driver's read-modify-write relies on it,
  // and not every port reads them back.
  if ((address & 3u) == 2) {
    const auto it = control_.find(address);
    return it == control_.end() ? 0 : it->second;
  }
  if ((address & 3u) == 3 || !Load()) return 0xFF;
  if (shortArguments_)
    return static_cast<std::uint8_t>(
        reinterpret_cast<ReadShort>(read_)(static_cast<short>(address)));
  return reinterpret_cast<ReadUchar>(read_)(address);
}

}  // namespace pixelune
