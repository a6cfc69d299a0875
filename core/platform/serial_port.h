#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/io_result.h"

namespace pixelune {

// The reason Open and Reopen give for a device that is some session's controlling terminal
// (a pseudo-terminal number handed to a login after the display that had it died).
inline constexpr char kSessionTerminalRefused[] =
    "c'est le terminal d'une session ouverte, pas un afficheur ; il est laiss\xE9 intact";

// The reason for a virtual console or the system console, which no display ever is.
inline constexpr char kConsoleRefused[] =
    "c'est une console de la machine, pas un afficheur ; elle est laiss\xE9"
    "e intacte";

// The reason for /dev/ptmx, where each open makes a new pseudo-terminal.
inline constexpr char kPtmxRefused[] =
    "c'est le multiplexeur des pseudo-terminaux, pas un afficheur ; il est laiss\xE9 intact";

// One serial device, written one way. Writes never block.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Opens the device at 9600 baud, 8N1, raw, no flow control: Moved, or Failed with the reason.
  virtual IoResult Open(const std::string& devicePath) = 0;
  // Opens the device again after it failed, with nobody asking. Stricter than Open: a
  // pseudo-terminal is taken again only through a link re-created since it was opened, since
  // its number may since have gone to someone's terminal.
  virtual IoResult Reopen(const std::string& devicePath) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Hands bytes to the device without waiting: how many it took, WouldBlock while the link is
  // busy, Failed when the device failed and the port is unusable.
  virtual IoResult Write(const std::uint8_t* data, std::size_t size) = 0;

  // After a Write took less than it was given: the descriptor that turns writable when the
  // device takes more, or -1 when there is none to watch.
  virtual int WriteDescriptor() const { return -1; }
  // After a Write held bytes back on purpose (the port keeps the driver's queue short while
  // the descriptor already reads as writable): how long until it takes more. 0: none.
  virtual std::int64_t HoldNs() const { return 0; }
  // True when the device is known to be gone without writing to it (its far end hung up).
  // Asked while nothing needs writing, so that a loss is found as soon as by a write.
  virtual bool HungUp() const { return false; }
};

}  // namespace pixelune
