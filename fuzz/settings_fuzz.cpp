// param.ini: whatever the file holds, what is read back saves and reloads unchanged, and
// settings built from any bytes survive a save and a load through the store.
#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "shell/settings.h"

using namespace pixelune;

namespace {

// A folder the store can keep: the file format has no escape for line ends, and it stores
// each blank as "%", so a "%" reads back as a blank.
std::string Folder(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != '%') out += c;
  return out;
}

std::int16_t Int16(fuzz::Bytes& in) {
  const auto hi = in.Byte(), lo = in.Byte();
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(hi << 8 | lo));
}

// A line the file can carry after the fourteen: one line, not empty, and not a key this
// version reads.
std::string OtherLine(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  const std::string key = text.substr(0, text.find('='));
  for (const KeyedSetting& k : kKeyedSettings)
    if (text.find('=') != std::string::npos && key == k.key) return {};
  return text;
}

void CheckRanges(const LcdSettings& s) {
  FUZZ_CHECK(s.TypeLCD >= kZarvik && s.TypeLCD <= kOled);
  FUZZ_CHECK(s.C == 16 || s.C == 20);
  FUZZ_CHECK(s.L == 2 || s.L == 4);
  FUZZ_CHECK(s.contrast >= kContrastRange.min && s.contrast <= kContrastRange.max);
  FUZZ_CHECK(s.backlight >= kBacklightRange.min && s.backlight <= kBacklightRange.max);
  FUZZ_CHECK(s.refresh >= kRefreshRange.min && s.refresh <= kRefreshRange.max);
  FUZZ_CHECK(s.scrolling >= kScrollingRange.min && s.scrolling <= kScrollingRange.max);
  for (const KeyedSetting& k : kKeyedSettings)
    if (k.number) FUZZ_CHECK(s.*k.number >= k.min && s.*k.number <= k.max);
  for (const std::string& line : s.otherLines) FUZZ_CHECK(!OtherLine(line).empty());
}

// Save then load through the real store over an in-memory folder.
void CheckStoreRoundTrip(const LcdSettings& s) {
  testkit::FakeFileSystem fs;
  testkit::FakePrompts prompts;
  SettingsStore store(fs, prompts);
  FUZZ_CHECK(store.SaveSettings(s));
  LcdSettings loaded;
  loaded.barFill = s.barFill;  // not kept in the file: the window sets them
  loaded.barEmpty = s.barEmpty;
  FUZZ_CHECK(store.LoadSettings(loaded));
  FUZZ_CHECK(loaded == s);
  FUZZ_CHECK(prompts.messages.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);

  // Read side: the file as found on disk.
  if (const auto parsed = ParseSettings(file)) {
    CheckRanges(*parsed);
    const std::string saved = SettingsFileText(*parsed);
    const auto again = ParseSettings(saved);
    FUZZ_CHECK(again && *again == *parsed);
    FUZZ_CHECK(SettingsFileText(*again) == saved);
    CheckStoreRoundTrip(*parsed);
  }

  // Write side: settings as the window may hold them.
  fuzz::Bytes in(data, size);
  LcdSettings s;
  const std::uint8_t shape = in.Byte();
  s.TypeLCD = static_cast<std::int16_t>(1 + shape % 3);
  s.C = (shape & 0x10) ? 20 : 16;
  s.L = (shape & 0x20) ? 4 : 2;
  s.COM = Int16(in);
  s.contrast = static_cast<std::int16_t>(in.Byte() % 16);
  s.backlight = static_cast<std::int16_t>(in.Byte() % 16);
  s.refresh = static_cast<std::int16_t>(1 + in.Byte() % 30);
  s.scrolling = static_cast<std::int16_t>(1 + static_cast<std::uint16_t>(Int16(in)) % 1000);
  s.rep_winamp = Folder(in.Text(in.Byte()));
  s.rep_seti = Folder(in.Text(in.Byte()));
  s.barFill = in.Text(in.Byte() % 4);
  s.barEmpty = in.Text(in.Byte() % 4);
  s.winamp_option = static_cast<std::int16_t>(in.Byte() % 3);
  // Lines of keys a later version wrote, carried through unread.
  for (int n = in.Byte() % 3; n > 0; --n)
    if (std::string line = OtherLine(in.Text(in.Byte() % 16)); !line.empty())
      s.otherLines.push_back(line);
  CheckStoreRoundTrip(s);
  return 0;
}
