#pragma once
// The machine's own vitals, read from the kernel's files with nothing else running: CPU load,
// temperature and speed, load average, uptime, host name, GPU and drive temperatures, and the
// traffic of one network interface.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/source_registry.h"
#include "platform/clock.h"
#include "platform/machine_gpu.h"
#include "platform/regional_settings.h"
#include "platform/system_files.h"
#include "sources/proc_text.h"

namespace pixelune {

// How long a value stays shown before it is read again: about as often as it can change.
inline constexpr std::int64_t kCpuSampleNs = 1'000'000'000;  // load over the last second
inline constexpr std::int64_t kTemperatureSampleNs = 2'000'000'000;
inline constexpr std::int64_t kLoadAvgSampleNs = 5'000'000'000;  // the kernel's own period
inline constexpr std::int64_t kHostNameSampleNs = 10'000'000'000;
inline constexpr std::int64_t kNetSampleNs = 1'000'000'000;

// Highest CPU and drive numbers a line can ask for.
inline constexpr int kMaxVitalCpu = 64;
inline constexpr int kMaxVitalDrive = 8;

// A vital as the window offers it: the token to insert (without "%%"; numbered ones with their
// first number) and what it shows, in Windows-1252.
struct VitalEntry {
  const char* token;
  const char* label;
};
// Every vital, in the order the window lists them.
std::span<const VitalEntry> VitalEntries();

class VitalsSource : public Source {
 public:
  // Without files, regional settings or a clock the tokens stay as typed. slowFiles answers
  // the drives' sensors, whose reads can wake a disk, at once with the last text read; null:
  // `files` reads them too. `gpu` answers for a GPU the kernel's files say nothing of.
  VitalsSource(SystemFiles* files, const RegionalSettings* regional, const Clock* clock,
               SystemFiles* slowFiles = nullptr, MachineGpu* gpu = nullptr)
      : files_(files),
        slowFiles_(slowFiles ? slowFiles : files),
        regional_(regional),
        clock_(clock),
        gpu_(gpu) {}

  std::span<const TokenRule> Tokens() const override;
  bool BeginLine() override;
  std::string_view Read(std::size_t token, int index) override;
  std::int64_t NextChangeNs(std::size_t token, std::int64_t nowNs) const override;

  // The interface whose traffic is shown; empty: the default route's.
  void SetInterface(std::string name) { interface_ = std::move(name); }

 private:
  // One value family read together, and when it is due again.
  struct Sample {
    bool read = false;
    std::int64_t dueNs = 0;
    bool Due(std::int64_t now) const { return !read || now >= dueNs; }
    void Taken(std::int64_t now, std::int64_t period) {
      read = true;
      dueNs = now + period;
    }
  };
  enum Family : std::size_t {
    kStat,
    kCpuTemp,
    kFreq,
    kLoadAvg,
    kUptime,
    kHost,
    kGpuTemp,
    kGpuLoad,
    kDrives,
    kNet,
    kFamilies
  };
  static Family FamilyOf(std::size_t token);

  void ReadStat();
  void ReadNet();
  void ReadDrives();
  std::optional<double> CpuTemperature();
  std::optional<double> GpuTemperature();
  std::optional<double> GpuLoad();
  std::optional<double> CpuMhz();
  std::optional<double> Temperature(std::string& path, bool (VitalsSource::*find)(std::string&));
  bool FindCpuSensor(std::string& path);
  bool FindGpuSensor(std::string& path);
  // The "tempN_input" of chip folder `chip` whose label is `label`; empty when none is.
  std::string LabelledInput(const std::string& chip, std::string_view label);
  // A one-word file such as a chip's name, without its line end.
  std::string Text(const std::string& path);
  std::vector<std::string> Folders(std::string_view parent, std::string_view prefix);
  const std::string& Number(std::optional<double> value);

  SystemFiles* files_;
  SystemFiles* slowFiles_;
  const RegionalSettings* regional_;
  const Clock* clock_;
  MachineGpu* gpu_;
  std::string interface_;
  std::int64_t now_ = 0;
  std::array<Sample, kFamilies> samples_{};

  std::optional<ProcStat> lastStat_;
  std::vector<double> cpuLoads_;  // 0: all CPUs, then CPU n at n
  std::optional<double> cpuTemp_, freq_, gpuTemp_, gpuLoad_, uptime_;
  std::optional<std::array<double, 3>> loadAvg_;
  std::string host_;
  std::string cpuSensor_, gpuSensor_;  // found once, looked for again when they stop answering
  std::vector<std::optional<double>> nvme_, sata_;
  std::string netInterface_;
  std::optional<NetCounters> net_;
  std::int64_t netNs_ = 0;
  double rateDown_ = 0, rateUp_ = 0;
  std::string value_;  // the last read
};

}  // namespace pixelune
