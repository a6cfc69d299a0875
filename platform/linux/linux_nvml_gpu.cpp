/*
 * Samples the first NVIDIA GPU's temperature and load on a worker thread. Open loads the library,
 * resolves its functions and starts the thread; Latest returns the stored sample and requests
 * another. The mutex guards the sample, its count and both flags, and is released during the
 * library's calls.
 */
#include "linux_nvml_gpu.h"

#include <dlfcn.h>

#include <chrono>

namespace pixelune {
namespace {

// The GPU's own sample period for its load is about a second.
constexpr auto kSamplePeriod = std::chrono::seconds(1);

std::string Problem(const std::string& what) {
  return "Biblioth\xE8que NVIDIA (NVML) : " + what +
         " ; la temp\xE9rature et la charge du GPU restent \xE0 0.";
}

}  // namespace

LinuxNvmlGpu::~LinuxNvmlGpu() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  // The worker calls into the library, so it must end before Close unloads it.
  if (worker_.joinable()) worker_.join();
  Close();
}

void LinuxNvmlGpu::Close() {
  // Open also comes here after a failed init, when there is nothing to shut down.
  if (initialised_ && shutdown_) shutdown_();
  initialised_ = false;
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

std::string LinuxNvmlGpu::Open() {
  // Once: a library that failed stays failed, and was told.
  if (tried_) return {};
  tried_ = true;
  handle_ = ::dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) return {};  // no NVIDIA driver: nothing to say
  auto symbol = [this](const char* name) { return ::dlsym(handle_, name); };
  const auto init = reinterpret_cast<nvml::InitFn>(symbol(nvml::kInit));
  shutdown_ = reinterpret_cast<nvml::ShutdownFn>(symbol(nvml::kShutdown));
  const auto byIndex = reinterpret_cast<nvml::HandleByIndexFn>(symbol(nvml::kHandleByIndex));
  temperature_ = reinterpret_cast<nvml::TemperatureFn>(symbol(nvml::kTemperature));
  utilization_ = reinterpret_cast<nvml::UtilizationFn>(symbol(nvml::kUtilization));
  if (!init || !shutdown_ || !byIndex || !temperature_ || !utilization_) {
    Close();
    return Problem("version trop ancienne");
  }
  if (const nvml::Return err = init(); err != nvml::kSuccess) {
    Close();
    return Problem(
        "initialisation refus\xE9"
        "e (code " +
        std::to_string(err) + ")");
  }
  initialised_ = true;
  if (const nvml::Return err = byIndex(0, &device_); err != nvml::kSuccess) {
    Close();
    return Problem("aucun GPU NVIDIA (code " + std::to_string(err) + ")");
  }
  // Started last: the worker reads the device and function pointers without the lock.
  worker_ = std::thread([this] { Run(); });
  return {};
}

GpuValues LinuxNvmlGpu::Latest() {
  GpuValues v;
  {
    std::lock_guard lock(mutex_);
    v = last_;
    // Requests made before the worker wakes merge into one sample; the first call returns the
    // defaults.
    wanted_ = true;
  }
  wake_.notify_one();
  return v;
}

int LinuxNvmlGpu::Samples() {
  std::lock_guard lock(mutex_);
  return samples_;
}

void LinuxNvmlGpu::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || wanted_; });
    if (stop_) return;
    wanted_ = false;
    lock.unlock();
    // Starts afresh, so a failed reading gives the default, not the previous value.
    GpuValues v;
    unsigned int celsius = 0;
    if (temperature_(device_, nvml::kTemperatureGpu, &celsius) == nvml::kSuccess)
      v.temperature = celsius;
    nvml::Utilization rates{};
    if (utilization_(device_, &rates) == nvml::kSuccess) v.load = rates.gpu;
    lock.lock();
    last_ = v;
    ++samples_;
    // Only stopping cuts this pause short. With Latest called every 100 ms, wanted_ stays set
    // meanwhile and sampling remains at about one a second.
    wake_.wait_for(lock, kSamplePeriod, [this] { return stop_; });
  }
}

}  // namespace pixelune
