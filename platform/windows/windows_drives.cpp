#include "windows_drives.h"

#include <algorithm>

#include "common/cp1252.h"
#include "win_api.h"
#include "win_text.h"

namespace pixelune {

std::vector<FixedVolume> WindowsDrives::FixedVolumes() {
  wchar_t roots[4 * 26 + 2] = {};
  const DWORD n = ::GetLogicalDriveStringsW(static_cast<DWORD>(std::size(roots)) - 1, roots);
  if (n == 0 || n >= std::size(roots)) return {};
  wchar_t system[MAX_PATH] = {};
  const UINT systemLength = ::GetSystemWindowsDirectoryW(system, MAX_PATH);
  const wchar_t systemLetter = systemLength >= 2 && system[1] == L':' ? system[0] : L'C';
  std::vector<FixedVolume> volumes;
  // Asking a removable or network drive would spin it up or wait on the network.
  for (const wchar_t* root = roots; *root; root += std::wcslen(root) + 1) {
    if (::GetDriveTypeW(root) != DRIVE_FIXED) continue;
    wchar_t label[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
      label[0] = L'\0';
    FixedVolume v{Utf8(root), Utf8ToCp1252(Utf8(label))};
    if (root[0] == systemLetter)
      volumes.insert(volumes.begin(), std::move(v));
    else
      volumes.push_back(std::move(v));
  }
  return volumes;
}

std::optional<VolumeSpace> WindowsDrives::Space(const std::string& mountPoint) {
  ULARGE_INTEGER available{}, total{}, free{};
  if (!::GetDiskFreeSpaceExW(Wide(mountPoint).c_str(), &available, &total, &free))
    return std::nullopt;
  return VolumeSpace{total.QuadPart, free.QuadPart};
}

}  // namespace pixelune
