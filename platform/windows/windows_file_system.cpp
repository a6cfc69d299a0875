#include "windows_file_system.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "shell/settings.h"
#include "win_api.h"
#include "win_text.h"

namespace pixelune {
namespace {

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() {
    if (ok()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
  void reset(HANDLE h) {
    if (ok()) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

constexpr DWORD kNotRegular = 0xFFFF'FFFE;  // our own code: a device, a pipe or a folder

// A handle on the regular file at path, read-only and shared, with its information; an
// invalid handle otherwise, the reason in `error` (a Win32 code or kNotRegular).
HANDLE OpenRegular(const std::string& path, BY_HANDLE_FILE_INFORMATION& info, DWORD& error) {
  if (IsReservedDeviceName(path)) {
    error = kNotRegular;
    return INVALID_HANDLE_VALUE;
  }
  const std::wstring wide = Wide(path);
  // Looked at before the open: a device name (COM1, NUL, CON) has no attributes to read.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = ::GetLastError();
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION) error = kNotRegular;
    return INVALID_HANDLE_VALUE;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    error = kNotRegular;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    return h;
  }
  // The name may have been swapped for something else since the look.
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(h);
    error = kNotRegular;
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime;
  return {SizeOf(info), static_cast<std::int64_t>(ticks) * 100,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// A whole write's result from the reason it failed, if it did.
IoResult WholeWrite(std::string why, std::size_t size) {
  return why.empty() ? IoResult::Moved(size) : IoResult::Failed(std::move(why));
}

std::string ErrorText(DWORD error) {
  return error == kNotRegular ? "ce n'est pas un fichier ordinaire" : WinErrorReason(error);
}

std::string WriteAll(HANDLE h, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD n = 0;
    if (!::WriteFile(h, bytes.data() + done, want, &n, nullptr))
      return WinErrorReason(::GetLastError());
    done += n;
  }
  return {};
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Makes each missing level of dir; the reason when one cannot be made.
std::string MakeFolders(const std::string& dir) {
  for (std::size_t i = 0; i < dir.size(); ++i) {
    if (!IsSeparator(dir[i]) || i == 0 || dir[i - 1] == ':') continue;
    const std::wstring level = Wide(dir.substr(0, i));
    if (!::CreateDirectoryW(level.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return WinErrorReason(::GetLastError());
  }
  return {};
}

std::string Environment(const wchar_t* name) {
  wchar_t buf[32768];
  const DWORD n = ::GetEnvironmentVariableW(name, buf, 32768);
  return n > 0 && n < 32768 ? Utf8(std::wstring_view(buf, n)) : std::string();
}

}  // namespace

bool IsReservedDeviceName(const std::string& path) {
  const auto sep = path.find_last_of("\\/:");
  std::string name = path.substr(sep == std::string::npos ? 0 : sep + 1);
  // "nul.txt" and "COM1 " are the device too: the extension and trailing blanks or dots go.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
      name == "CONOUT$")
    return true;
  return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

std::string RunningExecutableDir() {
  std::wstring buf(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return ".\\";
  std::string path = Utf8(std::wstring_view(buf.data(), n));
  const auto sep = path.find_last_of("\\/");
  return sep == std::string::npos ? ".\\" : path.substr(0, sep + 1);
}

FolderFacts ReadFolderFacts(const std::string& exeDir) {
  FolderFacts facts;
  facts.exeDir = exeDir;
  const DWORD attributes = ::GetFileAttributesW(Wide(exeDir + kSettingsFileName).c_str());
  facts.exeDirHoldsSettings =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // Only a file actually made there tells: Program Files answers to its attributes like any
  // folder, and virtualisation may redirect the write elsewhere for old programs.
  const std::wstring probe = Wide(exeDir + ".pixelune-probe");
  HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  facts.exeDirWritable = h != INVALID_HANDLE_VALUE;
  if (facts.exeDirWritable) ::CloseHandle(h);
  facts.appData = Environment(L"APPDATA");
  return facts;
}

SettingsFolder RunningSettingsFolder(const std::string& exeDir) {
  SettingsFolder folder = ChooseSettingsFolder(
      ReadFolderFacts(exeDir.empty() ? RunningExecutableDir() : exeDir), HostSystem::kWindows);
  if (!folder.portable) MakeFolders(folder.dir);
  return folder;
}

WindowsFileSystem::WindowsFileSystem(std::string exeDir) : folder_(RunningSettingsFolder(exeDir)) {}

std::string WindowsFileSystem::ReadFailure(const std::string& path, std::size_t maxBytes) {
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD error = 0;
  Handle h(OpenRegular(path, info, error));
  if (!h.ok()) return ErrorText(error);
  if (SizeOf(info) > maxBytes) return "fichier trop grand";
  return {};
}

std::optional<std::string> WindowsFileSystem::ReadFile(const std::string& path,
                                                       std::size_t maxBytes) {
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD error = 0;
  Handle h(OpenRegular(path, info, error));
  if (!h.ok() || SizeOf(info) > maxBytes) return std::nullopt;
  // The size can grow while the file is read: one byte past the limit is enough to know.
  std::string out;
  char buf[65536];
  for (;;) {
    const auto want = static_cast<DWORD>(std::min(sizeof buf, maxBytes + 1 - out.size()));
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, want, &n, nullptr)) return std::nullopt;
    if (n == 0) break;
    out.append(buf, n);
    if (out.size() > maxBytes) return std::nullopt;
  }
  return out;
}

std::optional<std::string> WindowsFileSystem::ReadTail(const std::string& path, std::size_t count) {
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD error = 0;
  Handle h(OpenRegular(path, info, error));
  if (!h.ok()) return std::nullopt;
  const std::uint64_t size = SizeOf(info);
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, size));
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size - want);
  if (!::SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN)) return std::nullopt;
  std::string out(want, '\0');
  std::size_t done = 0;
  while (done < want) {
    DWORD n = 0;
    if (!::ReadFile(h.get(), out.data() + done, static_cast<DWORD>(want - done), &n, nullptr) ||
        n == 0)
      return std::nullopt;
    done += n;
  }
  return out;
}

std::optional<FileStamp> WindowsFileSystem::ReadPieces(
    const std::string& path, const std::function<bool(std::string_view)>& take) {
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD error = 0;
  Handle h(OpenRegular(path, info, error));
  if (!h.ok()) return std::nullopt;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) return std::nullopt;
    if (n == 0 || !take(std::string_view(buf, n))) break;
  }
  return StampOf(info);
}

