#pragma once
// Named file mappings of another program, opened read-only. Any program of the session may
// create a mapping under a name first: only one whose owner is trusted (this user, the system,
// the administrators, or an account named for the bridge) and that nobody else may write is
// read, as far as the mapping's security tells.
#include <map>
#include <string>
#include <vector>

#include "platform/shared_memory.h"
#include "win_api.h"

namespace pixelune {

class WindowsSharedMemory : public SharedMemory {
 public:
  // prefix goes before every name: tests use their own names.
  explicit WindowsSharedMemory(std::string prefix = {}) : prefix_(std::move(prefix)) {}
  ~WindowsSharedMemory() override;
  WindowsSharedMemory(const WindowsSharedMemory&) = delete;
  WindowsSharedMemory& operator=(const WindowsSharedMemory&) = delete;

  bool Hold(const std::string& name) override;
  std::optional<std::vector<std::uint8_t>> Read(const std::string& name, std::size_t size) override;
  // An account name (DOMAIN\user or user) or a SID in its text form (S-1-5-…).
  bool TrustAccount(const std::string& account) override;

 private:
  struct View {
    HANDLE mapping = nullptr;
    const void* address = nullptr;
    std::size_t size = 0;  // what the view spans, whole pages
  };
  // The view of the mapping published under the name now, when it may be read.
  std::optional<View> OpenTrusted(const std::string& name);
  bool Trusted(HANDLE mapping) const;
  static void Release(View& view);

  std::string prefix_;
  std::vector<std::vector<unsigned char>> bridges_;  // the SIDs of trusted accounts
  std::map<std::string, View> held_;
};

}  // namespace pixelune
