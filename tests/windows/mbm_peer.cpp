// pixelune-mbm-peer: publishes Motherboard Monitor's two segments with known values, for the
// tests of the Windows shared memory.
//   pixelune-mbm-peer PREFIX [--open]
// PREFIX goes before both names; --open gives everyone the right to write them (a segment
// another user could have planted). "pret" on stdout once both exist; then waits to be ended.
#include <cstdio>
#include <cstring>
#include <string>

#include "sources/mbm_wire.h"
#include "win_api.h"

namespace {

HANDLE Publish(const std::string& name, std::size_t size, SECURITY_ATTRIBUTES* security) {
  HANDLE mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, security, PAGE_READWRITE, 0,
                                        static_cast<DWORD>(size), name.c_str());
  return mapping;
}

template <typename T>
void Put(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

}  // namespace

int main(int argc, char** argv) {
  namespace mbm = pixelune::mbm_wire;
  if (argc < 2) return 1;
  const std::string prefix = argv[1];
  const bool open = argc > 2 && std::string(argv[2]) == "--open";
  // A null list of rights grants every account every right.
  SECURITY_DESCRIPTOR everyone{};
  ::InitializeSecurityDescriptor(&everyone, SECURITY_DESCRIPTOR_REVISION);
  ::SetSecurityDescriptorDacl(&everyone, TRUE, nullptr, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &everyone, FALSE};
  HANDLE data = Publish(prefix + mbm::kDataSegment, mbm::kDataSize, open ? &attributes : nullptr);
  HANDLE names =
      Publish(prefix + mbm::kNamesSegment, mbm::kNamesSize, open ? &attributes : nullptr);
  if (!data || !names) return 2;
  auto* d = static_cast<unsigned char*>(::MapViewOfFile(data, FILE_MAP_WRITE, 0, 0, 0));
  auto* n = static_cast<unsigned char*>(::MapViewOfFile(names, FILE_MAP_WRITE, 0, 0, 0));
  if (!d || !n) return 2;
  for (int slot = 0; slot < mbm::kSlots; ++slot) {
    Put<std::int32_t>(d + mbm::kTemperatureAt + 4 * slot, slot == 0 ? 42 : mbm::kUnused);
    Put<double>(d + mbm::kVoltageAt + 8 * slot, slot == 0 ? 1.5 : 0.0);
    Put<std::int32_t>(d + mbm::kFanAt + 4 * slot, slot == 0 ? 3000 : mbm::kUnused);
  }
  Put<std::int32_t>(d + mbm::kCpuSpeedAt, 2400);
  Put<double>(d + mbm::kCpuLoadAt, 12.5);
  std::memset(n, ' ', mbm::kNamesSize);
  std::memcpy(n, "CPU", 3);
  std::memcpy(n + mbm::kNameLength * mbm::kFanNamesField, "Ventilo 1", 9);
  std::printf("pret\n");
  std::fflush(stdout);
  ::Sleep(INFINITE);
  return 0;
}
