// NVIDIA's GPU through stand-ins for its management library, loaded by path as the real one
// is by name, and the GPU tokens over them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/source_registry.h"
#include "fakes/fakes.h"
#include "helpers/temp_dir.h"
#include "linux_nvml_gpu.h"
#include "linux_system_files.h"
#include "sources/vitals.h"

namespace pixelune {
namespace {

std::string Shown(MachineGpu& gpu, const testkit::TempDir& tree, int samplesBefore,
                  LinuxNvmlGpu* counted) {
  LinuxSystemFiles files(tree.str());
  testkit::FakeClock clock;
  testkit::FakeRegional regional;
  VitalsSource source(&files, &regional, &clock, nullptr, &gpu);
  SourceRegistry registry;
  registry.Add(source);
  const auto expand = [&] {
    std::string line = "%%gpu_temp %%gpu_charge";
    registry.BeginTick();
    registry.Expand(line);
    registry.EndTick();
    return line;
  };
  std::string line = expand();  // asks for the first sample
  // The library is read off the tick: wait for a sample, bounded, then read it.
  for (int i = 0; i < 30'000 && counted && counted->Samples() <= samplesBefore; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  clock.now += kTemperatureSampleNs;
  return expand();
}

TEST(NvmlGpu, TakesTheGpuValuesWhenTheKernelsFilesHaveNoneAndSaysOnceWhyNot) {
  struct Case {
    const char* what;
    const char* library;
    const char* problem;  // in the message; empty: none
    const char* shown;    // "%%gpu_temp %%gpu_charge" with no GPU in the kernel's files
  };
  const Case cases[] = {
      {"works", PIXELUNE_FAKE_NVML_WORKS, "", "63 41"},
      {"refuses to start", PIXELUNE_FAKE_NVML_INIT_FAILS,
       "initialisation refus\xE9"
       "e (code 9)",
       "0 0"},
      {"finds no GPU", PIXELUNE_FAKE_NVML_NO_DEVICE, "aucun GPU NVIDIA (code 6)", "0 0"},
      {"absent: no NVIDIA driver, nothing to say", "/nonexistent/libnvidia-ml.so.1", "", "0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir tree;
    LinuxNvmlGpu gpu(c.library);
    const std::string problem = gpu.Open();
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
      EXPECT_NE(problem.find("restent \xE0 0"), std::string::npos) << problem;
    }
    EXPECT_EQ(gpu.Open(), "") << "opened once";
    const bool answers = *c.problem == '\0' && c.library == std::string(PIXELUNE_FAKE_NVML_WORKS);
    EXPECT_EQ(Shown(gpu, tree, 0, answers ? &gpu : nullptr), c.shown);
  }
}

TEST(NvmlGpu, AnAmdOrIntelGpuInTheKernelsFilesComesFirst) {
  testkit::TempDir tree;
  tree.Write("sys/class/hwmon/hwmon4/name", "amdgpu\n");
  tree.Write("sys/class/hwmon/hwmon4/temp1_input", "42000\n");
  tree.Write("sys/class/drm/card0/device/gpu_busy_percent", "17\n");
  LinuxNvmlGpu gpu(PIXELUNE_FAKE_NVML_WORKS);
  ASSERT_EQ(gpu.Open(), "");
  EXPECT_EQ(Shown(gpu, tree, 0, nullptr), "42 17");
  // The card's busy share gone (an older amdgpu): the load is NVIDIA's.
  std::filesystem::remove_all(tree / "sys/class/drm");
  EXPECT_EQ(Shown(gpu, tree, gpu.Samples(), &gpu), "42 41");
}

}  // namespace
}  // namespace pixelune
