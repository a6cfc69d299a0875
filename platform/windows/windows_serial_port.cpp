#include "windows_serial_port.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "win_text.h"

namespace pixelune {
namespace {

std::string OpenFailure(DWORD error) {
  // A COM port another program holds answers "access denied", not a sharing violation.
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
    return WinErrorReason(ERROR_SHARING_VIOLATION);
  return WinErrorReason(error);
}

// A named mutex per port: Windows refuses a second opener of a COM port by itself, but a
// compatibility layer may not, and two runs on one display would interleave their frames.
HANDLE ClaimPort(const std::string& devicePath) {
  std::wstring name = L"Global\\Pixelune.port.";
  for (wchar_t c : Wide(devicePath)) name.push_back(c == L'\\' || c == L'/' ? L'_' : ::towupper(c));
  HANDLE claim = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (claim && ::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(claim);
    return nullptr;
  }
  return claim;
}

}  // namespace

WindowsSerialPort::~WindowsSerialPort() {
  Close();
}

IoResult WindowsSerialPort::Open(const std::string& devicePath) {
  Close();
  const std::wstring path = Wide(devicePath);
  // No sharing: two writers on one display would interleave their frames.
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) return IoResult::Failed(OpenFailure(::GetLastError()));
  const DWORD type = ::GetFileType(h);
  if (type == FILE_TYPE_DISK) {
    // A capture file: appended to, one write at a time, no line to wait for.
    ::CloseHandle(h);
    h = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return IoResult::Failed(OpenFailure(::GetLastError()));
    handle_ = h;
    capture_ = true;
    return IoResult::Moved();
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (type != FILE_TYPE_CHAR || !::GetCommState(h, &dcb)) {
    ::CloseHandle(h);
    return IoResult::Failed("ce n'est pas un port s\xE9rie");
  }
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  // The writes wait for nothing but the wire: no total timeout cuts a frame short.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  if (!::SetCommState(h, &dcb) || !::SetCommTimeouts(h, &timeouts)) {
    const std::string why = WinErrorReason(::GetLastError());
    ::CloseHandle(h);
    return IoResult::Failed(why);
  }
  claim_ = ClaimPort(devicePath);
  if (!claim_) {
    ::CloseHandle(h);
    return IoResult::Failed(WinErrorReason(ERROR_SHARING_VIOLATION));
  }
  ::PurgeComm(h, PURGE_TXCLEAR | PURGE_RXCLEAR);  // nothing left over from an earlier writer
  handle_ = h;
  capture_ = false;
  room_ = kMaxInFlight;  // until the driver shows it takes more
  return IoResult::Moved();
}

void WindowsSerialPort::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  if (inFlight_) {
    // The buffer must outlive the write: the bytes in flight are let go first.
    ::CancelIo(handle_);
    DWORD done = 0;
    ::GetOverlappedResult(handle_, &overlapped_, &done, TRUE);
  }
  ::CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (claim_) ::CloseHandle(claim_);
  claim_ = nullptr;
  inFlight_ = false;
  inFlightBytes_ = 0;
  holdNs_ = 0;
  capture_ = false;
}

int WindowsSerialPort::Settle() {
  if (!inFlight_) return 1;
  DWORD done = 0;
  if (::GetOverlappedResult(handle_, &overlapped_, &done, FALSE)) {
    inFlight_ = false;
    return 1;
  }
  return ::GetLastError() == ERROR_IO_INCOMPLETE ? 0 : -1;
}

bool WindowsSerialPort::HungUp() const {
  if (handle_ == INVALID_HANDLE_VALUE || capture_) return false;
  // A pulled USB adapter fails every call on its handle.
  DWORD errors = 0;
  COMSTAT status{};
  return !::ClearCommError(handle_, &errors, &status);
}

IoResult WindowsSerialPort::Write(const std::uint8_t* data, std::size_t size) {
  if (handle_ == INVALID_HANDLE_VALUE)
    return IoResult::Failed(WinErrorReason(ERROR_INVALID_HANDLE));
  if (size == 0) return IoResult::Moved();
  holdNs_ = 0;
  if (capture_) {
    DWORD n = 0;
    if (!::WriteFile(handle_, data, static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20)), &n,
                     nullptr))
      return IoResult::Failed(WinErrorReason(::GetLastError()));
    return n == 0 ? IoResult::WouldBlock() : IoResult::Moved(n);
  }
  switch (Settle()) {
    case -1:
      return IoResult::Failed(WinErrorReason(::GetLastError()));  // the device is gone
    case 0:
      // Still on the wire: back when about a quarter of it has left.
      holdNs_ = std::max<std::int64_t>(1, inFlightBytes_ / 4) * kByteNs;
      return IoResult::WouldBlock();
    default:
      break;
  }
  const auto n = static_cast<DWORD>(std::min(size, room_));
  std::memcpy(buffer_.data(), data, n);
  overlapped_ = OVERLAPPED{};
  if (!::WriteFile(handle_, buffer_.data(), n, nullptr, &overlapped_)) {
    if (const DWORD err = ::GetLastError(); err != ERROR_IO_PENDING)
      return IoResult::Failed(WinErrorReason(err));
    inFlight_ = true;
  }
  // A write left waiting means a wire behind the driver: short writes again, so a newer frame
  // is never long behind.
  room_ = inFlight_ ? kMaxInFlight : kMaxTaken;
  // Done at once or not, the bytes are the driver's now; the next call says when it has room.
  inFlightBytes_ = n;
  return IoResult::Moved(n);
}

}  // namespace pixelune
