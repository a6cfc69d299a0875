#pragma once
// The few entry points of NVIDIA's management library Pixelune calls, as its public
// documentation gives them; the loader and the tests' stand-in library both use these.
namespace pixelune::nvml {

using Return = int;  // nvmlReturn_t
inline constexpr Return kSuccess = 0;
inline constexpr Return kErrorNotFound = 6;
inline constexpr Return kErrorDriverNotLoaded = 9;

struct DeviceStruct;
using Device = DeviceStruct*;  // nvmlDevice_t

inline constexpr int kTemperatureGpu = 0;  // NVML_TEMPERATURE_GPU

struct Utilization {    // nvmlUtilization_t
  unsigned int gpu;     // percent of the last sample period the GPU was busy
  unsigned int memory;  // percent of it the memory was read or written
};

using InitFn = Return (*)();
using ShutdownFn = Return (*)();
using HandleByIndexFn = Return (*)(unsigned int index, Device* device);
using TemperatureFn = Return (*)(Device device, int sensor, unsigned int* celsius);
using UtilizationFn = Return (*)(Device device, Utilization* rates);

inline constexpr const char* kInit = "nvmlInit_v2";
inline constexpr const char* kShutdown = "nvmlShutdown";
inline constexpr const char* kHandleByIndex = "nvmlDeviceGetHandleByIndex_v2";
inline constexpr const char* kTemperature = "nvmlDeviceGetTemperature";
inline constexpr const char* kUtilization = "nvmlDeviceGetUtilizationRates";

}  // namespace pixelune::nvml
