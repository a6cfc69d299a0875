// Counting SETI Commander's waiting work units in a folder of 20 000 files, as every refresh
// tick does for each "%%seti_cache" token.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "linux_file_system.h"
#include "sources/seti.h"

namespace pixelune {
namespace {

// A SETI Commander folder whose "Todo" holds `files` work units; removed at the end.
class WorkUnitFolder {
 public:
  explicit WorkUnitFolder(int files) {
    char tmpl[] = "/tmp/pixelune-seti-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    std::filesystem::create_directory(root_ + "/Todo");
    for (int i = 0; i < files; ++i) {
      const std::string path = root_ + "/Todo/scmd_work_unit." + std::to_string(i);
      ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
  }
  ~WorkUnitFolder() { std::filesystem::remove_all(root_); }
  std::string Folder() const { return root_ + "/"; }

 private:
  std::string root_;
};

void BM_SetiCachedUnits20000Files(benchmark::State& state) {
  WorkUnitFolder folder(20'000);
  LinuxFileSystem fs;
  LcdSettings settings;
  settings.rep_seti = folder.Folder();  // plain ASCII, the same in Windows-1252
  SetiSource seti(fs, settings);
  if (seti.CachedUnits() != 20'000) state.SkipWithError("wrong count");
  for (auto _ : state) benchmark::DoNotOptimize(seti.CachedUnits());
}
BENCHMARK(BM_SetiCachedUnits20000Files)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixelune
