/*
 * Takes number separators, digit grouping and date and time patterns from locale objects opened by
 * name, and hands text out as Windows-1252. The constructor does the lookups: number details are
 * copied out and their locale is freed, while the time locale stays open until the destructor
 * because Format needs it. ShortDate and Time differ only in the stored pattern they pass to
 * Format.
 */
#include "linux_regional_settings.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstdlib>
#include <ctime>

#include "common/cp1252.h"

namespace pixelune {
namespace {

std::string LocaleName(const LinuxRegionalSettings::Environment& env, const char* category) {
  // An empty value counts as unset: with LC_ALL empty and LANG=fr_FR.UTF-8, the search goes on to
  // LANG.
  for (const char* name : {"LC_ALL", category, "LANG"}) {
    std::string value = env(name);
    if (!value.empty()) return value;
  }
  return "C";
}

locale_t OpenLocale(int mask, const std::string& name) {
  locale_t loc = ::newlocale(mask, name.c_str(), nullptr);
  return loc ? loc : ::newlocale(mask, "C", nullptr);
}

// Gives an empty string for an unknown codeset as well as for text that fails to convert; a
// decimal separator lost this way becomes '.' in the constructor.
std::string Utf8Of(const std::string& text, const std::string& codeset) {
  iconv_t cd = ::iconv_open("UTF-8", codeset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  ::iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return {};
  // iconv lowers outLeft as it writes, so the difference is the length produced.
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string LocaleTextToCp1252(const std::string& text, const std::string& codeset) {
  if (codeset == "UTF-8") return Utf8ToCp1252(text);
  bool ascii = true;
  for (char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) return text;
  return Utf8ToCp1252(Utf8Of(text, codeset));
}

LinuxRegionalSettings::LinuxRegionalSettings(Environment env) {
  if (!env)
    env = [](const char* name) {
      const char* v = std::getenv(name);
      return std::string(v ? v : "");
    };

  // LC_CTYPE is opened under the same name because CODESET is read from it; the separators would
  // otherwise be decoded with another locale's character set.
  if (locale_t numeric =
          OpenLocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, LocaleName(env, "LC_NUMERIC"))) {
    const std::string codeset = ::nl_langinfo_l(CODESET, numeric);
    decimal_ = LocaleTextToCp1252(::nl_langinfo_l(RADIXCHAR, numeric), codeset);
    group_ = LocaleTextToCp1252(::nl_langinfo_l(THOUSEP, numeric), codeset);
    grouping_ = ::nl_langinfo_l(GROUPING, numeric);
    ::freelocale(numeric);
  }
  if (decimal_.empty()) decimal_.push_back('.');
  // Grouping sizes mean nothing without a separator, so both are empty together.
  if (group_.empty()) grouping_.clear();

  time_ = OpenLocale(LC_TIME_MASK | LC_CTYPE_MASK, LocaleName(env, "LC_TIME"));
  if (time_) {
    timeCodeset_ = ::nl_langinfo_l(CODESET, time_);
    dateFormat_ = ::nl_langinfo_l(D_FMT, time_);
    timeFormat_ = ::nl_langinfo_l(T_FMT, time_);
  }
  // Two-digit years are ambiguous on a display; the short date carries all four.
  for (std::size_t at = dateFormat_.find("%y"); at != std::string::npos;
       at = dateFormat_.find("%y", at + 2))
    dateFormat_[at + 1] = 'Y';
  if (dateFormat_.empty()) dateFormat_ = "%m/%d/%Y";
  if (timeFormat_.empty()) timeFormat_ = "%H:%M:%S";
}

LinuxRegionalSettings::~LinuxRegionalSettings() {
  if (time_) ::freelocale(time_);
}

std::string LinuxRegionalSettings::Format(const std::string& format, const LocalDateTime& t) const {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // timegm works on a copy because it also rewrites out-of-range fields: 31 April would become 1
  // May. Only the two derived fields are taken back.
  std::tm normalised = tm;
  ::timegm(&normalised);  // fills in the weekday and day of the year
  tm.tm_wday = normalised.tm_wday;
  tm.tm_yday = normalised.tm_yday;
  char buf[128];
  // A result that does not fit in buf gives n = 0, hence an empty string.
  const std::size_t n = time_ ? ::strftime_l(buf, sizeof buf, format.c_str(), &tm, time_)
                              : std::strftime(buf, sizeof buf, format.c_str(), &tm);
  return LocaleTextToCp1252(std::string(buf, n), timeCodeset_);
}

std::string LinuxRegionalSettings::ShortDate(const LocalDateTime& t) const {
  return Format(dateFormat_, t);
}

std::string LinuxRegionalSettings::Time(const LocalDateTime& t) const {
  return Format(timeFormat_, t);
}

}  // namespace pixelune
