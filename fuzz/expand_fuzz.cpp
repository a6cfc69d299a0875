// Variable expansion over faked sources: a template without "%%" stays as typed, the same
// sources give the same text, and no token grows the line beyond its longest value.
#include <algorithm>

#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "sources/builtin.h"
#include "sources/disks.h"
#include "sources/network.h"
#include "sources/seti.h"

using namespace pixelune;

namespace {

// Values as outside sources hand them over; they never hold "%", so an inserted value cannot
// become another token.
std::string Value(fuzz::Bytes& in) {
  std::string v = in.Text(in.Byte() % 31);
  std::replace(v.begin(), v.end(), '%', '_');
  return v;
}

class Sensors : public SensorValues {
 public:
  double reading = 0;
  bool MbmPresent() const override { return true; }
  double MbmSensorValue(int n, MbmKind) override { return reading * n; }
};

class Winamp : public WinampValues {
 public:
  std::vector<std::string> values;
  void LoadWinampTrackInfo() override {}
  std::string Value(WinampField field) override {
    return values[static_cast<std::size_t>(field) % values.size()];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  testkit::FakeMemoryStatus memory;
  memory.counts.totalPhys = std::uint64_t{in.Byte()} << (in.Byte() % 64);
  memory.counts.availPhys = std::uint64_t{in.Byte()} << (in.Byte() % 64);
  memory.counts.totalPageFile = std::uint64_t{in.Byte()} << 30;
  memory.counts.availPageFile = std::uint64_t{in.Byte()} << 20;
  testkit::FakeRegional regional;
  testkit::FakeClock clock;
  testkit::FakeDrives drives;
  drives.volumes = {{"/", Value(in)}, {"/home", ""}};
  drives.space["/"] = {std::uint64_t{in.Byte()} << 33, std::uint64_t{in.Byte()} << 30};
  DiskSource disks(drives, regional);
  testkit::FakeNetworkAdapters adapters;
  adapters.addresses = std::vector<std::string>{Value(in), "192.168.1.2"};
  NetworkAddressSource network(adapters);
  testkit::FakeFileSystem fs;
  LcdSettings settings;
  settings.rep_seti = "/seti/";
  fs.files["/seti/Work0/state.sah"] = "a\nb\nc\nd\nprog=0." + in.Text(in.Byte() % 8) + "\r";
  fs.files["/seti/Todo/scmd_work_unit.1"] = "";
  SetiSource seti(fs, settings);
  Sensors sensors;
  sensors.reading = static_cast<double>(static_cast<std::int8_t>(in.Byte())) * 1.37;
  Winamp winamp;
  for (int i = 0; i < 4; ++i) winamp.values.push_back(Value(in));

  ExpanderSources sources{&memory, &regional, &clock, &disks, &network, &seti, &sensors, &winamp};
  BuiltinExpander expander(sources, disks.FillDriveList());
  const std::string lineTemplate = in.Rest();
  const std::string out = expander.Expand(lineTemplate);

  FUZZ_CHECK(out == expander.Expand(lineTemplate));
  if (lineTemplate.find("%%") == std::string::npos) FUZZ_CHECK(out == lineTemplate);
  // Every token holds at least three characters ("%%" and one more), none of the values
  // above is longer than 64.
  FUZZ_CHECK(out.size() <=
             std::max<std::size_t>(lineTemplate.size(), lineTemplate.size() / 3 * 64 + 64));

  DisplayLines lines{};
  LineTexts templates{lineTemplate, lineTemplate, "", ""};
  lines[0].live = 1;
  lines[1].text = "kept";
  expander.ExpandVariables(lines, templates, 4);
  if (lineTemplate.find("%%") != std::string::npos) FUZZ_CHECK(lines[0].text == out);
  FUZZ_CHECK(lines[1].text == "kept");
  FUZZ_CHECK(lines[0].length ==
             static_cast<std::int16_t>(std::min<std::size_t>(lines[0].text.size(), INT16_MAX)));
  return 0;
}
