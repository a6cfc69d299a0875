/*
 * Reads the user's separators, digit grouping and short date picture once, at construction, then
 * formats dates and times with them. Windows' wide text leaves here as CP1252, and the grouping
 * string is recast as lconv-style bytes. Dates go through the stored picture, whose years have
 * been widened, while times use the user's current format directly.
 */
#include "windows_regional_settings.h"

#include <climits>

#include "common/cp1252.h"
#include "win_api.h"
#include "win_text.h"

namespace pixelune {
namespace {

std::wstring LocaleText(LCTYPE type) {
  wchar_t buf[128] = {};
  const int n = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 128);
  // The count includes the terminator: 0 is a failure and 1 an empty text, both returned as empty.
  return n > 1 ? std::wstring(buf, static_cast<std::size_t>(n - 1)) : std::wstring();
}

std::string Cp1252(const std::wstring& text) {
  return Utf8ToCp1252(Utf8(text));
}

SYSTEMTIME SystemTimeOf(const LocalDateTime& t) {
  SYSTEMTIME s{};
  s.wYear = static_cast<WORD>(t.year);
  s.wMonth = static_cast<WORD>(t.month);
  s.wDay = static_cast<WORD>(t.day);
  s.wHour = static_cast<WORD>(t.hour);
  s.wMinute = static_cast<WORD>(t.minute);
  s.wSecond = static_cast<WORD>(t.second);
  return s;
}

}  // namespace

// "3;2;0" gives the bytes 3, 2; "3" gives 3, CHAR_MAX; an empty text, "0" or a stray character
// gives no grouping.
std::string GroupingFromLocale(const std::string& text) {
  std::string sizes;
  bool repeats = false;
  std::size_t from = 0;
  while (from <= text.size()) {
    // Without a further semicolon the part runs to the end, and from then passes the size, which
    // ends the loop.
    const std::size_t semi = std::min(text.find(';', from), text.size());
    const std::string part = text.substr(from, semi - from);
    from = semi + 1;
    if (part.empty()) continue;
    int size = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return {};
      size = size * 10 + (c - '0');
      // Checked at each digit, so a long number can't overflow the int and a size always fits in a
      // char.
      if (size > 99) return {};
    }
    if (size == 0) {
      repeats = true;
      break;
    }
    sizes.push_back(static_cast<char>(size));
  }
  // Windows' "3" groups once; lconv's "\3" would repeat it.
  if (!sizes.empty() && !repeats) sizes.push_back(static_cast<char>(CHAR_MAX));
  return sizes;
}

std::wstring FourDigitYears(const std::wstring& picture) {
  std::wstring out;
  bool quoted = false;
  for (std::size_t i = 0; i < picture.size();) {
    const wchar_t c = picture[i];
    // Quoted text is copied untouched: in "d 'y' yy" only the last field becomes "yyyy".
    if (c == L'\'') quoted = !quoted;
    if (quoted || c != L'y') {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t run = 0;
    while (i + run < picture.size() && picture[i + run] == L'y') ++run;
    out += L"yyyy";
    i += run;
  }
  return out;
}

WindowsRegionalSettings::WindowsRegionalSettings() {
  // An empty answer keeps the default "."; the group separator below is replaced even by an empty
  // one.
  if (auto d = LocaleText(LOCALE_SDECIMAL); !d.empty()) decimal_ = Cp1252(d);
  group_ = Cp1252(LocaleText(LOCALE_STHOUSAND));
  grouping_ = GroupingFromLocale(Utf8(LocaleText(LOCALE_SGROUPING)));
  datePicture_ = FourDigitYears(LocaleText(LOCALE_SSHORTDATE));
}

std::string WindowsRegionalSettings::ShortDate(const LocalDateTime& t) const {
  const SYSTEMTIME s = SystemTimeOf(t);
  wchar_t buf[128] = {};
  // GetDateFormatW takes a format flag only without a picture, so DATE_SHORTDATE serves just when
  // none was read.
  const int n = ::GetDateFormatW(LOCALE_USER_DEFAULT, datePicture_.empty() ? DATE_SHORTDATE : 0, &s,
                                 datePicture_.empty() ? nullptr : datePicture_.c_str(), buf, 128);
  return n > 1 ? Cp1252(std::wstring(buf, static_cast<std::size_t>(n - 1))) : std::string();
}

std::string WindowsRegionalSettings::Time(const LocalDateTime& t) const {
  const SYSTEMTIME s = SystemTimeOf(t);
  wchar_t buf[128] = {};
  const int n = ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &s, nullptr, buf, 128);
  return n > 1 ? Cp1252(std::wstring(buf, static_cast<std::size_t>(n - 1))) : std::string();
}

}  // namespace pixelune
