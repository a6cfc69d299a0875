/*
 * Reads named file mappings of other programs by copying bytes out of a read-only view. Hold and
 * Read both go through OpenTrusted, which opens the mapping, has Trusted judge its owner and
 * access list, and only then maps it. Hold keeps the view in held_, so Read can still copy from it
 * when the name no longer opens. TrustAccount fills bridges_, which Trusted consults, so an
 * account must be added before its mappings are opened.
 */
#include "windows_shared_memory.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstring>

#include "win_text.h"

namespace pixelune {
namespace {

// Copies the SID so that it outlives the buffer it points into and compares with ==. A null or
// invalid SID gives an empty vector.
std::vector<unsigned char> SidBytes(PSID sid) {
  if (!sid || !::IsValidSid(sid)) return {};
  const DWORD length = ::GetLengthSid(sid);
  return {static_cast<unsigned char*>(sid), static_cast<unsigned char*>(sid) + length};
}

std::vector<unsigned char> ThisUser() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  // The call above has no buffer and only reports the size needed.
  std::vector<unsigned char> info(size);
  std::vector<unsigned char> sid;
  if (size > 0 && ::GetTokenInformation(token, TokenUser, info.data(), size, &size))
    sid = SidBytes(reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid);
  ::CloseHandle(token);
  return sid;
}

bool WellKnownTrusted(PSID sid) {
  return ::IsWellKnownSid(sid, WinLocalSystemSid) ||
         ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

// Rights that let a holder change what the mapping shows.
constexpr DWORD kWriteRights =
    SECTION_MAP_WRITE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | SECTION_ALL_ACCESS;

}  // namespace

WindowsSharedMemory::~WindowsSharedMemory() {
  for (auto& [name, view] : held_) Release(view);
}

// Null members are skipped and the view is reset, so an empty or already released view may be
// passed.
void WindowsSharedMemory::Release(View& view) {
  if (view.address) ::UnmapViewOfFile(view.address);
  if (view.mapping) ::CloseHandle(view.mapping);
  view = {};
}

bool WindowsSharedMemory::TrustAccount(const std::string& account) {
  if (account.empty()) return true;
  PSID sid = nullptr;
  // The SID text form is tried first; what does not parse as one is looked up as a name.
  if (::ConvertStringSidToSidW(Wide(account).c_str(), &sid)) {
    bridges_.push_back(SidBytes(sid));
    ::LocalFree(sid);
    return true;
  }
  // The first lookup gets no buffers and only reports sizes; a SID size still at 0 means the name
  // was not resolved.
  DWORD sidSize = 0, domainSize = 0;
  SID_NAME_USE use{};
  const std::wstring name = Wide(account);
  ::LookupAccountNameW(nullptr, name.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
  if (sidSize == 0) return false;
  std::vector<unsigned char> bytes(sidSize);
  std::wstring domain(domainSize, L'\0');
  if (!::LookupAccountNameW(nullptr, name.c_str(), bytes.data(), &sidSize, domain.data(),
                            &domainSize, &use))
    return false;
  bridges_.push_back(SidBytes(bytes.data()));
  return true;
}

bool WindowsSharedMemory::Trusted(HANDLE mapping) const {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // A system that keeps no security on its objects cannot tell: the name is all there is.
  if (::GetSecurityInfo(mapping, SE_KERNEL_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return true;
  const std::vector<unsigned char> me = ThisUser();
  auto trustedSid = [&](PSID sid) {
    const std::vector<unsigned char> bytes = SidBytes(sid);
    // Empty must fail here: ThisUser is empty too when the token cannot be read, and two empties
    // would compare equal.
    if (bytes.empty()) return false;
    if (bytes == me || WellKnownTrusted(sid)) return true;
    return std::find(bridges_.begin(), bridges_.end(), bytes) != bridges_.end();
  };
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool daclPresent = descriptor &&
                           ::GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                           (control & SE_DACL_PRESENT) != 0;
  // A mapping without any security recorded (wine keeps none for a default one) cannot tell
  // who made it. Otherwise its owner must be trusted; a present but empty list grants everyone
  // everything, and each grant of a write right must go to a trusted account.
  bool trusted = owner == nullptr && !daclPresent;
  // With some security recorded, a missing or null list fails even under a trusted owner; the loop
  // below can only turn trusted to false.
  if (!trusted) trusted = (owner == nullptr || trustedSid(owner)) && daclPresent && dacl != nullptr;
  for (DWORD i = 0; trusted && dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    if ((allowed->Mask & kWriteRights) == 0) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (::IsWellKnownSid(sid, WinCreatorOwnerSid)) continue;
    if (!trustedSid(sid)) trusted = false;
  }
  ::LocalFree(descriptor);
  return trusted;
}

std::optional<WindowsSharedMemory::View> WindowsSharedMemory::OpenTrusted(const std::string& name) {
  // Trusted needs READ_CONTROL to read the owner and the access list.
  HANDLE mapping =
      ::OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, Wide(prefix_ + name).c_str());
  if (!mapping) return std::nullopt;
  if (!Trusted(mapping)) {
    ::CloseHandle(mapping);
    return std::nullopt;
  }
  // Length 0 maps the whole mapping, so VirtualQuery is asked how far the view reaches.
  const void* address = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  MEMORY_BASIC_INFORMATION info{};
  if (!address || ::VirtualQuery(address, &info, sizeof info) == 0) {
    if (address) ::UnmapViewOfFile(address);
    ::CloseHandle(mapping);
    return std::nullopt;
  }
  return View{mapping, address, info.RegionSize};
}

bool WindowsSharedMemory::Hold(const std::string& name) {
  auto view = OpenTrusted(name);
  if (!view) return false;
  // Released only after the new view opened, so a failed attempt leaves an earlier one in place.
  Release(held_[name]);
  held_[name] = *view;
  return true;
}

std::optional<std::vector<std::uint8_t>> WindowsSharedMemory::Read(const std::string& name,
                                                                   std::size_t size) {
  std::optional<View> now = OpenTrusted(name);
  const auto held = held_.find(name);
  if (now && held != held_.end()) {
    // A writer that made its mapping anew publishes under the name: the held one follows.
    Release(held->second);
    held->second = *now;
  }
  const View* view = now ? &*now : held != held_.end() ? &held->second : nullptr;
  if (!view) return std::nullopt;
  // Bytes past the view stay zero: with size 5000 and a 4096-byte view, 4096 are copied and 904
  // remain 0.
  std::vector<std::uint8_t> out(size, 0);
  std::memcpy(out.data(), view->address, std::min(size, view->size));
  // A view that held_ did not take over belongs to this call; releasing a held one would leave
  // held_ with a dead address.
  if (now && held == held_.end()) Release(*now);
  return out;
}

}  // namespace pixelune
