#pragma once
// An NVIDIA GPU through NVML, loaded with dlopen when the driver installed it: nothing of
// NVIDIA's is needed to build or run. Its calls can take milliseconds, so they run on a
// thread of their own.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "nvml_abi.h"
#include "platform/machine_gpu.h"

namespace pixelune {

class LinuxNvmlGpu : public MachineGpu {
 public:
  // `library`: the name dlopen looks for, or a path (tests).
  explicit LinuxNvmlGpu(std::string library = "libnvidia-ml.so.1") : library_(std::move(library)) {}
  ~LinuxNvmlGpu() override;
  LinuxNvmlGpu(const LinuxNvmlGpu&) = delete;
  LinuxNvmlGpu& operator=(const LinuxNvmlGpu&) = delete;

  std::string Open() override;
  GpuValues Latest() override;

  // How many samples were read since Open (for the tests).
  int Samples();

 private:
  void Run();
  void Close();

  std::string library_;
  bool tried_ = false;
  void* handle_ = nullptr;
  bool initialised_ = false;
  nvml::ShutdownFn shutdown_ = nullptr;
  nvml::TemperatureFn temperature_ = nullptr;
  nvml::UtilizationFn utilization_ = nullptr;
  nvml::Device device_ = nullptr;

  std::mutex mutex_;
  std::condition_variable wake_;
  GpuValues last_;
  int samples_ = 0;
  bool wanted_ = false, stop_ = false;
  std::thread worker_;  // started once the library answers
};

}  // namespace pixelune
