// A stand-in for NVIDIA's libnvidia-ml.so.1 with the entry points Pixelune calls, built once
// per way it answers: FAKE_NVML_MODE 0 works, 1 refuses to start, 2 finds no GPU, 3 works but
// takes half a second for each temperature (the bench's slow sensor).
#include <chrono>
#include <thread>

#include "nvml_abi.h"

using namespace pixelune::nvml;

namespace {
DeviceStruct* const kDevice = reinterpret_cast<DeviceStruct*>(0x1000);
bool initialised = false;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) Return nvmlInit_v2() {
  if (FAKE_NVML_MODE == 1) return kErrorDriverNotLoaded;
  initialised = true;
  return kSuccess;
}

__attribute__((visibility("default"))) Return nvmlShutdown() {
  initialised = false;
  return kSuccess;
}

__attribute__((visibility("default"))) Return nvmlDeviceGetHandleByIndex_v2(unsigned int index,
                                                                            Device* device) {
  if (!initialised || FAKE_NVML_MODE == 2 || index != 0) return kErrorNotFound;
  *device = kDevice;
  return kSuccess;
}

__attribute__((visibility("default"))) Return nvmlDeviceGetTemperature(Device device, int sensor,
                                                                       unsigned int* celsius) {
  if (!initialised || device != kDevice || sensor != kTemperatureGpu) return kErrorNotFound;
  if (FAKE_NVML_MODE == 3) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  *celsius = 63;
  return kSuccess;
}

__attribute__((visibility("default"))) Return nvmlDeviceGetUtilizationRates(Device device,
                                                                            Utilization* rates) {
  if (!initialised || device != kDevice) return kErrorNotFound;
  *rates = {41, 12};
  return kSuccess;
}
}