std::optional<FileStamp> WindowsFileSystem::Stamp(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD error = 0;
  Handle h(OpenRegular(path, info, error));
  if (!h.ok()) return std::nullopt;
  return StampOf(info);
}

IoResult WindowsFileSystem::WriteFileAtomic(const std::string& path, const std::string& bytes) {
  return WholeWrite(AtomicWrite(path, bytes), bytes.size());
}

IoResult WindowsFileSystem::WriteFile(const std::string& path, const std::string& bytes) {
  return WholeWrite(InPlaceWrite(path, bytes), bytes.size());
}

std::string WindowsFileSystem::AtomicWrite(const std::string& path, const std::string& bytes) {
  // The new content goes whole and flushed into a file beside the target, which then replaces
  // the target in one rename: a crash or a full disk leaves the old file or the new one.
  const std::string temp = path + ".new";
  const std::wstring wideTemp = Wide(temp);
  Handle h(::CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok() && ::GetLastError() == ERROR_PATH_NOT_FOUND &&
      temp.compare(0, folder_.dir.size(), folder_.dir) == 0) {
    // The settings folder could not be made at the start: made now, or the reason why not.
    if (std::string why = MakeFolders(folder_.dir); !why.empty()) return why;
    h.reset(::CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!h.ok()) return WinErrorReason(::GetLastError());
  std::string error = WriteAll(h.get(), bytes);
  if (error.empty() && !::FlushFileBuffers(h.get())) error = WinErrorReason(::GetLastError());
  ::CloseHandle(h.release());
  if (error.empty() && !::MoveFileExW(wideTemp.c_str(), Wide(path).c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = WinErrorReason(::GetLastError());
  if (!error.empty()) ::DeleteFileW(wideTemp.c_str());
  return error;
}

std::string WindowsFileSystem::InPlaceWrite(const std::string& path, const std::string& bytes) {
  Handle h(::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return WinErrorReason(::GetLastError());
  if (::GetFileType(h.get()) != FILE_TYPE_DISK) return "ce n'est pas un fichier ordinaire";
  return WriteAll(h.get(), bytes);
}

bool WindowsFileSystem::IsFile(const std::string& path) {
  if (IsReservedDeviceName(path)) return false;
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool WindowsFileSystem::EntryExists(const std::string& path) {
  WIN32_FIND_DATAW data{};
  // FindFirstFile sees a link whose target is gone, which the attributes may not.
  HANDLE h = ::FindFirstFileW(Wide(path).c_str(), &data);
  if (h != INVALID_HANDLE_VALUE) {
    ::FindClose(h);
    return true;
  }
  return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<DirEntry> WindowsFileSystem::List(const std::string& dir) {
  std::vector<DirEntry> out;
  ForEachEntry(dir, [&out](std::string_view name, bool isDirectory) {
    out.push_back({std::string(name), isDirectory});
  });
  return out;
}

void WindowsFileSystem::ForEachEntry(const std::string& dir,
                                     const std::function<void(std::string_view, bool)>& f) {
  if (dir.empty()) return;
  std::string pattern = dir;
  if (!IsSeparator(pattern.back())) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW data{};
  HANDLE h = ::FindFirstFileExW(Wide(pattern).c_str(), FindExInfoBasic, &data,
                                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    f(Utf8(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (::FindNextFileW(h, &data));
  ::FindClose(h);
}

}  // namespace pixelune
