/*
 * Reads the two shared-memory segments of Motherboard Monitor and turns them into sensor values,
 * names and list entries. Probe looks for the data segment and records whether it was found; the
 * value and name calls do not consult that flag and read their segment afresh each time. ReadData
 * and ReadNames give zero-filled content when a segment cannot be read, so their callers need no
 * failure path. List entries carry the sensor number at their start, from which MbmInsertName
 * builds a token name.
 */
#include "sources/mbm.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/numbers.h"
#include "engine/number_format.h"

namespace pixelune {
namespace {

constexpr const char* kTitle = "Pixelune";

// Sensors count from 1 and the accessors subtract 1 unchecked, so a 0 let through would wrap to a
// huge offset.
bool ValidSensor(int n) {
  return n >= 1 && n <= 10;
}

// Only blanks go, at both ends; a NUL is kept.
std::string TrimSpaces(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A list entry ends at the first NUL of its text.
std::string UpToNul(const std::string& text) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  return text.substr(0, text.find('\0'));
}

}  // namespace

// Goes from the highest byte down, so the result does not depend on the host's byte order: 2D 01
// 00 00 gives 0x12D, 301.
std::int32_t MbmData::Int32At(std::size_t offset) const {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;) v = (v << 8) | bytes[offset + i];
  return static_cast<std::int32_t>(v);
}

double MbmData::DoubleAt(std::size_t offset) const {
  std::uint64_t v = 0;
  for (std::size_t i = 8; i-- > 0;) v = (v << 8) | bytes[offset + i];
  return std::bit_cast<double>(v);
}

bool MbmReader::Probe(bool tellMissing) {
  present_ = memory_.Hold(kMbmDataSegment);
  // The message is split after \xE9 because a hex escape takes in every hex digit that follows,
  // and "d" and "e" are such digits.
  if (!present_ && tellMissing)
    prompts_.Message(kTitle,
                     "Vous n'avez pas lancer motherBoard Monitor.\n\r"
                     "Vous ne pourrais pas acc\xE9"
                     "der aux variables de Mbm",
                     PromptIcon::Information, PromptButtons::Ok);
  return present_;
}

MbmData MbmReader::ReadData() {
  MbmData data;
  const auto bytes = memory_.Read(kMbmDataSegment, kMbmDataCopy);
  if (!bytes) {
    if (!dataWarned_)
      prompts_.Tell(kTitle, "MBM Data File/Mem could not be opened. Sorry.", PromptIcon::None);
    dataWarned_ = true;
    return data;
  }
  dataWarned_ = false;
  // The 197 bytes cover every field the accessors read, the last of which, the CPU load, ends at
  // byte 176. A shorter segment leaves the rest zero.
  std::copy_n(bytes->begin(), std::min(bytes->size(), kMbmDataCopy), data.bytes.begin());
  return data;
}

MbmNames MbmReader::ReadNames() {
  MbmNames names;
  const auto bytes = memory_.Read(kMbmNamesSegment, kMbmNamesSize);
  if (!bytes) {
    if (!namesWarned_)
      prompts_.Tell(kTitle,
                    "Impossible de lire les infos de MBM. V\xE9rifier que MBM est bien lanc\xE9.",
                    PromptIcon::None);
    namesWarned_ = true;
  } else {
    namesWarned_ = false;
  }
  // The zero padding gives each field its full 11 bytes even from a short or missing segment. Fan
  // 1 is field 10, at byte 110.
  std::vector<std::uint8_t> image(kMbmNamesSize, 0);
  if (bytes) std::copy_n(bytes->begin(), std::min(bytes->size(), kMbmNamesSize), image.begin());
  for (std::size_t i = 0; i < names.fields.size(); ++i)
    names.fields[i].assign(reinterpret_cast<const char*>(image.data()) + i * kMbmNameLength,
                           kMbmNameLength);
  return names;
}

double MbmReader::MbmSensorValue(int n, MbmKind kind) {
  // Freq and Charge have one value for the machine, so n is ignored for them.
  const bool numbered = kind == MbmKind::Temp || kind == MbmKind::Fan || kind == MbmKind::Volt;
  if (numbered && !ValidSensor(n)) return 0;
  const MbmData data = ReadData();
  switch (kind) {
    case MbmKind::Temp: {
      const std::int32_t t = data.Temperature(n);
      return t == mbm_wire::kUnused ? 0 : t;
    }
    case MbmKind::Fan: {
      const std::int32_t f = data.Fan(n);
      return f == mbm_wire::kUnused ? 0 : f;
    }
    case MbmKind::Volt: {
      const double v = data.Voltage(n);
      return v == mbm_wire::kUnused ? 0 : RoundHalfEven2(v);
    }
    case MbmKind::Freq:
      return data.CpuSpeed();
    case MbmKind::Charge:
      return data.CpuLoad();
  }
  return 0;
}

std::string MbmReader::SensorName(int n, MbmKind kind) {
  if ((kind != MbmKind::Temp && kind != MbmKind::Fan) || !ValidSensor(n)) return {};
  const MbmNames names = ReadNames();
  const std::string trimmed =
      TrimSpaces(kind == MbmKind::Temp ? names.Temperature(n) : names.Fan(n));
  return trimmed.empty() ? "-1" : trimmed;
}

MbmLists MbmReader::FillMbmLists() {
  const std::string prompt = "S\xE9lectionnez une variable";
  MbmLists lists;
  // The prompt takes position 0, so sensor n sits at position n and MbmInsertName can treat 0 as
  // no choice.
  lists.temp.push_back(prompt);
  for (int n = 1; n <= 10; ++n)
    lists.temp.push_back(IntText(n) + " : " + UpToNul(SensorName(n, MbmKind::Temp)));
  lists.volt.push_back(prompt);
  for (int n = 1; n <= 10; ++n) lists.volt.push_back(IntText(n));
  lists.fan.push_back(prompt);
  for (int n = 1; n <= 10; ++n)
    lists.fan.push_back(IntText(n) + " : " + UpToNul(SensorName(n, MbmKind::Fan)));
  return lists;
}

std::optional<std::string> MbmInsertName(MbmKind kind, int selected, std::string_view text) {
  if (selected == 0) return std::nullopt;
  // An empty edit field has no sensor number; a bare "%%temp" would only stay as typed.
  if (text.empty()) return std::nullopt;
  // The number is cut from the entry's text: "10 : CPU" gives "10" and "3 : CPU" gives "3".
  // Without the test for "10" first, sensor 10 would become sensor 1.
  const std::string_view number = text.substr(0, 2) == "10" ? text.substr(0, 2) : text.substr(0, 1);
  std::string name(MbmTokenName(kind));
  name += number;
  return name;
}

}  // namespace pixelune
