// Motherboard Monitor segments of any length and contents: the data record keeps exactly the
// first 197 bytes (zeros after them), voltages come rounded to two places, the 255 marker
// reads as 0, a name is its 11-byte field trimmed of blanks (never longer), and no list
// entry holds a NUL. Bytes past the 352 of the names segment change nothing.
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/numbers.h"
#include "engine/number_format.h"
#include "fakes/fake_shared_memory.h"
#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "sources/mbm.h"

using namespace pixelune;
using pixelune::testkit::FakePrompts;
using pixelune::testkit::FakeSharedMemory;

namespace {

bool RoundedToTwoPlaces(double v) {
  if (!std::isfinite(v)) return true;
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  if (res.ec != std::errc()) return false;
  double back = 0;
  std::from_chars(buf, res.ptr, back);
  return back == v;
}

struct Reading {
  MbmData data;
  MbmNames names;
  MbmLists lists;
  std::vector<double> values;
  std::vector<std::string> nameTexts;
};

Reading ReadAll(const std::vector<std::uint8_t>& dataSeg,
                const std::vector<std::uint8_t>& namesSeg) {
  FakeSharedMemory memory;
  memory.segments[kMbmDataSegment] = dataSeg;
  memory.segments[kMbmNamesSegment] = namesSeg;
  FakePrompts prompts;
  MbmReader reader(memory, prompts);
  FUZZ_CHECK(reader.Probe());
  Reading r;
  r.data = reader.ReadData();
  r.names = reader.ReadNames();
  r.lists = reader.FillMbmLists();
  for (MbmKind kind : {MbmKind::Temp, MbmKind::Fan, MbmKind::Volt})
    for (int n = 0; n <= 11; ++n) r.values.push_back(reader.MbmSensorValue(n, kind));
  r.values.push_back(reader.MbmSensorValue(1, MbmKind::Freq));
  r.values.push_back(reader.MbmSensorValue(1, MbmKind::Charge));
  for (MbmKind kind : {MbmKind::Temp, MbmKind::Fan, MbmKind::Volt})
    for (int n = 0; n <= 11; ++n) r.nameTexts.push_back(reader.SensorName(n, kind));
  FUZZ_CHECK(prompts.messages.empty());
  return r;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pixelune::fuzz::Bytes in(data, size);
  // The first byte sets how long the data segment is (0 to 255 bytes); the rest is names.
  const std::string dataText = in.Text(in.Byte());
  const std::string namesText = in.Rest();
  const std::vector<std::uint8_t> dataSeg(dataText.begin(), dataText.end());
  const std::vector<std::uint8_t> namesSeg(namesText.begin(), namesText.end());

  const Reading r = ReadAll(dataSeg, namesSeg);

  for (std::size_t i = 0; i < kMbmDataSize; ++i) {
    const std::uint8_t want = i < kMbmDataCopy && i < dataSeg.size() ? dataSeg[i] : 0;
    FUZZ_CHECK(r.data.bytes[i] == want);
  }

  // Values: temp, fan, volt for n = 0..11, then freq and charge.
  for (int k = 0; k < 3; ++k) {
    for (int n = 0; n <= 11; ++n) {
      const double v = r.values[static_cast<std::size_t>(12 * k + n)];
      if (n < 1 || n > 10) {
        FUZZ_CHECK(v == 0);
        continue;
      }
      if (k == 0 || k == 1) {
        const std::int32_t raw = k == 0 ? r.data.Temperature(n) : r.data.Fan(n);
        FUZZ_CHECK(v == (raw == 255 ? 0 : raw));
      } else {
        const double raw = r.data.Voltage(n);
        FUZZ_CHECK(RoundedToTwoPlaces(v));
        if (raw == 255.0) {
          FUZZ_CHECK(v == 0);
        } else if (std::isnan(raw)) {
          FUZZ_CHECK(std::isnan(v));
        } else if (std::isinf(raw)) {
          FUZZ_CHECK(SameBits(v, raw));
        } else {
          FUZZ_CHECK(std::fabs(v - raw) <= 0.005 + std::fabs(raw) * 1e-15);
        }
      }
    }
  }
  FUZZ_CHECK(r.values[36] == r.data.CpuSpeed());
  FUZZ_CHECK(SameBits(r.values[37], r.data.CpuLoad()));

  // Names: temp and fan only, sensors 1..10; never longer than the field, no outer blanks.
  for (int k = 0; k < 3; ++k) {
    for (int n = 0; n <= 11; ++n) {
      const std::string& name = r.nameTexts[static_cast<std::size_t>(12 * k + n)];
      if (k == 2 || n < 1 || n > 10) {
        FUZZ_CHECK(name.empty());
        continue;
      }
      const std::string& field = k == 0 ? r.names.Temperature(n) : r.names.Fan(n);
      FUZZ_CHECK(field.size() == kMbmNameLength);
      FUZZ_CHECK(name.size() <= kMbmNameLength);
      FUZZ_CHECK(!name.empty());
      if (name == "-1" && field.find_first_not_of(' ') == std::string::npos) continue;
      FUZZ_CHECK(name.front() != ' ' && name.back() != ' ');
      FUZZ_CHECK(field.find(name) != std::string::npos);
    }
  }
  for (std::size_t i = 0; i < r.names.fields.size(); ++i) {
    const std::size_t at = i * kMbmNameLength;
    for (std::size_t j = 0; j < kMbmNameLength; ++j) {
      const char want = at + j < namesSeg.size() ? static_cast<char>(namesSeg[at + j]) : '\0';
      FUZZ_CHECK(r.names.fields[i][j] == want);
    }
  }

  // Lists: a prompt and ten entries each, no NUL, "n : name" within the field size.
  for (const auto* list : {&r.lists.temp, &r.lists.volt, &r.lists.fan}) {
    FUZZ_CHECK(list->size() == 11);
    for (std::size_t n = 1; n < list->size(); ++n) {
      const std::string& e = (*list)[n];
      FUZZ_CHECK(e.find('\0') == std::string::npos);
      const std::string number = IntText(static_cast<long long>(n));
      FUZZ_CHECK(e.rfind(number, 0) == 0);
      if (list != &r.lists.volt) {
        FUZZ_CHECK(e.compare(number.size(), 3, " : ") == 0);
        FUZZ_CHECK(e.size() <= number.size() + 3 + kMbmNameLength);
      } else {
        FUZZ_CHECK(e == number);
      }
    }
  }

  // Bytes past the names segment's size are never read.
  std::vector<std::uint8_t> longer = namesSeg;
  if (longer.size() < kMbmNamesSize) longer.resize(kMbmNamesSize, 0);
  longer.insert(longer.end(), {'E', 'X', 'T', 'R', 'A', 0, ' '});
  const Reading again = ReadAll(dataSeg, longer);
  FUZZ_CHECK(again.names.fields == r.names.fields);
  FUZZ_CHECK(again.lists.temp == r.lists.temp && again.lists.fan == r.lists.fan);
  FUZZ_CHECK(again.nameTexts == r.nameTexts);
  return 0;
}
